#pragma once

#include <QString>
#include <QVariant>

// The rules every value a client has written to a column obeys, whichever endpoint
// stores it: a text within the column's declared length and free of control characters
// (tab and line ends aside), a number that is finite, and an amount or quantity below
// amountBound() in size. A refusal names the column by the caption the operator knows it
// by. The schema holds the stored values to the same rules (ColumnRules).
class ValueCheck
{
public:
    // Empty when the value may be stored; `declaredType` as the schema declares it
    // ("varchar(50)"), so its length applies.
    static QString refusal(const QString &caption, const QString &declaredType, const QVariant &value);
    static QString tooLong(const QString &caption, int length);
    static QString controlCharacter(const QString &caption);
    static QString notFinite(const QString &caption);
    static QString outOfRange(const QString &caption);
    // Whether a text is a notFinite() refusal, of whichever column.
    static bool isNotFinite(const QString &text);
    // Whether a text is any of the refusals above, of whichever column.
    static bool isRefusal(const QString &text);
    // Money and quantities stay below this in size: a shop prints no larger figure, and a
    // JSON number carries every cent of a smaller one.
    static constexpr double amountBound() { return 1e15; }
    // Whether a character may stand in a stored text.
    static bool isControlCharacter(char16_t c)
    {
        return (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') || c == 0x7F;
    }
};
