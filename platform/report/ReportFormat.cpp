/*
 * Turns a value and a display pattern into text. ReportFormat::apply picks the route: a number
 * pattern goes to formatNumber, other patterns go to formatDateTime when the value is or reads as
 * a date or time, and what fits neither comes back as plain text. Numbers are split into sections
 * by splitSections and rendered without a sign by formatSection, so the sign is settled in
 * formatNumber. Dates are rewritten into Qt's pattern letters and then printed by QLocale.
 */
#include "platform/report/ReportFormat.h"

#include "platform/report/ReportValue.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>

namespace {

// Splits at semicolons outside quotes. The quotes stay in the pieces because formatSection reads
// them again: "0;'a;b'" gives "0" and "'a;b'". The last piece is appended even when empty, so the
// list has at least one entry.
QStringList splitSections(const QString &pattern)
{
    QStringList out;
    QString cur;
    QChar quote;
    for (QChar c : pattern) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            cur += c;
        } else if (c == u'\'' || c == u'"') {
            quote = c;
            cur += c;
        } else if (c == u';') {
            out << cur;
            cur.clear();
        } else {
            cur += c;
        }
    }
    out << cur;
    return out;
}

// Renders the magnitude of value only; a sign is the caller's business. The first loop collects
// counts and literal text from the section, then the digits are built from those counts.
QString formatSection(const QString &section, double value)
{
    QString prefix, suffix;
    int intZeros = 0, decZeros = 0, decAll = 0;
    bool inDecimals = false, thousands = false, percent = false, seenPlaceholder = false;
    QString pendingLiteral;
    for (int i = 0; i < section.size(); ++i) {
        const QChar c = section[i];
        if (c == u'\'' || c == u'"') {
            const int end = section.indexOf(c, i + 1);
            // A quote that is never closed takes the rest of the section as its text and ends the
            // loop.
            const QString lit = section.mid(i + 1, end < 0 ? -1 : end - i - 1);
            (seenPlaceholder ? pendingLiteral : prefix) += lit;
            i = end < 0 ? int(section.size()) : end;
            continue;
        }
        if (c == u'0' || c == u'#') {
            seenPlaceholder = true;
            // Text after a placeholder is held back until it is known to follow the last one; only
            // then does it become the suffix.
            pendingLiteral.clear();
            if (inDecimals) {
                ++decAll;
                // The last 0 in the decimals fixes how many must be printed: "0.0##" gives decAll
                // 3 and decZeros 1.
                if (c == u'0')
                    decZeros = decAll;
            } else if (c == u'0') {
                ++intZeros;
            }
            continue;
        }
        if (c == u'.' && !inDecimals) {
            inDecimals = true;
            seenPlaceholder = true;
            continue;
        }
        if (c == u',' && !inDecimals && seenPlaceholder) {
            thousands = true;
            continue;
        }
        // The sign itself falls through and is kept as literal text, so 0.25 with "0%" prints
        // "25%".
        if (c == u'%')
            percent = true;
        (seenPlaceholder ? pendingLiteral : prefix) += c;
    }
    suffix = pendingLiteral;
    if (percent)
        value *= 100;
    // Rounding happens here, to the largest number of decimals the section allows; the optional
    // ones are trimmed afterwards. With "0.0##", 1.5 becomes "1.500" and then "1.5".
    QString digits = QString::number(std::fabs(value), 'f', decAll);
    QString intPart = digits, decPart;
    const int dot = int(digits.indexOf(u'.'));
    if (dot >= 0) {
        intPart = digits.left(dot);
        decPart = digits.mid(dot + 1);
    }
    while (decPart.size() > decZeros && decPart.endsWith(u'0'))
        decPart.chop(1);
    // Without a 0 before the point a lone zero is dropped: 0.5 with "#.00" prints ".50".
    if (intPart == u"0" && intZeros == 0)
        intPart.clear();
    while (intPart.size() < intZeros)
        intPart.prepend(u'0');
    // Grouping follows the zero padding, so padded zeros are grouped too: 7 with "0,000" prints
    // "0,007". Working from the right keeps the positions still to come valid.
    if (thousands) {
        for (int i = int(intPart.size()) - 3; i > 0; i -= 3)
            intPart.insert(i, u',');
    }
    QString body = intPart;
    if (!decPart.isEmpty())
        body += u'.' + decPart;
    return prefix + body + suffix;
}

} // namespace

// One date or time letter outside quotes rules a number out, even beside placeholders, so a unit
// such as "USD" has to be quoted in a number pattern. Text with no 0 or # is not a number pattern
// either.
bool ReportFormat::isNumberPattern(const QString &pattern)
{
    bool placeholder = false;
    QChar quote;
    for (QChar c : pattern) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == u'\'' || c == u'"') {
            quote = c;
            continue;
        }
        const QChar l = c.toLower();
        if (l == u'y' || l == u'd' || l == u'h' || l == u'n' || l == u's' || l == u'm')
            return false;
        if (c == u'0' || c == u'#')
            placeholder = true;
    }
    return placeholder;
}

