#pragma once

#include <QHash>
#include <QString>
#include <QVector>

// The one set of rules by which a cell's value becomes its text, for .xls and .xlsx alike:
// whole numbers up to 2^53 with every digit and without ".0", other numbers with "." and
// the fewest digits that read back as the same number, numbers under a date format as
// "yyyy-mm-dd", under a date-and-time format as "yyyy-mm-dd hh:mm:ss", under a time format
// as "hh:mm:ss"; booleans "TRUE" and "FALSE"; errors as the sheet shows them ("#DIV/0!").
// Any other display format is ignored.
class SheetCellText
{
public:
    enum class Kind
    {
        Number,
        Date,
        DateTime,
        Time
    };

    // The kind of a built-in number format by its id (14 is "yyyy-mm-dd", 22 date and
    // time, the Chinese built-ins 27 to 36 and 50 to 58 among them).
    static Kind kindOfBuiltin(int formatId);
    // The kind of a format code: its first section, without quoted text, escapes and
    // bracketed parts, holds date letters (y, d, or m without h and s), time letters
    // (h, s) or both. "[h]:mm" and the like count as time. Only the first MaxCodeLength
    // characters are looked at: the programs write far shorter codes, and a file may
    // hold one of a million letters.
    static Kind kindOfCode(const QString &code);
    // The kind of each cell style, by the format id each style names (custom codes by id,
    // others built in): each format worked out once, so that no cell costs a code's length.
    static QVector<Kind> kindsOfStyles(const QVector<int> &styleFormats, const QHash<int, QString> &codes);

    static QString number(double value);
    // A value under a format of that kind. A date outside 1900-01-01 .. 9999-12-31 is
    // written as a number. date1904: the workbook counts days from 1904-01-01.
    static QString value(double value, Kind kind, bool date1904);
    static QString boolean(bool value) { return value ? QStringLiteral("TRUE") : QStringLiteral("FALSE"); }
    // The text of a BIFF error code (0x07 "#DIV/0!"); empty for an unknown code.
    static QString biffError(int code);

    // The largest serial that is still a date (9999-12-31 in the 1900 system).
    static constexpr double MaxDateSerial = 2958465.0;
    static constexpr qsizetype MaxCodeLength = 1024;
};
