#pragma once

#include <QString>
#include <QVariant>

// The rules every value a client has written to a column obeys, whichever endpoint
// stores it: a text within the column's declared length and free of control characters
// (tab and line ends aside), a number that is finite. A refusal names the column by the
// caption the operator knows it by.
class ValueCheck
{
public:
    // Empty when the value may be stored; `declaredType` as the schema declares it
    // ("varchar(50)"), so its length applies.
    static QString refusal(const QString &caption, const QString &declaredType, const QVariant &value);
    static QString tooLong(const QString &caption, int length);
    static QString controlCharacter(const QString &caption);
    static QString notFinite(const QString &caption);
    // Whether a text is a notFinite() refusal, of whichever column.
    static bool isNotFinite(const QString &text);
};
