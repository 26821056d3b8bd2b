#pragma once

#include <QDate>
#include <QString>

#include <optional>

// A day of the Chinese lunar calendar, and the two date texts of the main window's status
// bar: the weekday and the lunar date.
struct LunarDate
{
    int year = 0;      // the Gregorian year in which the lunar year begins
    int month = 0;     // 1..12
    int day = 0;       // 1..30
    bool leap = false; // inside the leap month itself
};

// The lunar date of a Gregorian date from 1901-02-19 to 2099-12-31; nothing outside.
std::optional<LunarDate> SolarToLunar(int year, int month, int day);

// "星期天" .. "星期六".
QString WeekdayText(const QDate &date);

// Year text, a blank and month-day text: "癸卯年(兔) 闰二月初一". Empty outside the range.
QString LunarDateText(const QDate &date);
// The same for today (Clock).
QString LunarDateText();
