#include "attachments/SheetTabWidget.h"

#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Sheet names of every length, as a workbook may have them.
QString sheetTabName(int i)
{
    return QStringLiteral("表%1").arg(i) + QString(i % 7 * 3, u'x');
}

void addSheetTabs(QTabWidget &tabs, int from, int to)
{
    for (int i = from; i < to; ++i)
        tabs.addTab(new QWidget, sheetTabName(i));
}

// Tabs added or taken away in one change are laid out as a plain tab widget lays out the
// same tabs one by one, shown or not while they change.
TEST(SheetTabWidgetTest, LaysTheTabsOutAsAPlainTabWidget)
{
    for (const bool shown : {true, false}) {
        SCOPED_TRACE(shown ? "shown" : "hidden");
        QWidget window;
        window.resize(1024, 768);
        QTabWidget *plain = new QTabWidget(&window);
        auto *sheets = new SheetTabWidget(&window);
        for (QTabWidget *t : {plain, static_cast<QTabWidget *>(sheets)}) {
            t->setTabPosition(QTabWidget::South);
            t->setDocumentMode(true);
            t->setUsesScrollButtons(true);
            t->setGeometry(0, 0, 1024, 700);
        }
        addSheetTabs(*plain, 0, 3);
        addSheetTabs(*sheets, 0, 3);
        if (shown) {
            window.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        }
        addSheetTabs(*plain, 3, 60);
        sheets->beginChange();
        addSheetTabs(*sheets, 3, 60);
        sheets->setCurrentIndex(0);
        sheets->endChange();
        if (!shown) {
            window.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        }
        EXPECT_TRUE(sheets->isVisible());
        ASSERT_EQ(sheets->count(), plain->count());
        for (int i = 0; i < plain->count(); ++i)
            ASSERT_EQ(sheets->tabBar()->tabRect(i), plain->tabBar()->tabRect(i)) << i;
        // Taken away in one change, down to the first ten.
        while (plain->count() > 10)
            delete plain->widget(plain->count() - 1);
        sheets->beginChange();
        while (sheets->count() > 10)
            delete sheets->widget(sheets->count() - 1);
        sheets->endChange();
        ASSERT_EQ(sheets->count(), 10);
        for (int i = 0; i < 10; ++i)
            ASSERT_EQ(sheets->tabBar()->tabRect(i), plain->tabBar()->tabRect(i)) << i;
    }
}

// A tab widget hidden before the change stays hidden after it.
TEST(SheetTabWidgetTest, KeepsItsVisibility)
{
    QWidget window;
    auto *sheets = new SheetTabWidget(&window);
    sheets->hide();
    window.show();
    sheets->beginChange();
    addSheetTabs(*sheets, 0, 5);
    sheets->endChange();
    EXPECT_TRUE(sheets->isHidden());
}

} // namespace
