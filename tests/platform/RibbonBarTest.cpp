/*
 * Builds ribbon bars in code and checks what their tabs, groups and buttons show and do. A bar
 * hands out pages, a page hands out groups, and a group turns an action into a tool button that
 * carries the action's name and follows its enabled state. The cases get at a button by the
 * returned pointer or by its object name, then click it, switch its action or measure the laid-out
 * geometry.
 */
#include "platform/ribbon/RibbonBar.h"
#include "platform/ribbon/RibbonGroup.h"
#include "platform/ribbon/RibbonPage.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// The owner is the action's Qt parent and deletes it. The object name is what the button made from
// the action is later found by.
QAction *namedAction(QObject *owner, const char *name, const QString &text)
{
    auto *a = new QAction(text, owner);
    a->setObjectName(QLatin1String(name));
    return a;
}

TEST(RibbonBar, PagesGroupsAndButtonsNamedAfterTheirActions)
{
    RibbonBar bar;
    QAction *goods = namedAction(&bar, "B_B_GoodsList", QStringLiteral("产品目录"));
    QAction *close = namedAction(&bar, "B_B_Close1", QStringLiteral("退出系统"));
    RibbonPage *page = bar.addPage(QStringLiteral("基础数据"));
    page->addGroup()->addButton(goods);
    page->addGroup(QStringLiteral("收尾"))->addButton(close);
    bar.addPage(QStringLiteral("业务"));

    ASSERT_EQ(bar.pageCount(), 2);
    EXPECT_EQ(bar.tabs()->tabText(0), QStringLiteral("基础数据"));
    EXPECT_EQ(bar.tabs()->tabText(1), QStringLiteral("业务"));
    ASSERT_EQ(page->groups().size(), 2);
    EXPECT_TRUE(page->groups().at(0)->caption().isEmpty());
    EXPECT_EQ(page->groups().at(1)->caption(), QStringLiteral("收尾"));
    // The action is a child of the bar under the same name; asking for the type QToolButton is
    // what makes the search return the button instead.
    auto *button = bar.findChild<QToolButton *>(QStringLiteral("B_B_GoodsList"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QStringLiteral("产品目录"));
    EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
}

TEST(RibbonBar, ClickTriggersTheActionAndADisabledActionDisablesItsButton)
{
    RibbonBar bar;
    QAction *goods = namedAction(&bar, "B_B_GoodsList", QStringLiteral("产品目录"));
    QToolButton *button = bar.addPage(QStringLiteral("基础数据"))->addGroup()->addButton(goods);
    bar.show();
    // Listens on the action and not on the button, so a count of 1 proves the click was passed on.
    // The second click, on the disabled button, must leave it at 1.
    QSignalSpy triggered(goods, &QAction::triggered);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(triggered.count(), 1);
    goods->setEnabled(false);
    EXPECT_FALSE(button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(triggered.count(), 1);
}

TEST(RibbonBar, MenuButtonCarriesItsItemsAndApplicationMenuItsText)
{
    RibbonBar bar;
    bar.setApplicationButtonText(QStringLiteral("系统"));
    EXPECT_EQ(bar.applicationButton()->text(), QStringLiteral("系统"));
    EXPECT_EQ(bar.applicationButton()->menu(), bar.applicationMenu());

    QAction *drop = namedAction(&bar, "B_B_Input_Goods", QStringLiteral("导入产品"));
    auto *menu = new QMenu(&bar);
    menu->addAction(namedAction(menu, "B_B_Input_GoodsInfo", QStringLiteral("产品资料")));
    QToolButton *button = bar.addPage(QStringLiteral("基础数据"))->addGroup()->addMenuButton(drop, menu);
    EXPECT_EQ(button->popupMode(), QToolButton::InstantPopup);
    EXPECT_EQ(button->menu(), menu);
    EXPECT_EQ(button->objectName(), QStringLiteral("B_B_Input_Goods"));

    // Its action alone says whether it can be used: the window around it being disabled
    // and enabled again (as a worker's busy step does) leaves a disabled action disabled.
    drop->setEnabled(false);
    // Qt disables children along with their parent and enables again only those not disabled in
    // their own right. The button needs its own disabled state to come through this pair of calls
    // still off.
    bar.setEnabled(false);
    bar.setEnabled(true);
    EXPECT_FALSE(drop->isEnabled());
    EXPECT_FALSE(button->isEnabled());
    drop->setEnabled(true);
    EXPECT_TRUE(button->isEnabled());
}

// Every group shows its caption in full below its buttons, and the application button
// stands left of the first tab, not over it.
TEST(RibbonBar, CaptionsAndTabsAreNotCovered)
{
    RibbonBar bar;
    bar.setApplicationButtonText(QStringLiteral("系统"));
    RibbonPage *page = bar.addPage(QStringLiteral("基础数据"));
    bar.addPage(QStringLiteral("业务"));
    RibbonGroup *group = page->addGroup(QStringLiteral("送货业务"));
    group->addButton(namedAction(&bar, "B_S_NewShd", QStringLiteral("送货开单")));
    // Gives the bar exactly the height it asks for, so a size hint that is too small shows up as a
    // caption reaching past the bottom edge.
    bar.resize(1024, bar.sizeHint().height());
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    auto *caption = group->findChild<QLabel *>(QStringLiteral("groupCaption"));
    ASSERT_NE(caption, nullptr);
    const QRect captionInBar(caption->mapTo(&bar, QPoint(0, 0)), caption->size());
    EXPECT_LE(captionInBar.bottom(), bar.rect().bottom());
    // A caption squeezed by the layout could lie inside the bar and still be cut off, so it must
    // also be at least one line of its font high.
    EXPECT_GE(caption->height(), caption->fontMetrics().height());
    QTabBar *tabs = bar.tabs()->tabBar();
    // tabRect() is in the tab bar's coordinates; both rectangles are mapped to the ribbon bar
    // before they are compared.
    const QRect firstTab(tabs->mapTo(&bar, tabs->tabRect(0).topLeft()), tabs->tabRect(0).size());
    const QRect appButton(bar.applicationButton()->mapTo(&bar, QPoint(0, 0)),
                          bar.applicationButton()->size());
    EXPECT_FALSE(appButton.intersects(firstTab))
        << "button right " << appButton.right() << ", tab left " << firstTab.left();
}

TEST(RibbonBar, CurrentPageFollowsTheTabs)
{
    RibbonBar bar;
    bar.addPage(QStringLiteral("一"));
    bar.addPage(QStringLiteral("二"));
    EXPECT_EQ(bar.currentPage(), 0);
    bar.setCurrentPage(1);
    EXPECT_EQ(bar.currentPage(), 1);
    EXPECT_EQ(bar.page(1)->caption(), QStringLiteral("二"));
    // Two pages have the indexes 0 and 1, so 2 is the first one out of range and gives null.
    EXPECT_EQ(bar.page(2), nullptr);
}

} // namespace
