/*
 * Checks the main window from its first load through tabbed children and re-login to exit. Tests
 * open the window, run commands or send input, and then compare tabs, child captions, session
 * fields, recorded messages and the server's request journal. Answers to questions are queued
 * beforehand, because a question is asked while the command is still running. Work that goes to
 * workers or through posted events must be waited for with waitIdle or processEvents before its
 * result is checked.
 */
#include "tests/shell/MainWindowFixture.h"

#include "core/session/SharedUtils.h"

#include <QLabel>
#include <QTest>
#include <QToolButton>

namespace {

using Answer = MessageSink::Answer;

class MainWindow : public MainWindowFixture
{
protected:
    // Also used for commands that open nothing, such as closing or minimising all windows; it only
    // demands that the command is known.
    void openChild(const QString &command)
    {
        ASSERT_TRUE(main->runMainCommand(command)) << command.toStdString();
    }
    void clickTabClose(int index)
    {
        // The button shows only on the current tab, so the tab is selected first; otherwise the
        // visibility check below would fail.
        main->cxPageControl1()->setCurrentIndex(index);
        QWidget *button = main->cxPageControl1()->tabButton(index, QTabBar::RightSide);
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isVisibleTo(main->cxPageControl1()));
        QTest::mouseClick(button, Qt::LeftButton);
        // The passes let calls that the click has posted run before the caller looks at tabs and
        // windows.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    // Counts every request to the endpoint so far, so tests that care about one step take the
    // difference around it.
    int requests(const char *endpoint)
    {
        return int(server.journal().forEndpoint(QLatin1String(endpoint)).size());
    }
};

TEST_F(MainWindow, FirstShowLoadsTheSessionAndOpensTheNavigationPageAlone)
{
    openMain();
    const Session &s = session();
    EXPECT_EQ(main->windowTitle(), QStringLiteral("送货单管理系统")); // demo softname
    EXPECT_EQ(main->statusPanel(0)->text(), QStringLiteral("就绪"));
    EXPECT_EQ(main->statusPanel(1)->text(), QStringLiteral("安装目录：") + s.AppDir);
    // Only the start is compared, since the panel's text continues after the weekday.
    EXPECT_TRUE(main->statusPanel(2)->text().startsWith(QStringLiteral("今天是：2026-12-15 星期二 ")))
        << main->statusPanel(2)->text().toStdString();
    EXPECT_EQ(main->statusPanel(3)->text(), QStringLiteral("演示账套"));
    EXPECT_EQ(main->statusPanel(4)->text(), s.OpName + QStringLiteral("(系统管理员权限)"));
    EXPECT_EQ(tabTexts(), QStringList{QStringLiteral("导航窗口")});
    ASSERT_EQ(childCaptions(), QStringList{QStringLiteral("导航窗口")});
    EXPECT_TRUE(main->mdiArea()->subWindowList().constFirst()->isMaximized());
    EXPECT_TRUE(main->LockTM()->isActive());
    EXPECT_EQ(main->LockTM()->interval(), 10000);
    EXPECT_TRUE(main->isEnabled());
    // Company data and new-bill defaults of the demo account set.
    EXPECT_EQ(s.CompanyName, QStringLiteral("北京华商配送有限公司"));
    EXPECT_EQ(s.DefBatchNo, QStringLiteral("20230801"));
    EXPECT_EQ(s.DefCollector, QStringLiteral("陈晨"));
    // A normal first load must not show any message.
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
}

TEST_F(MainWindow, CaptionFallsBackToTheTitleWhenSoftnameIsBlank)
{
    // Blanks instead of an empty string, so the fallback has to treat whitespace as no title.
    ASSERT_TRUE(exec(QStringLiteral("update xt_accountset set cfgvalues = '   ' where cfgkey = 'softname'")));
    openMain();
    EXPECT_EQ(main->windowTitle(), session().ProductTitle + QStringLiteral("9.2"));
}

TEST_F(MainWindow, FailedLoadLeavesCaptionAndTimerAsTheyWere)
{
    // The load does not accept this text for printpreview, which makes it fail partway without
    // touching the server's availability.
    ASSERT_TRUE(
        exec(QStringLiteral("update xt_accountset set cfgvalues = 'yes' where cfgkey = 'printpreview'")));
    openMain();
    EXPECT_EQ(main->windowTitle(), session().ProductTitle + QStringLiteral("9.2"));
    EXPECT_TRUE(main->statusPanel(3)->text().isEmpty());
    // With the load failed the idle timer never starts, so no lock can come over a half-loaded
    // window.
    EXPECT_FALSE(main->LockTM()->isActive());
    EXPECT_TRUE(childCaptions().isEmpty()); // the rest of the load was skipped
    // The window must be usable again even though the load failed.
    EXPECT_TRUE(main->isEnabled());
    EXPECT_TRUE(messages.texts().isEmpty());
}

TEST_F(MainWindow, StatusPanelsTakeTheirShareOfTheWindowWidth)
{
    openMain();
    // A maximised window would not take the sizes set below.
    main->setWindowState(Qt::WindowNoState);
    main->resize(1366, 768);
    QCoreApplication::processEvents();
    // resize sets the size without the frame, while the panel widths are compared against the
    // outer width. The frame's share is therefore measured after the first resize and taken off.
    main->resize(1366 - (main->frameGeometry().width() - main->width()), 768); // outer width 1366
    QCoreApplication::processEvents();
    const int w = main->frameGeometry().width();
    ASSERT_EQ(w, 1366);
    // Shares of 10, 30, 30, 15 and 15 percent, cut to whole pixels: 1366 * 0.30 = 409.8 gives 409,
    // and 1366 * 0.15 = 204.9 gives 204. Rounding to the nearest pixel would fail here.
    const int expected[5] = {136, 409, 409, 204, 204};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(main->statusPanel(i)->width(), expected[i]) << "panel " << i;
    EXPECT_EQ(session().MainClientWidth, main->mdiArea()->width());
    EXPECT_EQ(session().MainClientHeight, main->mdiArea()->height());
}

TEST_F(MainWindow, SameTabbedCommandTwiceGivesOneWindowAndOneTab)
{
    openMain();
    openChild(QStringLiteral("B_B_GoodsList"));
    openChild(QStringLiteral("B_B_CustomerList"));
    // The customer list is in front at this point, so the repeated command has to bring the goods
    // window back, not just find it.
    openChild(QStringLiteral("B_B_GoodsList"));
    EXPECT_EQ(made.value(QStringLiteral("TFrm_AA_GoodsList")), 1);
    EXPECT_EQ(tabTexts(), (QStringList{QStringLiteral("导航窗口"), QStringLiteral("产品目录"),
                                       QStringLiteral("客户目录")}));
    EXPECT_EQ(childCaptions().count(QStringLiteral("产品目录")), 1);
    EXPECT_EQ(main->cxPageControl1()->tabText(main->cxPageControl1()->currentIndex()),
              QStringLiteral("产品目录"));
    // Tab bar and window area keep separate notions of what is current, so both are checked.
    EXPECT_EQ(main->mdiArea()->activeSubWindow()->widget()->windowTitle(), QStringLiteral("产品目录"));
}

TEST_F(MainWindow, MinimisedChildComesBackMaximised)
{
    openMain();
    openChild(QStringLiteral("B_B_GoodsList"));
    QWidget *goods = main->findChildWindow(QStringLiteral("产品目录"));
    ASSERT_NE(goods, nullptr);
    // The child sits inside a frame made by the window area, and it is the frame that is minimised
    // or maximised.
    auto *sub = qobject_cast<QMdiSubWindow *>(goods->parentWidget());
    ASSERT_NE(sub, nullptr);
    sub->showMinimized();
    openChild(QStringLiteral("B_B_GoodsList"));
    EXPECT_TRUE(sub->isMaximized());
    // Still one creation: the minimised window was restored, not replaced.
    EXPECT_EQ(made.value(QStringLiteral("TFrm_AA_GoodsList")), 1);
}

TEST_F(MainWindow, PickingATabBringsItsWindowForward)
{
    openMain();
    openChild(QStringLiteral("B_B_GoodsList"));
    openChild(QStringLiteral("B_B_CustomerList"));
    // Tab 0 is the navigation page, 1 the goods list and 2 the customer list, which was opened
    // last and is in front before this.
    main->cxPageControl1()->setCurrentIndex(1);
    QCoreApplication::processEvents();
    EXPECT_EQ(main->mdiArea()->activeSubWindow()->widget()->windowTitle(), QStringLiteral("产品目录"));
}

TEST_F(MainWindow, NavigationTabCannotBeClosed)
{
    openMain();
    // The button is there and visible while this tab is current, so what is tested is that
    // clicking it has no effect.
    clickTabClose(0);
    EXPECT_EQ(tabTexts(), QStringList{QStringLiteral("导航窗口")});
    EXPECT_EQ(childCaptions(), QStringList{QStringLiteral("导航窗口")});
}

TEST_F(MainWindow, ClosingAChildRemovesItsTab)
{
    openMain();
    openChild(QStringLiteral("B_B_GoodsList"));
    openChild(QStringLiteral("B_S_BillCx"));
    clickTabClose(1); // 产品目录 through its tab
    EXPECT_EQ(tabTexts(), (QStringList{QStringLiteral("导航窗口"), QStringLiteral("送货查询")}));
    EXPECT_EQ(childCaptions().count(QStringLiteral("产品目录")), 0);
    // The window's own close box.
    main->findChildWindow(QStringLiteral("送货查询"))->parentWidget()->close();
    // Closing the frame also closes the child inside it, whose closeEvent takes the tab away
    // through SyncMainTab; no tab button is involved.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(tabTexts(), QStringList{QStringLiteral("导航窗口")});
    EXPECT_EQ(childCaptions(), QStringList{QStringLiteral("导航窗口")});
}

TEST_F(MainWindow, CloseButtonOnlyOnTheActiveTab)
{
    openMain();
    openChild(QStringLiteral("B_B_GoodsList"));
    QTabBar *tabs = main->cxPageControl1();
    ASSERT_EQ(tabs->currentIndex(), 1);
    // isVisibleTo asks about the button relative to the tab bar, so the answer does not depend on
    // the window being on screen.
    EXPECT_FALSE(tabs->tabButton(0, QTabBar::RightSide)->isVisibleTo(tabs));
    EXPECT_TRUE(tabs->tabButton(1, QTabBar::RightSide)->isVisibleTo(tabs));
}

TEST_F(MainWindow, CloseAllAsksAndKeepsTheNavigationPage)
{
    openMain();
    openChild(QStringLiteral("B_B_GoodsList"));
    openChild(QStringLiteral("B_J_Shmxtj"));
    openChild(QStringLiteral("B_J_Skhztj"));
    messages.answerNext(Answer::No);
    openChild(QStringLiteral("B_C_Qbgb"));
    EXPECT_EQ(messages.last().text, QStringLiteral("是否确定全部关闭当前子窗口？"));
    EXPECT_EQ(messages.last().title, QStringLiteral("询问"));
    // Three opened children and the navigation page; answering No closed none of them.
    EXPECT_EQ(childCaptions().size(), 4);
    messages.answerNext(Answer::Yes);
    openChild(QStringLiteral("B_C_Qbgb"));
    // Lets the closes finish before windows and tabs are counted.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(childCaptions(), QStringList{QStringLiteral("导航窗口")});
    EXPECT_EQ(tabTexts(), QStringList{QStringLiteral("导航窗口")});
}

TEST_F(MainWindow, MinimiseAllLeavesTheNavigationPageInFront)
{
    openMain();
    openChild(QStringLiteral("B_B_GoodsList"));
    openChild(QStringLiteral("B_S_Skcx"));
    openChild(QStringLiteral("B_C_Qbzxh"));
    for (QMdiSubWindow *sub : main->mdiArea()->subWindowList()) {
        const bool navigator = sub->widget()->windowTitle() == QStringLiteral("导航窗口");
        // The expected state is inverted for the navigation page: it alone must not be minimised.
        EXPECT_EQ(sub->isMinimized(), !navigator) << sub->widget()->windowTitle().toStdString();
    }
    EXPECT_EQ(main->cxPageControl1()->currentIndex(), 0);
}

// --- Re-login ---------------------------------------------------------------------------

struct ReloginCase
{
    const char *command;
    // Also the full number of messages expected on a successful run.
    int questions; // asked before the dialog
    int mode;      // of the login dialog
    // Whether the path sends one XT_LoginUser request; changing only the operator sends none.
    bool logsOut;
};

// Each test of this suite runs once for each row given under Paths, so it must hold for all three
// commands.
class Relogin : public MainWindow, public ::testing::WithParamInterface<ReloginCase>
{
};

TEST_P(Relogin, RefusedWhileAChildIsOpenAndChangesNothing)
{
    openMain();
    openChild(QStringLiteral("B_B_GoodsList"));
    const int logouts = requests("XT_LoginUser");
    // From here on the count covers only what the command itself shows.
    messages.clear();
    ASSERT_TRUE(main->runMainCommand(QLatin1String(GetParam().command)));
    // Exactly one message means that the refusal comes before the question some of these commands
    // ask.
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.last().text, QStringLiteral("请先关闭除【导航窗口】外的所有子窗口！"));
    EXPECT_EQ(messages.last().title, QStringLiteral("提示"));
    EXPECT_TRUE(dialogCalls.isEmpty());
    EXPECT_TRUE(main->LockTM()->isActive());
    EXPECT_EQ(requests("XT_LoginUser"), logouts);
    // Stays 0 after the first load and becomes 1 with a reload, so 0 shows that none was started.
    EXPECT_EQ(main->LoadedOnce, 0);
    EXPECT_EQ(childCaptions().size(), 2);
}

