#pragma once

#include <QLocale>

class QCalendarWidget;

// The calendars name their months and days in the client's language, Chinese, whatever
// the process locale is (the client runs under the C locale for its number and date texts).
class CalendarLocale
{
public:
    static QLocale locale() { return QLocale(QLocale::Chinese, QLocale::China); }
    static void apply(QCalendarWidget *calendar);
};
