#include "platform/ribbon/RibbonBar.h"
#include "platform/ribbon/RibbonGroup.h"
#include "platform/ribbon/RibbonPage.h"

#include <QAction>
#include <QMenu>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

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
    EXPECT_EQ(button->defaultAction()->menu(), menu);
    EXPECT_EQ(button->objectName(), QStringLiteral("B_B_Input_Goods"));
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
    EXPECT_EQ(bar.page(2), nullptr);
}

} // namespace
