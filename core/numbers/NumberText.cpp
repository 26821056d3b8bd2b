#include "core/numbers/NumberText.h"

#include <QList>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace {

constexpr int kSignificantDigits = 15;
// A fixed-point pattern gives up beyond this many integer digits and writes general().
constexpr int kMaxFixedIntegerDigits = 18;

// A finite value as decimal digits: value = ±0.digits × 10^exponent. The digits have no
// leading and no trailing zeros; no digits means zero.
struct Decimal
{
    bool negative = false;
    std::string digits;
    int exponent = 0;

    bool isZero() const { return digits.empty(); }

    // The digit at the given power-of-ten place counted from the point: 0 is the units
    // digit, -1 the first fraction digit.
    char digitAt(int place) const
    {
        const int index = exponent - 1 - place;
        return index >= 0 && index < int(digits.size()) ? digits[size_t(index)] : '0';
    }

    // Keeps the first `keep` digits, half away from zero on the digits behind them.
    void roundTo(int keep)
    {
        if (keep >= int(digits.size()))
            return;
        if (keep < 0) {
            digits.clear();
            return;
        }
        const bool up = digits[size_t(keep)] >= '5';
        digits.resize(size_t(keep));
        if (up) {
            int i = keep - 1;
            while (i >= 0 && digits[size_t(i)] == '9')
                --i;
            if (i < 0) {
                digits.assign(1, '1');
                ++exponent;
            } else {
                digits.resize(size_t(i) + 1);
                ++digits[size_t(i)];
            }
        }
        while (!digits.empty() && digits.back() == '0')
            digits.pop_back();
    }
};

bool fitsDouble(const Decimal &d)
{
    const std::string text = "0." + d.digits + "e" + std::to_string(d.exponent);
    double v = 0;
    const auto res = std::from_chars(text.data(), text.data() + text.size(), v);
    return res.ec == std::errc() && std::isfinite(v);
}

// The digits of a value's scientific text ("2.675e+00"): with precision -1 the shortest that
// read back as the value, else that many digits behind the first.
Decimal scientificDigits(double value, int precision)
{
    Decimal d;
    d.negative = std::signbit(value);
    char buf[64];
    const double magnitude = std::fabs(value);
    const auto res =
        precision < 0
            ? std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific)
            : std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific, precision);
    const std::string text(buf, res.ptr);
    const size_t e = text.find('e');
    for (size_t i = 0; i < e; ++i) {
        if (text[i] != '.')
            d.digits.push_back(text[i]);
    }
    d.exponent = std::stoi(text.substr(e + 1)) + 1;
    while (!d.digits.empty() && d.digits.back() == '0')
        d.digits.pop_back();
    return d;
}

// The shortest digits that read back as the value; when `general` and those are more than
// 15, the value's nearest decimal of 15 significant digits: the texts of general() and plain() carry 15
// digits, a pattern every digit. The 15 digits are rounded once, from the value's own digits, never from its
// shortest text (2.3148148148148149 is 2.31481481481481, not ...482).
Decimal decimalOf(double value, bool general = true)
{
    if (value == 0)
        return Decimal();
    const Decimal shortest = scientificDigits(value, -1);
    if (!general || shortest.digits.size() <= size_t(kSignificantDigits))
        return shortest;
    // 30 digits are exact far beyond the 15th, so the half-way test below sees the value.
    Decimal d = scientificDigits(value, 29);
    d.roundTo(kSignificantDigits);
    // Rounding up near the top of the range would write a text that no longer reads as a
    // double (1.79769313486232E308); cut there instead.
    if (d.exponent > std::numeric_limits<double>::max_exponent10 && !fitsDouble(d)) {
        d = shortest;
        d.digits.resize(std::min(d.digits.size(), size_t(kSignificantDigits)));
        while (!d.digits.empty() && d.digits.back() == '0')
            d.digits.pop_back();
    }
    return d;
}

QString notFinite(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
}

QString fixedText(const Decimal &d)
{
    if (d.isZero())
        return QStringLiteral("0");
    QString out;
    if (d.negative)
        out += QLatin1Char('-');
    const int count = int(d.digits.size());
    if (d.exponent <= 0) {
        out += QLatin1String("0.");
        out += QString(-d.exponent, QLatin1Char('0'));
        out += QLatin1String(d.digits.data(), count);
    } else if (d.exponent >= count) {
        out += QLatin1String(d.digits.data(), count);
        out += QString(d.exponent - count, QLatin1Char('0'));
    } else {
        out += QLatin1String(d.digits.data(), d.exponent);
        out += QLatin1Char('.');
        out += QLatin1String(d.digits.data() + d.exponent, count - d.exponent);
    }
    return out;
}

// ---- patterns --------------------------------------------------------------------------

