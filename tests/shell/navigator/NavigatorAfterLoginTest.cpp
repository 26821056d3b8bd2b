/*
 * Drives the start from the login dialog to the navigation page and checks when the Qt WebEngine
 * library gets mapped into the process. The fixture links to the test server and registers the
 * welcome window with the factory; the test prepares its login actions, lets StartAfterLink run,
 * then waits for the page and for its view to load. IsLoaded is asked before the start, at login
 * and once the view exists.
 */
#include "core/runtime/WindowFactoryRegistry.h"
#include "core/runtime/WorkerRegistry.h"
#include "server/store/DemoData.h"
#include "shell/LoginPickBox.h"
#include "shell/TFrm_Clt_LoginUser.h"
#include "shell/TFrm_Main.h"
#include "shell/TFrm_WaitLoading1.h"
#include "shell/TFrm_XT_Welcome.h"
#include "tests/shell/ClientDialogFixture.h"
#include "tests/shell/navigator/LoadedModules.h"

#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSignalSpy>

// The start after the link test, through the real login dialog, to the main window and its
// navigation page: Qt WebEngine comes with the page, not before it.
namespace {

class NavigatorAfterLogin : public ClientDialogFixture
{
protected:
    void SetUp() override
    {
        ClientDialogFixture::SetUp();
        useLinkedServer();
        session().SrvBuild = session().ClientBuild;
        WindowFactoryRegistry::instance().addChild(
            QStringLiteral("TFrm_XT_Welcome"),
            [](QWidget *owner, const QVariantMap &) { return new TFrm_XT_Welcome(owner); });
        TFrm_Main::SetTerminator([](int) {});
    }
    void TearDown() override
    {
        // Workers may still refer to the windows deleted next, so they get up to 20 seconds to end
        // first.
        WorkerRegistry::instance().waitForAll(20000);
        delete Frm_WaitLoading1;
        Frm_WaitLoading1 = nullptr;
        delete main;
        TFrm_Main::SetTerminator({});
        WindowFactoryRegistry::instance().removeChild(QStringLiteral("TFrm_XT_Welcome"));
        ClientDialogFixture::TearDown();
    }

    TFrm_Main *main = nullptr;
};

TEST_F(NavigatorAfterLogin, TheMainWindowOpensOnThePageAndOnlyThenLoadsQtWebEngine)
{
    // A library mapped by an earlier case in the same process could still be there, so this is
    // checked before anything else.
    ASSERT_FALSE(IsLoaded("libQt6WebEngineCore")) << "loaded before the main window";
    // Starts as true so that the check after the start also fails if the login handler was not
    // run.
    bool webEngineAtLogin = true;
    // The demo administrator logs in, as a user would.
    const QString admin = server.settings().adminName;
    // Has to be in place before StartAfterLink, since the dialog is handled while that call is
    // running.
    whenShown<TFrm_Clt_LoginUser>([admin, &webEngineAtLogin](TFrm_Clt_LoginUser *login) {
        webEngineAtLogin = IsLoaded("libQt6WebEngineCore");
        login->Box_LoginAct()->setPick(DemoData::kAccountSetId, QStringLiteral("演示账套"));
        login->Box_LoginUser()->setPick(DemoData::kAdminId, admin);
        login->MaskEdit1()->setText(QStringLiteral("admin123"));
        login->findChild<QPushButton *>(QStringLiteral("BtnLogin"))->click();
    });
    main = StartAfterLink();
    ASSERT_NE(main, nullptr) << boxes.texts().join(u'\n').toStdString();
    EXPECT_FALSE(webEngineAtLogin);

    // The main window's first load opens the page.
    TFrm_XT_Welcome *page = nullptr;
    ASSERT_TRUE(waitFor([&] { return (page = main->findChild<TFrm_XT_Welcome *>()) != nullptr; }));
    QWidget *view = page->CppWebBrowser1();
    ASSERT_NE(view, nullptr) << (page->missingModuleText() ? page->missingModuleText()->text().toStdString()
                                                           : "");
    // The view is held as a plain QWidget, so its class, signal and url are reached by name,
    // without the WebEngine headers.
    EXPECT_TRUE(view->inherits("QWebEngineView"));
    EXPECT_TRUE(IsLoaded("libQt6WebEngineCore"));
    // The page is filled, written and shown in the view.
    QSignalSpy loaded(view, SIGNAL(loadFinished(bool)));
    ASSERT_TRUE(waitFor([&] { return loaded.count() > 0; }));
    EXPECT_TRUE(loaded.first().first().toBool());
    EXPECT_EQ(view->property("url").toUrl().fileName(), QStringLiteral("index.html"));
    EXPECT_TRUE(page->pageText().contains(QStringLiteral("ShowForm_SHKD")));
}

} // namespace