TEST_P(Relogin, SuccessReloadsSettingsButNotDefaultsOrNavigator)
{
    openMain();
    // Both values change behind the running window: the title must be picked up by the reload, the
    // default batch number must not.
    ASSERT_TRUE(
        exec(QStringLiteral("update xt_accountset set cfgvalues = '新标题' where cfgkey = 'softname'")));
    ASSERT_TRUE(exec(QStringLiteral("update aa_batchno set defaultflag = 0")));
    QWidget *navigator = main->findChildWindow(QStringLiteral("导航窗口"));
    const int logouts = requests("XT_LoginUser");
    loginSucceeds = true;
    // No answer is queued, so the commands that ask go on with the recorder's default answer.
    ASSERT_TRUE(main->runMainCommand(QLatin1String(GetParam().command)));
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(messages.count(), GetParam().questions);
    ASSERT_FALSE(dialogCalls.isEmpty());
    // The last call is compared because changing the server shows the connection dialog before the
    // login dialog.
    EXPECT_EQ(dialogCalls.constLast().mode, GetParam().mode);
    EXPECT_EQ(requests("XT_LoginUser") - logouts, GetParam().logsOut ? 1 : 0);
    EXPECT_EQ(main->LoadedOnce, 1);
    EXPECT_EQ(main->windowTitle(), QStringLiteral("新标题"));
    EXPECT_EQ(session().DefBatchNo, QStringLiteral("20230801")); // read at the first show only
    // Comparing the pointer shows that the page survived, which an equal caption alone would not.
    EXPECT_EQ(main->findChildWindow(QStringLiteral("导航窗口")), navigator);
    EXPECT_EQ(made.value(QStringLiteral("TFrm_XT_Welcome")), 1);
    EXPECT_TRUE(main->LockTM()->isActive());
}

