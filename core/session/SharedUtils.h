#pragma once

#include <QString>

// Every single quote doubled, so a typed text can stand between quotes in an SQL fragment.
QString EscapeQuotes(const QString &text);
// The text escaped as above and between single quotes: a text literal of an SQL fragment.
QString QuotedText(const QString &text);

// A version number with one decimal, locale-free: 9.2 gives "9.2".
QString FormatVersion(double version);

// "http://" + host + ":" + port + "/ZQVSrv/" + the version text + "/TServerMethods1/".
QString ComposeSrvBaseUrl(const QString &host, const QString &port, double clientVersion);

// The text's UTF-8 bytes percent-encoded for a URL: everything but letters, digits and
// "-._~" is encoded, so a name cannot add keys to a query.
QString UrlPathEncode(const QString &text);

// The birth date an identity-card number holds (15 or 18 characters) as "yyyy-mm-dd";
// the empty text for any other length or a date that does not exist.
QString BirthdayFromIdCard(const QString &cardNumber);

// The date a text holds as "yyyy-mm-dd" (modes 0, 2 and 3) or "yyyy-mm-dd hh:mm:ss"
// (other modes). A text without a date gives today in mode 2 and the empty text
// otherwise. Accepted: "yyyy-mm-dd" with an optional time "hh:mm" or "hh:mm:ss", "/" or "."
// also as the date separator, "T" also between date and time, one-digit months and days.
QString NormalizeDateText(int mode, const QString &text);

// An attachment of this many KB may be uploaded: at most 51200 KB.
bool UploadSizeOk(qint64 sizeKb);

// Message and caption literals pass through here before they are shown.
QString CopyText(const QString &text);

// Deletes every file and sub-folder inside the folder and keeps the folder. Symbolic links
// are removed as links, never followed. What cannot be deleted stays; nothing is reported.
void DeleteFolderContents(const QString &folder);

// Empties and removes the program folder's Tmp/.
void ClearTmpFolder();
