#include "platform/widgets/ActivityIndicator.h"
#include "shell/TFrm_WaitLoading1.h"

#include <QDialog>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(WaitWindow, SharedInstanceShowsTheTextAndLeavesItEmptyAfterwards)
{
    QWidget caller;
    caller.show();
    Frm_WaitLoading1 = new TFrm_WaitLoading1;
    EXPECT_TRUE(Frm_WaitLoading1->ActivityIndicator1()->animate()); // animates from the start

    TFrm_WaitLoading1::showShared(QStringLiteral("正在保存数据，请稍候......"), &caller);
    EXPECT_TRUE(Frm_WaitLoading1->isVisible());
    EXPECT_FALSE(caller.isEnabled());
    EXPECT_EQ(Frm_WaitLoading1->LB_Content()->text(), QStringLiteral("正在保存数据，请稍候......"));

    // Keys and a close request from outside leave it as the busy steps left it.
    QTest::keyClick(Frm_WaitLoading1, Qt::Key_Escape);
    QTest::keyClick(Frm_WaitLoading1, Qt::Key_Return);
    EXPECT_FALSE(Frm_WaitLoading1->close());
    EXPECT_TRUE(Frm_WaitLoading1->isVisible());

    TFrm_WaitLoading1::hideShared(&caller);
    EXPECT_FALSE(Frm_WaitLoading1->isVisible());
    EXPECT_TRUE(caller.isEnabled());
    EXPECT_TRUE(Frm_WaitLoading1->LB_Content()->text().isEmpty());
    EXPECT_FALSE(Frm_WaitLoading1->ActivityIndicator1()->animate());

    TFrm_WaitLoading1::showShared(QStringLiteral("正在加载数据，请稍候......"), &caller);
    EXPECT_TRUE(Frm_WaitLoading1->ActivityIndicator1()->animate());
    TFrm_WaitLoading1::hideShared(&caller);
    delete Frm_WaitLoading1;
    Frm_WaitLoading1 = nullptr;
}

TEST(WaitWindow, PrivateInstanceLivesForOneBusySpan)
{
    QDialog dialog;
    dialog.show();
    TFrm_WaitLoading1::showPrivate(QStringLiteral("正在连接服务器，请稍候......"), &dialog);
    ASSERT_NE(PrivateWaitWindow, nullptr);
    EXPECT_TRUE(PrivateWaitWindow->isVisible());
    EXPECT_EQ(PrivateWaitWindow->LB_Content()->text(), QStringLiteral("正在连接服务器，请稍候......"));
    EXPECT_FALSE(dialog.isEnabled());
    TFrm_WaitLoading1::hidePrivate(&dialog);
    EXPECT_EQ(PrivateWaitWindow, nullptr);
    EXPECT_TRUE(dialog.isEnabled());
    // Without a shared instance the shared steps still enable and disable the caller.
    TFrm_WaitLoading1::showShared(QStringLiteral("x"), &dialog);
    EXPECT_FALSE(dialog.isEnabled());
    TFrm_WaitLoading1::hideShared(&dialog);
    EXPECT_TRUE(dialog.isEnabled());
}

} // namespace
