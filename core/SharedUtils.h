#pragma once

#include <QString>

// Every single quote doubled, so a typed text can stand between quotes in an SQL fragment.
QString EscapeQuotes(const QString &text);

// A version number with one decimal, locale-free: 9.2 gives "9.2".
QString FormatVersion(double version);

// "http://" + host + ":" + port + "/ZQVSrv/" + the version text + "/TServerMethods1/".
QString ComposeSrvBaseUrl(const QString &host, const QString &port, double clientVersion);