// Changing the operator asks nothing and uses login mode 2; the two paths that leave the account
// set ask once, use mode 4 and log out.
INSTANTIATE_TEST_SUITE_P(Paths, Relogin,
                         ::testing::Values(ReloginCase{"B_S_ChangeOP", 0, 2, false},
                                           ReloginCase{"B_S_ChangeAct", 1, 4, true},
                                           ReloginCase{"B_S_ConCfg", 1, 4, true}));

TEST_F(MainWindow, ChangeOfAccountSetAnsweredNoDoesNothing)
{
    openMain();
    const int logouts = requests("XT_LoginUser");
    messages.answerNext(Answer::No);
    ASSERT_TRUE(main->runMainCommand(QStringLiteral("B_S_ChangeAct")));
    EXPECT_EQ(messages.last().text, QStringLiteral("是否确定更换账套？更换前将自动关闭当前账套！"));
    EXPECT_TRUE(dialogCalls.isEmpty());
    // The logout must wait for the answer, so No leaves the request count as it was.
    EXPECT_EQ(requests("XT_LoginUser"), logouts);
    EXPECT_TRUE(main->LockTM()->isActive());
}

TEST_F(MainWindow, ServerChangeShowsTheConnectionDialogFirst)
{
    openMain();
    messages.answerNext(Answer::Yes);
    ASSERT_TRUE(main->runMainCommand(QStringLiteral("B_S_ConCfg")));
    EXPECT_EQ(messages.last().text, QStringLiteral("是否确定更改服务器配置？更换前将自动关闭当前账套！"));
    // The connection dialog reports success because resetSession sets Connected, so the login
    // dialog follows. That one then fails, as loginSucceeds is still false.
    ASSERT_EQ(dialogCalls.size(), 2);
    EXPECT_EQ(dialogCalls[0].dialog, TFrm_Main::ReloginDialog::Connection);
    EXPECT_EQ(dialogCalls[0].mode, 1);
    EXPECT_EQ(dialogCalls[1].dialog, TFrm_Main::ReloginDialog::Login);
    EXPECT_EQ(dialogCalls[1].mode, 4);
}

