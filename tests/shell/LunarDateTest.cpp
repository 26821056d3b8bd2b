#include "shell/LunarDate.h"
#include "shell/LunarTable.h"

#include <QDate>

#include <gtest/gtest.h>

namespace {

int monthsOf(quint32 word)
{
    return ((word >> 20) & 0xF) ? 13 : 12;
}

QDate springFestival(int year)
{
    const quint32 w = kLunarYearTable[size_t(year - 1901)];
    return QDate(year, int((w >> 5) & 3), int(w & 31));
}

int daysOf(int year)
{
    const quint32 w = kLunarYearTable[size_t(year - 1901)];
    int days = 0;
    for (int k = 1; k <= monthsOf(w); ++k)
        days += (w >> (19 - (k - 1))) & 1 ? 30 : 29;
    return days;
}

TEST(LunarTable, HoldsThePublishedRows)
{
    const struct
    {
        int year;
        quint32 word;
    } rows[] = {{1901, 0x04AE53}, {1902, 0x0A5748}, {1903, 0x5526BD}, {2020, 0x474AB9},
                {2023, 0x24DAB6}, {2024, 0x04B64A}, {2033, 0xB4AEBF}, {2099, 0x2D92B5}};
    for (const auto &r : rows)
        EXPECT_EQ(kLunarYearTable[size_t(r.year - 1901)], r.word) << r.year;
}

// Each lunar year ends the day before the next Spring Festival, and every word keeps to
// its layout: a mistyped or misgenerated word breaks one of these.
TEST(LunarTable, EveryYearEndsWhereTheNextBegins)
{
    for (int year = 1901; year <= 2099; ++year) {
        const quint32 w = kLunarYearTable[size_t(year - 1901)];
        SCOPED_TRACE(year);
        EXPECT_EQ(w >> 24, 0u);
        EXPECT_LE((w >> 20) & 0xF, 12u);
        const QDate spring = springFestival(year);
        ASSERT_TRUE(spring.isValid());
        EXPECT_GE(spring, QDate(year, 1, 21));
        EXPECT_LE(spring, QDate(year, 2, 20));
        if (year < 2099) {
            EXPECT_EQ(spring.addDays(daysOf(year)), springFestival(year + 1));
        }
    }
    // The lunar year 2099 ends on 2100-02-08, the day before the published Spring Festival.
    EXPECT_EQ(springFestival(2099).addDays(daysOf(2099)), QDate(2100, 2, 9));
}

TEST(LunarDate, GivesThePublishedTexts)
{
    const struct
    {
        QDate date;
        const char *text;
    } cases[] = {
        {QDate(2023, 8, 7), "癸卯年(兔) 六月廿一"},
        {QDate(2023, 1, 21), "壬寅年(虎) 腊月三十"},
        {QDate(2023, 1, 22), "癸卯年(兔) 正月初一"},
        {QDate(2023, 3, 21), "癸卯年(兔) 二月三十"},
        {QDate(2023, 3, 22), "癸卯年(兔) 闰二月初一"},
        {QDate(2034, 1, 19), "癸丑年(牛) 闰冬月廿九"},
        // first covered day, a leap month's last day and the day after, the last covered day
        {QDate(1901, 2, 19), "辛丑年(牛) 正月初一"},
        {QDate(2023, 4, 19), "癸卯年(兔) 闰二月廿九"},
        {QDate(2023, 4, 20), "癸卯年(兔) 三月初一"},
        {QDate(2099, 12, 31), "己未年(羊) 冬月二十"},
        {QDate(2024, 2, 9), "癸卯年(兔) 腊月三十"},
        {QDate(2024, 2, 10), "甲辰年(龙) 正月初一"},
        // leap years of the Gregorian calendar: after 29 February
        {QDate(2000, 3, 1), "庚辰年(龙) 正月廿六"},
        {QDate(2020, 5, 23), "庚子年(鼠) 闰四月初一"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LunarDateText(c.date), QString::fromUtf8(c.text))
            << c.date.toString(Qt::ISODate).toStdString();
}

TEST(LunarDate, OutsideTheTableGivesNothing)
{
    EXPECT_FALSE(SolarToLunar(1901, 2, 18));
    EXPECT_FALSE(SolarToLunar(2100, 1, 1));
    EXPECT_FALSE(SolarToLunar(2023, 2, 30));
    EXPECT_EQ(LunarDateText(QDate(1900, 6, 1)), QString());
    EXPECT_EQ(LunarDateText(QDate()), QString());
}

// Walks every covered day: the lunar day counts up by one within a month, a new month
// starts at 初一 after 廿九 or 三十, the leap month follows its month of the same number, and
// a new year starts exactly on the table's Spring Festival.
TEST(LunarDate, EveryDayFollowsTheDayBefore)
{
    std::optional<LunarDate> prev = SolarToLunar(1901, 2, 19);
    ASSERT_TRUE(prev);
    for (QDate d = QDate(1901, 2, 20); d <= QDate(2099, 12, 31); d = d.addDays(1)) {
        const std::optional<LunarDate> cur = SolarToLunar(d.year(), d.month(), d.day());
        ASSERT_TRUE(cur) << d.toString(Qt::ISODate).toStdString();
        const std::string at = d.toString(Qt::ISODate).toStdString();
        if (cur->day != 1) {
            ASSERT_EQ(cur->day, prev->day + 1) << at;
            ASSERT_EQ(cur->month, prev->month) << at;
            ASSERT_EQ(cur->leap, prev->leap) << at;
            ASSERT_EQ(cur->year, prev->year) << at;
            prev = cur;
            continue;
        }
        ASSERT_TRUE(prev->day == 29 || prev->day == 30) << at;
        if (cur->year != prev->year) {
            ASSERT_EQ(cur->year, prev->year + 1) << at;
            ASSERT_EQ(cur->month, 1) << at;
            ASSERT_FALSE(cur->leap) << at;
            ASSERT_EQ(prev->month, 12) << at;
            ASSERT_EQ(d, springFestival(cur->year)) << at;
        } else if (cur->leap) {
            ASSERT_EQ(cur->month, prev->month) << at;
            ASSERT_FALSE(prev->leap) << at;
            ASSERT_EQ(int((kLunarYearTable[size_t(cur->year - 1901)] >> 20) & 0xF), cur->month) << at;
        } else {
            ASSERT_EQ(cur->month, prev->month + 1) << at;
        }
        prev = cur;
    }
}

TEST(LunarDate, WeekdayStartsOnSunday)
{
    EXPECT_EQ(WeekdayText(QDate(2023, 8, 6)), QStringLiteral("星期天"));
    EXPECT_EQ(WeekdayText(QDate(2023, 8, 7)), QStringLiteral("星期一"));
    EXPECT_EQ(WeekdayText(QDate(2023, 8, 12)), QStringLiteral("星期六"));
    EXPECT_EQ(WeekdayText(QDate()), QString());
}

} // namespace
