#pragma once

#include <QString>

// The one set of rules by which a cell's value becomes its text, for .xls and .xlsx alike:
// whole numbers without ".0", other numbers with "." and at most 15 significant digits,
// numbers under a date format as "yyyy-mm-dd", under a date-and-time format as
// "yyyy-mm-dd hh:mm:ss", under a time format as "hh:mm:ss"; booleans "TRUE" and "FALSE";
// errors as the sheet shows them ("#DIV/0!"). Any other display format is ignored.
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
    // (h, s) or both. "[h]:mm" and the like count as time.
    static Kind kindOfCode(const QString &code);
    // Whether a format code could show a date at all: any of y, m, d, h, s outside quoted
    // text. Wider than kindOfCode; the .xls check uses it to stay clear of every format
    // another reader might take for a date.
    static bool mayShowDate(const QString &code);

    static QString number(double value);
    // A value under a format of that kind. A date outside 1900-01-01 .. 9999-12-31 is
    // written as a number. date1904: the workbook counts days from 1904-01-01.
    static QString value(double value, Kind kind, bool date1904);
    static QString boolean(bool value) { return value ? QStringLiteral("TRUE") : QStringLiteral("FALSE"); }
    // The text of a BIFF error code (0x07 "#DIV/0!"); empty for an unknown code.
    static QString biffError(int code);

    // The largest serial that is still a date (9999-12-31 in the 1900 system).
    static constexpr double MaxDateSerial = 2958465.0;
};
