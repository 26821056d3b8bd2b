#include "core/runtime/Clock.h"
#include "core/runtime/WorkerRegistry.h"
#include "core/session/Session.h"
#include "server/store/DemoData.h"
#include "shell/NavigatorModule.h"
#include "shell/TFrm_XT_Welcome.h"
#include "shell/TFrm_XT_WelcomeHtml.h"
#include "tests/shell/navigator/LoadedModules.h"
#include "tests/support/ErrorLogLines.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/TestServer.h"

#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

// An installation without the navigation module, or with a damaged one: the page says so
// where its view would be, and everything else of it goes on. A program of its own, so that
// no other case has loaded the module before.
namespace {

class NavigatorModuleMissing : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
        ASSERT_TRUE(appDir.isValid());
        ASSERT_TRUE(modules.isValid());
        Session &s = session();
        s.AppDir = appDir.path();
        s.SrvBaseUrl = server.baseUrl();
        s.AccountID = DemoData::kAccountSetId;
        s.OpID = DemoData::kAdminId;
        NavigatorModule::setFolders({modules.path()});
    }
    void TearDown() override { NavigatorModule::setFolders({}); }

    // The page made with the modules folder as it is, once its load has written the page.
    void expectThePageSays(const QString &start, const QString &also)
    {
        TFrm_XT_Welcome page;
        QSignalSpy written(&page, &TFrm_XT_Welcome::pageWritten);
        page.resize(1024, 768);
        page.show();
        EXPECT_EQ(page.CppWebBrowser1(), nullptr);
        ASSERT_NE(page.missingModuleText(), nullptr);
        const QString text = page.missingModuleText()->text();
        EXPECT_TRUE(text.startsWith(start)) << text.toStdString();
        EXPECT_TRUE(text.contains(also)) << text.toStdString();
        EXPECT_TRUE(text.endsWith(QStringLiteral("请重新安装本系统。"))) << text.toStdString();
        EXPECT_TRUE(page.missingModuleText()->isVisible());
        // The notices and figures are still read and the page written.
        ASSERT_TRUE(QTest::qWaitFor([&] { return written.count() > 0; }, 20000));
        EXPECT_TRUE(QFile::exists(NavigatorHtml::pagePath(appDir.path())));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !WorkerRegistry::instance().isBusy(&page); }, 20000));
        EXPECT_TRUE(errorLogHolds(text));
        EXPECT_FALSE(IsLoaded("libQt6WebEngineCore"));
        EXPECT_EQ(messages.count(), 0) << "no box at every start";
    }
    static bool errorLogHolds(const QString &text)
    {
        const QStringList lines = ErrorLogLines(Clock::now().date());
        return std::any_of(lines.begin(), lines.end(),
                           [&](const QString &line) { return line.endsWith(text); });
    }

    TestServer server;
    QTemporaryDir appDir;
    QTemporaryDir modules;
    MessageRecorder messages;
};

TEST_F(NavigatorModuleMissing, AMissingModuleIsNamedWhereTheViewWouldBe)
{
    expectThePageSays(QStringLiteral("导航窗口无法显示：找不到组件 delivery-navigator.so"), modules.path());
}

TEST_F(NavigatorModuleMissing, ADamagedModuleIsNamedWithTheReason)
{
    QFile damaged(modules.filePath(NavigatorModule::fileName()));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write(QByteArray("\x7f"
                             "ELF",
                             4) +
                  QByteArray(4096, 'x'));
    damaged.close();
    expectThePageSays(QStringLiteral("导航窗口无法显示：组件 ") + damaged.fileName() +
                          QStringLiteral(" 未能加载（"),
                      QStringLiteral("）"));
}

} // namespace
