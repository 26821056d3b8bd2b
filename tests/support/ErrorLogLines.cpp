/*
 * Reads one day's error log whole, decodes it as UTF-16 and splits it at CRLF; a file that cannot
 * be opened gives an empty list.
 */
#include "tests/support/ErrorLogLines.h"

#include "core/session/ErrorLog.h"

#include <QFile>
#include <QStringDecoder>

QStringList ErrorLogLines(const QDate &day)
{
    QFile f(ErrorLogFile(day));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QString text = QStringDecoder(QStringConverter::Utf16).decode(f.readAll());
    QStringList lines = text.split(QStringLiteral("\r\n"));
    lines.removeAll(QString());
    return lines;
}
