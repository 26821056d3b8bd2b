#pragma once

#include <QString>

// Whether a text is one that Unicode strings hold: no NUL (which ends a C string) and no
// half of a surrogate pair. What every harness asks of the texts a reader accepts.
inline bool fuzzTextIsClean(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == 0)
            return false;
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 >= text.size() || !QChar::isLowSurrogate(text[i + 1].unicode()))
                return false;
            ++i;
        } else if (QChar::isLowSurrogate(c)) {
            return false;
        }
    }
    return true;
}
