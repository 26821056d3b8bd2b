/*
 * Text helpers for server requests: one doubles quotes for SQL fragments, the others write the
 * version and put it into the server's base address.
 */
#include "core/SharedUtils.h"

QString EscapeQuotes(const QString &text)
{
    QString out = text;
    return out.replace(QLatin1Char('\''), QLatin1String("''"));
}

QString FormatVersion(double version)
{
    return QString::number(version, 'f', 1);
}

QString ComposeSrvBaseUrl(const QString &host, const QString &port, double clientVersion)
{
    return QStringLiteral("http://") + host + QLatin1Char(':') + port + QStringLiteral("/ZQVSrv/") +
           FormatVersion(clientVersion) + QStringLiteral("/TServerMethods1/");
}