TEST_F(MainWindow, LockKeepsEveryWindowOpen)
{
    openMain();
    // An open child makes the other re-login commands refuse, but locking has to work regardless.
    openChild(QStringLiteral("B_B_GoodsList"));
    loginSucceeds = true;
    QTest::keyClick(main.get(), Qt::Key_F12);
    ASSERT_TRUE(waitIdle());
    ASSERT_EQ(lockDialogs(), 1);
    EXPECT_TRUE(messages.texts().isEmpty());
    EXPECT_EQ(childCaptions().size(), 2);
    // Unlocking reloads the session just as a new login does.
    EXPECT_EQ(main->LoadedOnce, 1);
}

TEST_F(MainWindow, SavedSystemSettingsReloadTheSession)
{
    // Registers the settings window again with a callback that marks it as saved. The dialog still
    // ends by reject, so the reload hangs on the property and not on the dialog's result.
    registerModal(QStringLiteral("TFrm_Clt_SysCfg"),
                  [](StandInDialog *d) { d->setProperty("SettingsSaved", 1); });
    openMain();
    ASSERT_TRUE(exec(QStringLiteral("update xt_accountset set cfgvalues = '4' where cfgkey = 'point_amt'")));
    ASSERT_TRUE(main->runMainCommand(QStringLiteral("B_S_SysSet")));
    ASSERT_TRUE(waitIdle());
    // The new value was written after the first load, so finding it here proves a second one.
    EXPECT_EQ(accountSettings().point_amt, 4);
    EXPECT_EQ(main->LoadedOnce, 1);
}

