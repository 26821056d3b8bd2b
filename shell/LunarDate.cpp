/*
 * Converts Gregorian dates to lunar ones by counting days from the spring festival, using one
 * packed table word per lunar year. A date on or after its year's festival is walked forward month
 * by month; an earlier one belongs to the previous lunar year and is walked backward from that
 * year's end. The text functions turn the numbers into Chinese names by indexing the constant
 * arrays, so they rely on the range checks made during the conversion.
 */
#include "shell/LunarDate.h"

#include "core/runtime/Clock.h"
#include "shell/LunarTable.h"

namespace {
constexpr int kFirstYear = 1901;
constexpr int kLastYear = 2099;
constexpr int kDaysBefore[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

const char16_t *const kDayNames[30] = {u"初一", u"初二", u"初三", u"初四", u"初五", u"初六", u"初七", u"初八",
                                       u"初九", u"初十", u"十一", u"十二", u"十三", u"十四", u"十五", u"十六",
                                       u"十七", u"十八", u"十九", u"二十", u"廿一", u"廿二", u"廿三", u"廿四",
                                       u"廿五", u"廿六", u"廿七", u"廿八", u"廿九", u"三十"};
const char16_t *const kMonthNames[12] = {u"正", u"二", u"三", u"四", u"五", u"六",
                                         u"七", u"八", u"九", u"十", u"冬", u"腊"};
const char16_t *const kStems[10] = {u"甲", u"乙", u"丙", u"丁", u"戊", u"己", u"庚", u"辛", u"壬", u"癸"};
const char16_t *const kBranches[12] = {u"子", u"丑", u"寅", u"卯", u"辰", u"巳",
                                       u"午", u"未", u"申", u"酉", u"戌", u"亥"};
const char16_t *const kAnimals[12] = {u"鼠", u"牛", u"虎", u"兔", u"龙", u"蛇",
                                      u"马", u"羊", u"猴", u"鸡", u"狗", u"猪"};
const char16_t *const kWeekdays[7] = {u"星期天", u"星期一", u"星期二", u"星期三",
                                      u"星期四", u"星期五", u"星期六"};

// Valid only for kFirstYear to kLastYear; callers check the range first, as nothing is checked
// here.
quint32 wordOf(int year)
{
    return kLunarYearTable[size_t(year - kFirstYear)];
}

// The index counts the months in sequence, the leap month included, so it runs to 13 in a leap
// year. Index 1 sits in bit 19 and index 13 in bit 7; a set bit means 30 days.
int monthLength(int year, int index)
{
    return (wordOf(year) >> (19 - (index - 1))) & 1u ? 30 : 29;
}

// 0 means the year has no leap month; it then matches no month number in the walks.
int leapMonthOf(int year)
{
    return int((wordOf(year) >> 20) & 0xFu);
}

QString name(const char16_t *text)
{
    return QString::fromUtf16(text);
}
} // namespace

std::optional<LunarDate> SolarToLunar(int year, int month, int day)
{
    const QDate date(year, month, day);
    // Days before 1901-02-19 would need the word of 1900, which lies before the table's first
    // entry.
    if (!date.isValid() || date < QDate(kFirstYear, 2, 19) || date > QDate(kLastYear, 12, 31))
        return std::nullopt;

    const quint32 w = wordOf(year);
    const int festivalDay = int(w & 0x1Fu);
    // The festival as a zero-based day of the year, like n: January 22 gives 21, February 10 gives
    // 40.
    const int spring = ((w >> 5) & 0x3u) == 1 ? festivalDay - 1 : festivalDay + 30;
    int n = kDaysBefore[month - 1] + day - 1;
    // Every fourth year is a leap year in the years covered (2000 is one).
    if (year % 4 == 0 && month > 2)
        ++n;

    LunarDate out;
    bool inLeap = false;
    if (n >= spring) {
        int rest = n - spring;
        int m = 1;
        int index = 1;
        const int leapMonth = leapMonthOf(year);
        int len = monthLength(year, index);
        // The leap month repeats the number of the month before it, so m stands still once. With
        // months of 29 and 30 days and leap month 2, rest 59 drops to 30 and then 0, which gives
        // day 1 of leap month 2.
        while (rest >= len) {
            rest -= len;
            ++index;
            if (m == leapMonth) {
                inLeap = !inLeap;
                if (!inLeap)
                    ++m;
            } else {
                ++m;
            }
            len = monthLength(year, index);
        }
        out = {year, m, rest + 1, inLeap};
    } else {
        // Here rest counts the days left until the festival, at least 1, so rest 1 yields the last
        // day of month 12.
        int rest = spring - n;
        const int y = year - 1;
        const int leapMonth = leapMonthOf(y);
        int m = 12;
        int index = leapMonth ? 13 : 12;
        int len = monthLength(y, index);
        while (rest > len) {
            rest -= len;
            --index;
            // Going backward the leap month comes before its ordinary namesake: m stays while
            // leaving the leap month, and the second match switches inLeap off.
            if (!inLeap)
                --m;
            if (m == leapMonth)
                inLeap = !inLeap;
            len = monthLength(y, index);
        }
        out = {y, m, len - rest + 1, inLeap};
    }
    // LunarDateText indexes its name arrays with month - 1 and day - 1, so a result outside them
    // must not get out.
    if (out.month < 1 || out.month > 12 || out.day < 1 || out.day > 30)
        return std::nullopt;
    return out;
}

QString WeekdayText(const QDate &date)
{
    if (!date.isValid())
        return QString();
    // Qt numbers Monday 1 to Sunday 7; the remainder moves Sunday to 0, where the array starts.
    return name(kWeekdays[date.dayOfWeek() % 7]);
}

QString LunarDateText(const QDate &date)
{
    if (!date.isValid())
        return QString();
    const std::optional<LunarDate> lunar = SolarToLunar(date.year(), date.month(), date.day());
    if (!lunar)
        return QString();
    // Year 4 begins a sixty-year cycle. For 2023 the offset is 2019: stem 9 is 癸, branch 3 is 卯
    // and animal 3 is 兔.
    const int cycle = lunar->year - 4;
    const QString yearText = name(kStems[cycle % 10]) + name(kBranches[cycle % 12]) + QStringLiteral("年(") +
                             name(kAnimals[cycle % 12]) + u')';
    const QString monthDay = (lunar->leap ? QStringLiteral("闰") : QString()) +
                             name(kMonthNames[lunar->month - 1]) + QStringLiteral("月") +
                             name(kDayNames[lunar->day - 1]);
    return yearText + u' ' + monthDay;
}

QString LunarDateText()
{
    return LunarDateText(Clock::today());
}