QString ReportFormat::formatNumber(const QString &pattern, double value)
{
    // Infinity and NaN print as empty text.
    if (!std::isfinite(value))
        return {};
    const QStringList sections = splitSections(pattern);
    const double rounded = value;
    // An empty third section hides zeros: "0;-0;" prints nothing for 0. The test is on the value
    // before rounding, so 0.001 still uses the first section.
    if (rounded == 0 && sections.size() > 2)
        return formatSection(sections[2], 0);
    // The negative section gets the magnitude and must supply its own sign or brackets: -5 with
    // "0;(0)" prints "(5)".
    if (rounded < 0 && sections.size() > 1)
        return formatSection(sections[1], -rounded);
    QString text = formatSection(sections[0], rounded);
    // A negative value that rounds to zero digits prints without its sign.
    if (rounded < 0 && text.contains(QRegularExpression(QStringLiteral("[1-9]"))))
        text.prepend(u'-');
    return text;
}

// Walks the pattern in runs of the same letter, ignoring case, and emits the matching Qt token for
// each run. For example, "yyyy-mm-dd hh:mm" becomes "yyyy-MM-dd HH:mm".
QString ReportFormat::formatDateTime(const QString &pattern, const QDateTime &value)
{
    // Translate to Qt's pattern: mm after an hour is the minute, else the month.
    QString qt;
    bool afterHour = false;
    // Qt takes text in single quotes literally, and a quote within it has to be doubled.
    const auto quoted = [](const QString &s) {
        return u'\'' + QString(s).replace(QStringLiteral("'"), QStringLiteral("''")) + u'\'';
    };
    for (int i = 0; i < pattern.size();) {
        const QChar c = pattern[i];
        const QChar l = c.toLower();
        int run = 1;
        while (i + run < pattern.size() && pattern[i + run].toLower() == l)
            ++run;
        if (c == u'\'' || c == u'"') {
            const int end = int(pattern.indexOf(c, i + 1));
            qt += quoted(pattern.mid(i + 1, end < 0 ? -1 : end - i - 1));
            i = end < 0 ? int(pattern.size()) : end + 1;
            continue;
        }
        if (l == u'a' && pattern.mid(i, 5).compare(u"am/pm", Qt::CaseInsensitive) == 0) {
            qt += QStringLiteral("AP");
            i += 5;
            continue;
        }
        if (l == u'y') {
            qt += run >= 3 ? QStringLiteral("yyyy") : QStringLiteral("yy");
        } else if (l == u'm') {
            // Only one or two letters can be minutes; a longer run names the month even after an
            // hour.
            if (afterHour && run <= 2)
                qt += run == 2 ? QStringLiteral("mm") : QStringLiteral("m");
            else
                qt += QString(qMin(run, 4), u'M');
            // An hour claims one minute field, so a second m run after it is a month again.
            afterHour = false;
        } else if (l == u'd') {
            // Capped at four because Qt knows no longer day token.
            qt += QString(qMin(run, 4), u'd');
        } else if (l == u'h') {
            qt += run >= 2 ? QStringLiteral("HH") : QStringLiteral("H");
            afterHour = true;
            // Skips the reset at the foot of the loop, which would clear the flag just set.
            i += run;
            continue;
        } else if (l == u'n') {
            qt += run >= 2 ? QStringLiteral("mm") : QStringLiteral("m");
        } else if (l == u's') {
            qt += run >= 2 ? QStringLiteral("ss") : QStringLiteral("s");
        } else if (l == u'z') {
            qt += QStringLiteral("zzz");
        } else if (c.isLetter() && c.unicode() < 128) {
            // Other Latin letters are quoted, since Qt would read some of them, such as t for the
            // time zone, as tokens.
            qt += quoted(pattern.mid(i, run));
        } else {
            qt += pattern.mid(i, run);
            i += run;
            continue; // separators keep an hour's "mm" a minute: hh:mm
        }
        if (l != u'm')
            afterHour = false;
        i += run;
    }
    // The C locale keeps month and day names in English whatever the system language.
    return QLocale::c().toString(value, qt);
}

QString ReportFormat::apply(const QString &pattern, const QVariant &value)
{
    if (pattern.isEmpty())
        return ReportValue::toText(value);
    if (isNumberPattern(pattern)) {
        bool ok = ReportValue::isNumeric(value);
        double d = 0;
        // Text is parsed only when it is not blank, and ok then tells whether it was a number;
        // text that is not one is returned as text instead of printing as 0.
        if (ok)
            d = ReportValue::toNumber(value);
        else if (value.typeId() == QMetaType::QString && !value.toString().trimmed().isEmpty())
            d = ReportValue::toNumber(value, &ok);
        return ok ? formatNumber(pattern, d) : ReportValue::toText(value);
    }
    switch (value.typeId()) {
    case QMetaType::QDate:
        // startOfDay gives the day's first valid moment, even where a clock change skips midnight.
        return formatDateTime(pattern, value.toDate().startOfDay());
    case QMetaType::QDateTime:
        return formatDateTime(pattern, value.toDateTime());
    case QMetaType::QTime:
        // The date is only a carrier, because formatDateTime needs a full date and time.
        return formatDateTime(pattern, QDateTime(QDate(2000, 1, 1), value.toTime()));
    case QMetaType::QString: {
        // Dates that arrive as text ("2024-03-05" or with a time) are formatted too.
        const QString s = value.toString().trimmed();
        QDateTime dt = QDateTime::fromString(s, Qt::ISODate);
        if (!dt.isValid())
            dt = QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (!dt.isValid()) {
            const QDate d = QDate::fromString(s, Qt::ISODate);
            if (d.isValid())
                dt = d.startOfDay();
        }
        // Text that is no date comes back trimmed.
        return dt.isValid() ? formatDateTime(pattern, dt) : s;
    }
    default:
        return ReportValue::toText(value);
    }
}
