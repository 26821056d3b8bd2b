/*
 * Runs StartAfterLink() and the login dialog against a linked test server, with session fields set
 * to choose the branch. The start compares SrvBuild with ClientBuild: lower ends with a message,
 * higher opens the update, equal goes on to the login. Dialogs block their caller, so answers and
 * whenShown handlers must be in place before the call that opens them. The server's journal shows
 * which requests were really sent.
 */
#include "core/runtime/MessageSink.h"
#include "core/runtime/WindowFactoryRegistry.h"
#include "core/session/Session.h"
#include "shell/TFrm_Clt_ConCfg.h"
#include "shell/TFrm_Clt_LoginUser.h"
#include "shell/TFrm_Main.h"
#include "tests/shell/ClientDialogFixture.h"

#include <QDialog>
#include <QPushButton>
#include <QTimer>

// What the start does once the link stands: each branch of the build comparison, and a
// login cancelled at start, with the real login dialog driven as a user would.
namespace {

class StartupBranches : public ClientDialogFixture
{
protected:
    void SetUp() override
    {
        ClientDialogFixture::SetUp();
        useLinkedServer();
    }
    // The update window's factory refers to local variables of its test, so it is removed after
    // each test; for tests that added none there is simply nothing to remove.
    void TearDown() override
    {
        WindowFactoryRegistry::instance().remove(QStringLiteral("TFrm_PC_UpdateVer"));
        ClientDialogFixture::TearDown();
    }
};

TEST_F(StartupBranches, AnOlderServerEndsWithTheVersionMessage)
{
    // One build lower is the smallest difference that must stop the start, before a login is sent.
    session().SrvBuild = session().ClientBuild - 1;
    EXPECT_EQ(StartAfterLink(), nullptr);
    EXPECT_EQ(boxes.texts(),
              QStringList{QStringLiteral(
                  "您当前使用的客户端版本高于服务器版本，请使用在线升级或下载安装最新的服务器版本！")});
    EXPECT_EQ(Frm_Main, nullptr);
    EXPECT_TRUE(server.journal().forEndpoint(QStringLiteral("XT_LoginUser")).isEmpty());
}

TEST_F(StartupBranches, ANewerServerOpensTheUpdateInStartUpModeAndEnds)
{
    int opened = 0;
    int modeSeen = -1;
    WindowFactoryRegistry::instance().add(QStringLiteral("TFrm_PC_UpdateVer"),
                                          [&](QWidget *owner, const QVariantMap &) {
                                              ++opened;
                                              modeSeen = session().UpdateDlgMode;
                                              auto *d = new QDialog(owner);
                                              // Closes the dialog as soon as its event loop runs;
                                              // without it the start would wait for a user.
                                              QTimer::singleShot(0, d, &QDialog::reject);
                                              return d;
                                          });
    session().SrvBuild = session().ClientBuild + 1;
    EXPECT_EQ(StartAfterLink(), nullptr);
    EXPECT_EQ(opened, 1);
    // The mode is read inside the factory, which shows that it was set before the window was
    // created.
    EXPECT_EQ(modeSeen, 2);
    EXPECT_TRUE(boxes.texts().isEmpty());
    EXPECT_EQ(Frm_Main, nullptr);
}

TEST_F(StartupBranches, ALoginCancelledAtStartEndsWithoutAMainWindow)
{
    session().SrvBuild = session().ClientBuild;
    // Queued in advance because the click on "BtnCancel" asks at once whether to leave the system.
    boxes.answerNext(MessageSink::Answer::Yes);
    bool wasOwnWindow = false;
    whenShown<TFrm_Clt_LoginUser>([&](TFrm_Clt_LoginUser *login) {
        // At the start there is no main window yet, so the dialog must stand without a parent.
        wasOwnWindow = login->parentWidget() == nullptr;
        login->findChild<QPushButton *>(QStringLiteral("BtnCancel"))->click();
    });
    EXPECT_EQ(StartAfterLink(), nullptr);
    EXPECT_TRUE(wasOwnWindow);
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("是否确定退出系统？")});
    EXPECT_FALSE(session().LoggedIn);
    EXPECT_EQ(Frm_Main, nullptr);
    EXPECT_TRUE(session().LoginClt.endsWith(QStringLiteral(":%1").arg(server.port())))
        << session().LoginClt.toStdString();
    EXPECT_TRUE(session().LoginMachine.startsWith(QStringLiteral("PC@")));
    EXPECT_TRUE(server.journal().forEndpoint(QStringLiteral("XT_LoginUser")).isEmpty());
}

// "修改服务器配置" at start: the login dialog steps aside for the connection dialog in its
// mode 2 and comes back; a cancelled change keeps the connection in force.
TEST_F(StartupBranches, ChangingTheServerFromTheLoginAndCancellingKeepsTheConnection)
{
    TFrm_Clt_LoginUser login;
    login.setMode(1);
    login.show();
    QCoreApplication::processEvents();
    auto *change = login.findChild<QPushButton *>(QStringLiteral("BtnSrvCfg"));
    ASSERT_NE(change, nullptr);
    ASSERT_TRUE(change->isVisible());
    int modeSeen = -1;
    bool loginHidden = false;
    whenShown<TFrm_Clt_ConCfg>([&](TFrm_Clt_ConCfg *d) {
        modeSeen = d->mode();
        loginHidden = !login.isVisible();
        // While the connection dialog is open the session counts as not connected; cancelling must
        // set Connected again.
        EXPECT_FALSE(session().Connected);
        EXPECT_TRUE(session().ConCfgOwnWindow);
        d->findChild<QPushButton *>(QStringLiteral("BtnCancel"))->click();
    });
    // The click returns only once the connection dialog has closed, so the values noted in the
    // handler can be checked directly afterwards.
    change->click();
    EXPECT_EQ(modeSeen, 2);
    EXPECT_TRUE(loginHidden);
    EXPECT_TRUE(login.isVisible());
    EXPECT_TRUE(session().Connected);
    EXPECT_EQ(session().SrvBaseUrl, server.baseUrl());
    // The old connection is taken up again as it was, without a new link request to the server.
    EXPECT_TRUE(server.journal().forEndpoint(QStringLiteral("AA_LinkSrv")).isEmpty());
}

// The outside address comes from the lookup site; a slow site holds up the login that sends
// it, never the login dialog's coming up.
TEST_F(StartupBranches, TheLoginDialogComesUpWhileTheAddressLookupIsStillRunning)
{
    Session &s = session();
    s.SrvBuild = s.ClientBuild;
    // Emptied so that texts left from earlier cannot be taken for the result of this lookup.
    s.LoginClt.clear();
    s.LoginMachine.clear();
    server.setStall(3, 3000);
    boxes.answerNext(MessageSink::Answer::Yes);
    bool shownBeforeTheAddress = false;
    whenShown<TFrm_Clt_LoginUser>([&](TFrm_Clt_LoginUser *login) {
        // Both texts still being empty here proves that the dialog did not wait for the address.
        shownBeforeTheAddress = session().LoginClt.isEmpty() && session().LoginMachine.isEmpty();
        login->findChild<QPushButton *>(QStringLiteral("BtnCancel"))->click();
    });
    EXPECT_EQ(StartAfterLink(), nullptr);
    EXPECT_TRUE(shownBeforeTheAddress);
    // Once the dialog is done, the texts are there all the same.
    EXPECT_TRUE(s.LoginClt.endsWith(QStringLiteral(":%1").arg(server.port()))) << s.LoginClt.toStdString();
    EXPECT_TRUE(s.LoginMachine.startsWith(QStringLiteral("PC@")));
}

} // namespace
