/*
 * Drives DateBox through typed text, focus changes and its calendar popup, then compares the month
 * names of its calendar with those of a grid cell's date editor. Text set from code is read at
 * once, while text typed by key is judged when focus leaves the line edit, so those checks move
 * focus to a second widget. The popup checks build on each other, since each pick starts from the
 * value the one before left.
 */
#include "platform/widgets/DateBox.h"

#include "platform/grid/DataGrid.h"
#include "platform/grid/DateColumnDelegate.h"

#include <QCalendarWidget>
#include <QDateEdit>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

// The date box that may stay empty: what it reads from typed text, what it writes, and its
// calendar's buttons.
namespace {

TEST(DateBox, ReadsTheTypedForms)
{
    const struct
    {
        const char *typed;
        const char *date;     // as the date kind writes it, "" for none
        const char *dateTime; // as the date-and-time kind writes it
    } cases[] = {
        {"2023-08-15", "2023-08-15", "2023-08-15 00:00:00"},
        {"2023/8/5", "2023-08-05", "2023-08-05 00:00:00"},
        {"2023.12.31 23:59", "2023-12-31", "2023-12-31 23:59:00"},
        {" 2023-08-15T07:08:09 ", "2023-08-15", "2023-08-15 07:08:09"},
        {"2023-02-30", "", ""},
        {"2023-08-15 25:00", "", ""},
        {"15.08.2023", "", ""},
        {"abc", "", ""},
    };
    // The same text goes into both kinds. An hour of 25 makes even the date-only box refuse the
    // whole text, though it would never show the time.
    for (const auto &c : cases) {
        DateBox day(DateBox::Kind::Date);
        DateBox moment(DateBox::Kind::DateTime);
        const bool read = day.setText(QLatin1String(c.typed));
        moment.setText(QLatin1String(c.typed));
        // An empty expected string starts with its terminating zero, so a first character of 0
        // marks a text that must be refused.
        EXPECT_EQ(read, *c.date != 0) << c.typed;
        EXPECT_EQ(day.text(), QLatin1String(c.date)) << c.typed;
        EXPECT_EQ(moment.text(), QLatin1String(c.dateTime)) << c.typed;
        EXPECT_EQ(day.isEmpty(), *c.date == 0) << c.typed;
    }
}

TEST(DateBox, TextThatHoldsNoDateGoesBackWhenTheBoxIsLeft)
{
    QWidget window;
    auto *box = new DateBox(DateBox::Kind::Date, &window);
    auto *other = new QLineEdit(&window);
    window.show();
    window.activateWindow();
    // Focus moves between widgets only in an active window, and the steps below depend on that.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    box->setDate(QDate(2023, 8, 15));
    // The spy starts after setDate, so the starting value is not counted.
    QSignalSpy changed(box, &DateBox::dateChanged);
    box->lineEdit()->setFocus();
    box->lineEdit()->selectAll();
    QTest::keyClicks(box->lineEdit(), QStringLiteral("20x3"));
    other->setFocus();
    EXPECT_EQ(box->lineEdit()->text(), QStringLiteral("2023-08-15"));
    EXPECT_EQ(changed.count(), 0);
    box->lineEdit()->setFocus();
    box->lineEdit()->selectAll();
    QTest::keyClicks(box->lineEdit(), QStringLiteral("2024-1-2"));
    other->setFocus();
    EXPECT_EQ(box->date(), QDate(2024, 1, 2));
    // The count covers both entries: none for the refused 20x3, one for 2024-1-2, and none for
    // single keystrokes.
    EXPECT_EQ(changed.count(), 1);
    // Emptied by hand, it holds no date.
    box->lineEdit()->setFocus();
    box->lineEdit()->selectAll();
    QTest::keyClick(box->lineEdit(), Qt::Key_Backspace);
    other->setFocus();
    EXPECT_TRUE(box->isEmpty());
    EXPECT_FALSE(box->date().isValid());
}

TEST(DateBox, TheCalendarPicksTodayClearsAndKeepsTheTime)
{
    DateBox box(DateBox::Kind::DateTime);
    // A fixed clock makes both the opening day and the time written by the button exact.
    box.setNowSource([] { return QDateTime(QDate(2023, 8, 20), QTime(10, 11, 12)); });
    box.show();
    QTest::keyClick(box.lineEdit(), Qt::Key_Down);
    ASSERT_TRUE(box.isPopupOpen());
    EXPECT_EQ(box.calendar()->selectedDate(), QDate(2023, 8, 20)); // an empty box opens on today
    box.findChild<QToolButton *>(QStringLiteral("DateBoxNow"))->click();
    EXPECT_EQ(box.text(), QStringLiteral("2023-08-20 10:11:12"));
    EXPECT_FALSE(box.isPopupOpen());
    box.showPopup();
    // Emitting the signal stands in for a mouse click on a day. The box still holds 10:11:12 from
    // the button, and only the date part may change.
    Q_EMIT box.calendar()->clicked(QDate(2023, 9, 1));
    EXPECT_EQ(box.text(), QStringLiteral("2023-09-01 10:11:12"));
    box.showPopup();
    box.findChild<QToolButton *>(QStringLiteral("DateBoxClear"))->click();
    EXPECT_TRUE(box.isEmpty());
    EXPECT_EQ(box.lineEdit()->text(), QString());
}

} // namespace

namespace {

// Under the C locale the client runs with, every calendar (the date box's, a grid date
// cell's) still names its month in Chinese: the month button shows 八月 for August.
TEST(CalendarLanguage, CalendarsNameTheMonthInChinese)
{
    // A default-constructed QLocale copies the current default, so it has to be taken before the
    // switch.
    const QLocale before;
    QLocale::setDefault(QLocale::c());
    DateBox box(DateBox::Kind::Date);
    DataGrid grid;
    DateColumnDelegate dates(&grid);
    // Declared after the grid and the delegate, the editor is destroyed before them.
    std::unique_ptr<QWidget> cell(dates.createEditor(grid.viewport(), QStyleOptionViewItem(), QModelIndex()));
    auto *gridEdit = qobject_cast<QDateEdit *>(cell.get());
    ASSERT_NE(gridEdit, nullptr);
    for (QCalendarWidget *calendar : {box.calendar(), gridEdit->calendarWidget()}) {
        ASSERT_NE(calendar, nullptr);
        calendar->setCurrentPage(2023, 8);
        // Qt gives the month button inside QCalendarWidget this object name, and the lookup
        // depends on it.
        auto *month = calendar->findChild<QToolButton *>(QStringLiteral("qt_calendar_monthbutton"));
        ASSERT_NE(month, nullptr);
        EXPECT_EQ(month->text(), QStringLiteral("八月"));
    }
    QLocale::setDefault(before);
}

} // namespace
