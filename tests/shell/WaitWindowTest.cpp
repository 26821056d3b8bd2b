#include "platform/widgets/ActivityIndicator.h"
#include "shell/TFrm_WaitLoading1.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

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

// A busy span disables its caller, which takes the focus from the field the operator was
// in; its end gives the focus back to that field, or to the caller when the field is gone.
TEST(WaitWindow, TheFocusGoesBackToTheFieldItWasIn)
{
    QWidget caller;
    auto *layout = new QVBoxLayout(&caller);
    auto *first = new QLineEdit(&caller);
    auto *field = new QLineEdit(&caller);
    layout->addWidget(first);
    layout->addWidget(field);
    caller.show();
    caller.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&caller));
    using Step = void (*)(QWidget *);
    const struct
    {
        const char *name;
        Step show;
        Step hide;
    } spans[] = {
        {"shared", [](QWidget *w) { TFrm_WaitLoading1::showShared(QStringLiteral("x"), w); },
         &TFrm_WaitLoading1::hideShared},
        {"private", [](QWidget *w) { TFrm_WaitLoading1::showPrivate(QStringLiteral("x"), w); },
         &TFrm_WaitLoading1::hidePrivate},
    };
    for (const auto &span : spans) {
        SCOPED_TRACE(span.name);
        field->show();
        field->setFocus();
        span.show(&caller);
        EXPECT_NE(caller.focusWidget(), field);
        span.hide(&caller);
        EXPECT_EQ(caller.focusWidget(), field);

        span.show(&caller);
        field->hide();
        span.hide(&caller);
        EXPECT_TRUE(caller.isEnabled());
        EXPECT_NE(caller.focusWidget(), field);
    }
}

// A span the operator may end, under a modal window as the viewers and the import are:
// "取消(&C)" takes the mouse and Esc above that window, asks once, and the span's own end
// puts the window back as every other span leaves it.
TEST(WaitWindow, ASpanTheOperatorMayEndTakesItsCancelFromTheMouseOrEsc)
{
    QDialog caller;
    caller.setWindowModality(Qt::ApplicationModal);
    caller.show();
    Frm_WaitLoading1 = new TFrm_WaitLoading1;
    QPushButton *cancel = Frm_WaitLoading1->BtnCancel();
    const std::function<void()> ways[] = {
        [cancel] { QTest::mouseClick(cancel, Qt::LeftButton); },
        [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); },
    };
    int way = 0;
    for (const auto &press : ways) {
        SCOPED_TRACE(way++);
        int asked = 0;
        TFrm_WaitLoading1::showSharedCancellable(QStringLiteral("正在加载数据，请稍候......"), &caller,
                                                 [&asked] { ++asked; });
        EXPECT_TRUE(Frm_WaitLoading1->isVisible());
        EXPECT_FALSE(caller.isEnabled());
        EXPECT_TRUE(cancel->isVisible());
        EXPECT_EQ(cancel->text(), QStringLiteral("取消(&C)"));
        // Above the modal caller, so that its input is not blocked.
        EXPECT_EQ(QGuiApplication::modalWindow(), Frm_WaitLoading1->windowHandle());
        ASSERT_TRUE(QTest::qWaitForWindowActive(Frm_WaitLoading1));
        EXPECT_EQ(QApplication::focusWidget(), cancel);

        press();
        EXPECT_EQ(asked, 1);
        press(); // asked once only; the span ends when its work has stopped
        EXPECT_EQ(asked, 1);
        EXPECT_FALSE(cancel->isEnabled());
        EXPECT_TRUE(Frm_WaitLoading1->isVisible());

        TFrm_WaitLoading1::hideShared(&caller);
        EXPECT_FALSE(Frm_WaitLoading1->isVisible());
        EXPECT_TRUE(caller.isEnabled());
        EXPECT_EQ(QGuiApplication::modalWindow(), caller.windowHandle());
        EXPECT_TRUE(QTest::qWaitForWindowActive(&caller)); // the keyboard is the caller's again
    }

    // The next span that may not be ended has no cancel, and Esc does nothing there.
    TFrm_WaitLoading1::showShared(QStringLiteral("正在保存数据，请稍候......"), &caller);
    EXPECT_FALSE(cancel->isVisible());
    EXPECT_EQ(Frm_WaitLoading1->windowModality(), Qt::NonModal);
    QTest::keyClick(Frm_WaitLoading1, Qt::Key_Escape);
    EXPECT_TRUE(Frm_WaitLoading1->isVisible());
    TFrm_WaitLoading1::hideShared(&caller);
    delete Frm_WaitLoading1;
    Frm_WaitLoading1 = nullptr;
}

TEST(WaitWindow, ANewTextWhileShownIsToldAndNoneAfterwards)
{
    QWidget caller;
    caller.show();
    Frm_WaitLoading1 = new TFrm_WaitLoading1;
    QSignalSpy told(Frm_WaitLoading1, &TFrm_WaitLoading1::contentChanged);
    TFrm_WaitLoading1::showShared(QStringLiteral("正在加载数据，请稍候......"), &caller);
    TFrm_WaitLoading1::setSharedText(QStringLiteral("正在加载数据，请稍候......35%"));
    EXPECT_EQ(Frm_WaitLoading1->LB_Content()->text(), QStringLiteral("正在加载数据，请稍候......35%"));
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(told.at(0).at(0).toString(), QStringLiteral("正在加载数据，请稍候......35%"));
    TFrm_WaitLoading1::hideShared(&caller);
    // A late progress step of a span that has ended leaves the window as the end left it.
    TFrm_WaitLoading1::setSharedText(QStringLiteral("正在加载数据，请稍候......36%"));
    EXPECT_TRUE(Frm_WaitLoading1->LB_Content()->text().isEmpty());
    EXPECT_EQ(told.size(), 1);
    delete Frm_WaitLoading1;
    Frm_WaitLoading1 = nullptr;
}

} // namespace
