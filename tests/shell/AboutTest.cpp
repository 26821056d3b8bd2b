/*
 * Checks the version line of the About window twice: as a plain function of four numbers, then as
 * the dialog shows it from the session. The dialog comes from the factory registry, so the fixture
 * registers the settings windows before each test. The two database versions live in the shared
 * session, and the fixture puts them back afterwards.
 */
#include "core/session/Session.h"
#include "core/runtime/WindowFactoryRegistry.h"
#include "shell/SettingsWindowFactories.h"
#include "shell/TFrm_About.h"

#include <QLabel>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class About : public ::testing::Test
{
protected:
    void SetUp() override
    {
        saved = {session().SrvActDbVer, session().SrvSysDbVer};
        RegisterSettingsWindows(WindowFactoryRegistry::instance());
    }
    void TearDown() override
    {
        session().SrvActDbVer = saved.first;
        session().SrvSysDbVer = saved.second;
    }
    QPair<int, int> saved;
};

TEST_F(About, VersionLineOfTheClientAndTheServerDatabases)
{
    // The version keeps one decimal, so 10.0 gives "V10.0" and not "V10", and a database version
    // of 0 is still written, as "S0".
    const struct
    {
        double version;
        int build;
        int act;
        int sys;
        const char *line;
    } cases[] = {
        {9.2, 2023080701, 7, 12, "V9.2(Build2023080701)[A7-S12]"},
        {9.2, 2023080701, 7, 0, "V9.2(Build2023080701)[A7-S0]"},
        {10.0, 2024010101, 8, 13, "V10.0(Build2024010101)[A8-S13]"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TFrm_About::VersionLine(c.version, c.build, c.act, c.sys), QLatin1String(c.line));
}

TEST_F(About, WindowShowsTheNoticeAndTheSessionVersions)
{
    session().SrvActDbVer = 7;
    session().SrvSysDbVer = 12;
    session().FooterNotice = QStringLiteral("本软件受著作权法保护。");
    for (int i = 0; i < 2; ++i) { // a new window each time, the same line
        QPointer<QDialog> w = WindowFactoryRegistry::instance().create(SettingsWindowNames::About, nullptr);
        ASSERT_TRUE(w);
        w->show();
        EXPECT_EQ(w->windowTitle(), QStringLiteral("关于我们"));
        EXPECT_EQ(w->size(), QSize(546, 358));
        auto *ver = w->findChild<QLabel *>(QStringLiteral("LB_Ver"));
        ASSERT_NE(ver, nullptr);
        EXPECT_EQ(ver->text(), QStringLiteral("V9.2(Build2023080701)[A7-S12]"));
        EXPECT_EQ(w->findChild<QLabel *>(QStringLiteral("Label5"))->text(), QStringLiteral("版本："));
        EXPECT_EQ(w->findChild<QLabel *>(QStringLiteral("LB_Notice"))->text(),
                  QStringLiteral("本软件受著作权法保护。"));
        EXPECT_FALSE(w->findChild<QLabel *>(QStringLiteral("Image1"))->pixmap().isNull());
        // Escape only hides the dialog: it still exists for the check below, and the test deletes
        // it before the next round creates another.
        QTest::keyClick(w, Qt::Key_Escape);
        EXPECT_FALSE(w->isVisible());
        delete w.data();
    }
}

} // namespace