struct Item
{
    enum Kind
    {
        Literal,
        IntDigit,
        Point,
        FracDigit,
        Exponent
    };
    Kind kind = Literal;
    QString text;  // Literal: the text; Exponent: "E" or "e"
    int index = 0; // IntDigit, FracDigit: index among the placeholders of its part
    bool expPlus = false;
    int expDigits = 1;
};

struct Section
{
    QList<Item> items;
    int intCount = 0;
    int fracCount = 0;
    int intMin = 0;  // integer digits always written ("0" placeholders from the first one)
    int fracMin = 0; // fraction digits always written (up to the last "0")
    bool thousands = false;
    bool scientific = false;

    bool hasDigits() const { return intCount + fracCount > 0; }
};

// Splits at ";" outside quotes; sections beyond the third are ignored.
QList<QString> splitSections(const QString &pattern)
{
    QList<QString> out{QString()};
    QChar quote;
    for (QChar c : pattern) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char(';')) {
            if (out.size() == 3)
                break;
            out.append(QString());
            continue;
        }
        out.last().append(c);
    }
    return out;
}

Section parseSection(const QString &text)
{
    Section s;
    bool seenPoint = false;
    int firstIntZero = -1;
    int lastFracZero = -1;
    auto literal = [&s](const QString &t) {
        if (!s.items.isEmpty() && s.items.last().kind == Item::Literal)
            s.items.last().text += t;
        else
            s.items.append(Item{Item::Literal, t});
    };
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            int end = text.indexOf(c, i + 1);
            if (end < 0)
                end = text.size();
            literal(text.mid(i + 1, end - i - 1));
            i = end;
        } else if ((c == QLatin1Char('0') || c == QLatin1Char('#')) && !s.scientific) {
            Item item;
            if (seenPoint) {
                item.kind = Item::FracDigit;
                item.index = s.fracCount++;
                if (c == QLatin1Char('0'))
                    lastFracZero = item.index;
            } else {
                item.kind = Item::IntDigit;
                item.index = s.intCount++;
                if (c == QLatin1Char('0') && firstIntZero < 0)
                    firstIntZero = item.index;
            }
            s.items.append(item);
        } else if (c == QLatin1Char('.') && !s.scientific) {
            if (!seenPoint)
                s.items.append(Item{Item::Point});
            seenPoint = true;
        } else if (c == QLatin1Char(',') && !s.scientific) {
            s.thousands = true;
        } else if ((c == QLatin1Char('E') || c == QLatin1Char('e')) && !s.scientific && i + 1 < text.size() &&
                   (text.at(i + 1) == QLatin1Char('+') || text.at(i + 1) == QLatin1Char('-'))) {
            Item item{Item::Exponent, QString(c)};
            item.expPlus = text.at(i + 1) == QLatin1Char('+');
            i += 1;
            int zeros = 0;
            while (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('0')) {
                ++zeros;
                ++i;
            }
            item.expDigits = qBound(1, zeros, 4);
            s.scientific = true;
            s.items.append(item);
        } else {
            literal(QString(c));
        }
    }
    s.intMin = firstIntZero < 0 ? 0 : s.intCount - firstIntZero;
    s.fracMin = lastFracZero + 1;
    return s;
}

int mantissaIntDigits(const Section &s)
{
    return qMax(s.intCount, 1);
}

void roundForSection(Decimal &d, const Section &s)
{
    if (s.scientific)
        d.roundTo(mantissaIntDigits(s) + s.fracCount);
    else
        d.roundTo(d.exponent + s.fracCount);
}

