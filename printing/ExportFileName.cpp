/*
 * Turns any text into one path component, first character by character, then by shrinking runs of
 * dots.
 */
#include "printing/ExportFileName.h"

QString CleanFileNamePart(const QString &part)
{
    QString out;
    out.reserve(part.size());
    for (const QChar c : part) {
        const char16_t u = c.unicode();
        const bool separator = u == u'/' || u == u'\\' || u == u':';
        const bool control = u < 0x20 || u == 0x7F || c.category() == QChar::Other_Control;
        out.append(separator || control ? QChar(u'_') : c);
    }
    // One pass turns "...." into "..", so it repeats until none is left.
    while (out.contains(QLatin1String("..")))
        out.replace(QLatin1String(".."), QLatin1String("."));
    return out;
}
