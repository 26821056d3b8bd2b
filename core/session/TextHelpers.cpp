/*
 * Cuts texts by position, checking the bounds first.
 */
#include "core/session/TextHelpers.h"

QString SubText(const QString &text, int index, int count)
{
    if (count < 1)
        return QString();
    const qsizetype start = index < 1 ? 0 : qsizetype(index) - 1;
    if (start >= text.size())
        return QString();
    return text.mid(start, count);
}

QString DropLastChar(const QString &text)
{
    qsizetype n = text.size();
    if (n == 0)
        return QString();
    --n;
    // "A" plus one emoji is 3 units long; n goes from 2 to 1, leaving "A".
    if (n > 0 && text.at(n).isLowSurrogate() && text.at(n - 1).isHighSurrogate())
        --n;
    return text.left(n);
}