// --- Stop -------------------------------------------------------------------------------

TEST_F(MainWindow, CloseAnsweredNoKeepsTheWindowAndTheTimer)
{
    openMain();
    messages.answerNext(Answer::No);
    main->close();
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(messages.last().text, QStringLiteral("是否确定退出系统？"));
    EXPECT_EQ(messages.last().title, QStringLiteral("询问"));
    EXPECT_TRUE(main->isVisible());
    // Idle locking must go on working after the user has decided to stay.
    EXPECT_TRUE(main->LockTM()->isActive());
    EXPECT_FALSE(main->exiting());
    EXPECT_TRUE(exitCodes.isEmpty());
    // The question comes before the logout, so a refused exit sends nothing to the server.
    EXPECT_TRUE(server.journal().forEndpoint(QStringLiteral("XT_LoginUser")).isEmpty());
}

TEST_F(MainWindow, CloseAnsweredYesLogsOutClearsTmpAndEnds)
{
    openMain();
    messages.answerNext(Answer::Yes);
    ASSERT_TRUE(main->runMainCommand(QStringLiteral("B_S_Close2")));
    ASSERT_TRUE(waitIdle());
    EXPECT_TRUE(main->isVisible()); // the application ends it, not the close
    EXPECT_FALSE(main->LockTM()->isActive());
    // The terminator only records the code, which is why the window can still be examined after
    // the exit.
    ASSERT_EQ(exitCodes, QList<int>{0});
    const auto logouts = server.journal().forEndpoint(QStringLiteral("XT_LoginUser"));
    ASSERT_EQ(logouts.size(), 1);
    const QString body = QString::fromUtf8(logouts.constFirst().body);
    // The logout goes to the same endpoint as a login and is told apart by this status; the
    // password field stays empty.
    EXPECT_TRUE(body.contains(QStringLiteral("\"loginstatus\":\"-1\""))) << body.toStdString();
    EXPECT_TRUE(body.contains(QStringLiteral("\"pwd\":\"\""))) << body.toStdString();
    EXPECT_FALSE(QDir(appDir.path() + QStringLiteral("/Tmp")).exists());
    EXPECT_EQ(messages.count(), 1);
    // A second close request while ending asks nothing.
    main->close();
    // The count is still the one question from the first close.
    EXPECT_EQ(messages.count(), 1);
}