QString render(const Section &s, const Decimal &value, bool minus)
{
    QString out;
    if (!s.hasDigits()) {
        for (const Item &item : s.items)
            out += item.kind == Item::Point ? QStringLiteral(".") : item.text;
        return out;
    }

    // Integer and fraction digits as they are written, and the exponent of the mantissa.
    QString intDigits;
    QString fracDigits;
    int exponent = 0;
    int firstPlace = 0; // power-of-ten place of the first integer digit
    if (s.scientific) {
        const int m = mantissaIntDigits(s);
        if (!value.isZero())
            exponent = value.exponent - m;
        firstPlace = m - 1 + exponent;
        for (int p = firstPlace; p >= exponent; --p)
            intDigits += QLatin1Char(value.isZero() ? '0' : value.digitAt(p));
        // Leading zeros of a zero mantissa follow the "#" rule like any integer part.
        if (value.isZero())
            intDigits.clear();
    } else {
        for (int p = value.exponent - 1; p >= 0; --p)
            intDigits += QLatin1Char(value.digitAt(p));
    }
    for (int j = 0; j < s.fracCount; ++j)
        fracDigits += QLatin1Char(value.isZero() ? '0' : value.digitAt(exponent - 1 - j));
    if (intDigits.size() < s.intMin)
        intDigits.prepend(QString(s.intMin - intDigits.size(), QLatin1Char('0')));
    int shownFrac = s.fracMin;
    for (int j = s.fracCount - 1; j >= shownFrac; --j) {
        if (fracDigits.at(j) != QLatin1Char('0')) {
            shownFrac = j + 1;
            break;
        }
    }

    const int n = int(intDigits.size());
    bool signPending = minus;
    auto put = [&](QChar c) {
        if (signPending) {
            out += QLatin1Char('-');
            signPending = false;
        }
        out += c;
    };
    // The integer digit r places left of the point, with its separator.
    auto putIntDigit = [&](int r) {
        put(intDigits.at(n - 1 - r));
        if (s.thousands && r > 0 && r % 3 == 0)
            out += QLatin1Char(',');
    };

    for (const Item &item : s.items) {
        switch (item.kind) {
        case Item::Literal:
            out += item.text;
            break;
        case Item::IntDigit: {
            const int r = s.intCount - 1 - item.index;
            if (item.index == 0) {
                for (int k = n - 1; k > r; --k)
                    putIntDigit(k);
            }
            if (r < n)
                putIntDigit(r);
            break;
        }
        case Item::Point:
            if (s.intCount == 0) {
                for (int k = n - 1; k >= 0; --k)
                    putIntDigit(k);
            }
            if (shownFrac > 0)
                put(QLatin1Char('.'));
            break;
        case Item::FracDigit:
            if (item.index < shownFrac)
                put(fracDigits.at(item.index));
            break;
        case Item::Exponent: {
            out += item.text;
            if (exponent < 0)
                out += QLatin1Char('-');
            else if (item.expPlus)
                out += QLatin1Char('+');
            out += QString::number(std::abs(exponent)).rightJustified(item.expDigits, QLatin1Char('0'));
            break;
        }
        }
    }
    return out;
}

} // namespace

QString NumberText::general(double value)
{
    if (!std::isfinite(value))
        return notFinite(value);
    const Decimal d = decimalOf(value);
    if (d.isZero())
        return QStringLiteral("0");
    // Fixed down to 0.00001 (exponent -4), a mantissa and exponent below.
    if (d.exponent <= kSignificantDigits && d.exponent >= -4)
        return fixedText(d);
    QString out;
    if (d.negative)
        out += QLatin1Char('-');
    out += QLatin1Char(d.digits[0]);
    if (d.digits.size() > 1) {
        out += QLatin1Char('.');
        out += QLatin1String(d.digits.data() + 1, qsizetype(d.digits.size() - 1));
    }
    out += QLatin1Char('E');
    out += QString::number(d.exponent - 1);
    return out;
}

QString NumberText::plain(double value)
{
    if (!std::isfinite(value))
        return notFinite(value);
    return fixedText(decimalOf(value));
}

QString NumberText::format(double value, const QString &pattern)
{
    if (pattern.isEmpty() || !std::isfinite(value))
        return general(value);
    const QList<QString> sections = splitSections(pattern);
    // One rounding only, at the pattern's last digit, from the shortest digits: a 15-digit
    // text first would round twice (1.4999999999999998 would show "2" under "0").
    const Decimal exact = decimalOf(value, false);

    int index = exact.negative && sections.size() > 1 && !sections[1].isEmpty() ? 1 : 0;
    Section section = parseSection(sections[index]);
    Decimal shown = exact;
    roundForSection(shown, section);
    if (shown.isZero() && section.hasDigits()) {
        index = sections.size() > 2 && !sections[2].isEmpty() ? 2 : 0;
        section = parseSection(sections[index]);
        shown = Decimal();
    } else if (exact.isZero()) {
        index = sections.size() > 2 && !sections[2].isEmpty() ? 2 : 0;
        section = parseSection(sections[index]);
    }
    if (section.hasDigits() && !section.scientific && shown.exponent > kMaxFixedIntegerDigits)
        return general(value);
    return render(section, shown, shown.negative && !shown.isZero() && index == 0);
}

bool NumberText::parse(const QString &text, double &value)
{
    std::string s;
    s.reserve(size_t(text.size()));
    int i = 0;
    const int n = int(text.size());
    bool negative = false;
    if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    int digits = 0;
    bool point = false;
    for (; i < n; ++i) {
        const QChar c = text[i];
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            ++digits;
        } else if (c == QLatin1Char('.') && !point) {
            point = true;
        } else {
            break;
        }
        s.push_back(char(c.unicode()));
    }
    if (digits == 0)
        return false;
    if (i < n && (text[i] == QLatin1Char('E') || text[i] == QLatin1Char('e'))) {
        s.push_back('e');
        ++i;
        if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
            s.push_back(char(text[i++].unicode()));
        int expDigits = 0;
        for (; i < n && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'); ++i, ++expDigits)
            s.push_back(char(text[i].unicode()));
        if (expDigits == 0)
            return false;
    }
    if (i != n)
        return false;
    double v = 0;
    const auto res = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
    if (res.ec != std::errc() || res.ptr != s.data() + s.size() || !std::isfinite(v))
        return false;
    value = negative ? -v : v;
    return true;
}
