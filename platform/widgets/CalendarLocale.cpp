/*
 * Puts the fixed calendar locale on a calendar widget, ignoring null.
 */
#include "platform/widgets/CalendarLocale.h"

#include <QCalendarWidget>

void CalendarLocale::apply(QCalendarWidget *calendar)
{
    if (calendar)
        calendar->setLocale(locale());
}
