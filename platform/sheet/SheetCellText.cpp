/*
 * Turns a cell's number and the kind of its format into text. Kinds come first: kindsOfStyles()
 * settles one for each style, through kindOfCode() for a custom code or kindOfBuiltin() for an id
 * without one. value() then writes dates and times by that kind and falls back on number() for
 * plain numbers, negative times and days outside the calendar's range. No state is kept between
 * calls.
 */
#include "platform/sheet/SheetCellText.h"

#include <QDate>
#include <QLocale>
#include <QTime>

#include <cmath>

SheetCellText::Kind SheetCellText::kindOfBuiltin(int id)
{
    if ((id >= 14 && id <= 17) || (id >= 27 && id <= 31) || id == 36 || (id >= 50 && id <= 54) || id == 57 ||
        id == 58)
        return Kind::Date;
    if ((id >= 18 && id <= 21) || (id >= 32 && id <= 35) || (id >= 45 && id <= 47) || id == 55 || id == 56)
        return Kind::Time;
    if (id == 22)
        return Kind::DateTime;
    return Kind::Number;
}

namespace {

// The letters of a format code's first section that are not quoted, escaped or bracketed,
// lower-cased; an elapsed-time bracket ([h], [mm], [ss]) leaves its letter.
QString sheetCellTextLetters(QStringView code)
{
    QString out;
    const qsizetype n = code.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = code.at(i);
        if (c == u'"') {
            while (++i < n && code.at(i) != u'"') {
            }
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            // Each of these takes the next character with it, so the d in \d is no date letter.
            ++i;
        } else if (c == u'[') {
            // [h]:mm ends up as "hmm", while [Red] leaves nothing because its letters differ.
            // Without a closing bracket the rest of the code counts as its content.
            const qsizetype end = code.indexOf(u']', i);
            const QString inner = code.mid(i + 1, (end < 0 ? n : end) - i - 1).toString().toLower();
            if (!inner.isEmpty() && (inner.count(u'h') == inner.size() || inner.count(u'm') == inner.size() ||
                                     inner.count(u's') == inner.size()))
                out += inner.at(0);
            i = end < 0 ? n : end;
        } else if (c == u';') {
            break;
        } else if (c.isLetter()) {
            out += c.toLower();
        }
    }
    out.replace(QLatin1String("general"), QLatin1String(" "));
    // AM/PM loses its slash here; its "m" is no month.
    out.replace(QLatin1String("ampm"), QLatin1String(" "));
    return out;
}

} // namespace

SheetCellText::Kind SheetCellText::kindOfCode(const QString &code)
{
    const QString letters = sheetCellTextLetters(QStringView(code).left(MaxCodeLength));
    const bool time = letters.contains(u'h') || letters.contains(u's');
    // An m beside h or s means minutes, so h:mm is a time; without them it means months, so mmm is
    // a date.
    const bool date = letters.contains(u'y') || letters.contains(u'd') || (letters.contains(u'm') && !time);
    if (date && time)
        return Kind::DateTime;
    if (date)
        return Kind::Date;
    if (time)
        return Kind::Time;
    return Kind::Number;
}

QVector<SheetCellText::Kind> SheetCellText::kindsOfStyles(const QVector<int> &styleFormats,
                                                          const QHash<int, QString> &codes)
{
    QHash<int, Kind> kinds;
    QVector<Kind> out;
    out.reserve(styleFormats.size());
    for (const int id : styleFormats) {
        auto kind = kinds.constFind(id);
        if (kind == kinds.cend()) {
            const auto code = codes.constFind(id);
            // A code the workbook defines wins over the built-in meaning of the same id.
            kind = kinds.insert(id, code != codes.cend() ? kindOfCode(*code) : kindOfBuiltin(id));
        }
        out << *kind;
    }
    return out;
}

QString SheetCellText::number(double value)
{
    if (!std::isfinite(value))
        return {};
    // Catches -0.0 as well, which compares equal to 0, so no minus sign is written.
    if (value == 0)
        return QStringLiteral("0");
    // Up to 2^53 every whole number is held exactly (a 16-digit account number among them).
    if (value == std::trunc(value) && std::fabs(value) <= 9007199254740992.0)
        return QString::number(qint64(value));
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

QString SheetCellText::value(double value, Kind kind, bool date1904)
{
    if (kind == Kind::Number || !std::isfinite(value))
        return number(value);
    // floor() leaves a fraction that is never negative, even for a value below zero.
    double days = std::floor(value);
    qint64 seconds = qint64(std::llround((value - days) * 86400.0));
    // Rounding can fill the day: 1.999999 leaves 86399.91 seconds, rounded to 86400, which becomes
    // day 2 at 00:00:00.
    if (seconds >= 86400) {
        days += 1;
        seconds -= 86400;
    }
    const QString time = QTime(0, 0).addSecs(int(seconds)).toString(QStringLiteral("hh:mm:ss"));
    if (kind == Kind::Time)
        return value < 0 ? number(value) : time;

    const double first = date1904 ? 0 : 1;
    // The 1904 count runs 1462 days behind the 1900 one, so 2958465 - 1462 = 2957003 is the same
    // 9999-12-31.
    const double last = date1904 ? MaxDateSerial - 1462 : MaxDateSerial;
    if (days < first || days > last)
        return number(value);
    QString date;
    if (date1904) {
        date = QDate(1904, 1, 1).addDays(qint64(days)).toString(QStringLiteral("yyyy-MM-dd"));
    } else if (days == 60) {
        date = QStringLiteral("1900-02-29"); // the day the 1900 system counts and the calendar has not
    } else {
        // The extra day 60 shifts the base by one: 59 gives 1899-12-31 + 59 = 1900-02-28, and 61
        // gives 1899-12-30 + 61 = 1900-03-01.
        date =
            QDate(1899, 12, days < 60 ? 31 : 30).addDays(qint64(days)).toString(QStringLiteral("yyyy-MM-dd"));
    }
    return kind == Kind::Date ? date : date + u' ' + time;
}

QString SheetCellText::biffError(int code)
{
    switch (code) {
    case 0x00:
        return QStringLiteral("#NULL!");
    case 0x07:
        return QStringLiteral("#DIV/0!");
    case 0x0F:
        return QStringLiteral("#VALUE!");
    case 0x17:
        return QStringLiteral("#REF!");
    case 0x1D:
        return QStringLiteral("#NAME?");
    case 0x24:
        return QStringLiteral("#NUM!");
    case 0x2A:
        return QStringLiteral("#N/A");
    // No known code gives an empty text, so a caller can tell the two apart.
    default:
        return {};
    }
}