TEST_F(MainWindow, WaitingUpdateProgramSkipsTheQuestion)
{
    openMain();
    // The folder is new for each test, so this file exists at the upgrader's path only because it
    // is written here.
    QFile upgrader(session().UpgraderPath);
    ASSERT_TRUE(upgrader.open(QIODevice::WriteOnly));
    upgrader.write("not signed");
    upgrader.close();
    // resetSession switches the upgrader off; it has to be on for the file to count.
    session().SkipUpgrader = false;
    main->close();
    ASSERT_TRUE(waitIdle());
    session().SkipUpgrader = true;
    // Looks for the exit question alone, so other messages do not fail the test.
    EXPECT_TRUE(messages.texts().filter(QStringLiteral("是否确定退出系统？")).isEmpty());
    EXPECT_EQ(exitCodes, QList<int>{0});
    EXPECT_EQ(server.journal().forEndpoint(QStringLiteral("XT_LoginUser")).size(), 1);
}

TEST_F(MainWindow, QuitFromTheLoginDialogEndsWithoutAQuestion)
{
    openMain();
    // Called directly, as no close event is involved on this path and therefore nothing may be
    // asked.
    main->StartLogoutExit();
    ASSERT_TRUE(waitIdle());
    EXPECT_TRUE(messages.texts().isEmpty());
    EXPECT_EQ(exitCodes, QList<int>{0});
}

TEST_F(MainWindow, RegistersItselfForTabsAndCommands)
{
    openMain();
    EXPECT_EQ(MainTabHost::current(), main.get());
    EXPECT_EQ(MainCommandHost::current(), main.get());
    EXPECT_EQ(Frm_Main, main.get());
    ASSERT_TRUE(MainCommandHost::current()->runMainCommand(QStringLiteral("B_S_BillCx")));
    EXPECT_EQ(tabTexts().constLast(), QStringLiteral("送货查询"));
    // An unknown command is reported by the return value.
    EXPECT_FALSE(MainCommandHost::current()->runMainCommand(QStringLiteral("B_X_NoSuchCommand")));
    // Destroying the window must clear all three global pointers, or later callers would reach a
    // dead object. TearDown skips its own cleanup of main after this.
    main.reset();
    EXPECT_EQ(MainTabHost::current(), nullptr);
    EXPECT_EQ(MainCommandHost::current(), nullptr);
    EXPECT_EQ(Frm_Main, nullptr);
}

} // namespace

namespace {

TEST_F(MainWindow, TabOfAWindowThatWentWithoutSayingSoGoesToo)
{
    WindowFactoryRegistry::instance().addChild(
        QStringLiteral("TFrm_AA_GoodsList"), [](QWidget *owner, const QVariantMap &) {
            auto *w = new QWidget(owner); // frees itself, never calls SyncMainTab
            // Must match the command's caption, because the window is looked up by it below.
            w->setWindowTitle(QStringLiteral("产品目录"));
            w->setAttribute(Qt::WA_DeleteOnClose);
            return w;
        });
    openMain();
    openChild(QStringLiteral("B_B_GoodsList"));
    ASSERT_EQ(tabTexts().size(), 2);
    main->findChildWindow(QStringLiteral("产品目录"))->close();
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    // Without a running event loop, processEvents can leave deferred deletes waiting, so they are
    // delivered by hand. The passes after it let the main window react to the destroyed child.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(childCaptions(), QStringList{QStringLiteral("导航窗口")});
    // The tab must go although SyncMainTab was never called for this window.
    EXPECT_EQ(tabTexts(), QStringList{QStringLiteral("导航窗口")});
}

} // namespace
