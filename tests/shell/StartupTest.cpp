/*
 * Checks what the client does as it starts: the test for its local files, the single-instance
 * lock, the fixed formats, the settings from config.ini and Qt's own translations. Some tests call
 * the start functions directly in the test process; others launch the real client program as a
 * child and watch it from outside. Both sides share two temporary folders, one for the program
 * files and one for the lock, so a lock taken by the child is the one the test process meets. The
 * functions work on the global session, which the fixture therefore sets up again before each
 * test.
 */
#include "core/protocol/UpdateCheck.h"
#include "core/session/Session.h"
#include "platform/sys/SingleInstance.h"
#include "shell/ClientConfigIni.h"
#include "shell/ClientMain.h"
#include "tests/support/MessageRecorder.h"

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTime>
#include <QTranslator>

#include <gtest/gtest.h>

namespace {

// The child processes are members and not locals, so TearDown can still end them when a failed
// ASSERT has left the test body early.
class Startup : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(runtime.isValid());
        InitSessionDefaults();
        InitClientGlobals();
        // AppDir is set after both init calls, so the temporary folder is the value that stands,
        // whatever they put there.
        session().AppDir = dir.path();
        // This has to be the folder that start() passes to the child as XDG_RUNTIME_DIR, or the
        // two processes would look for the lock in different places.
        SingleInstance::setFolder(runtime.path());
    }
    void TearDown() override
    {
        // A test may end with the lock held by this process, so it is released while the folder is
        // still the test's own.
        SingleInstance::release();
        SingleInstance::setFolder(QString());
        // A client from startHolder() waits for an answer nobody gives and would outlive the test,
        // so whatever still runs is killed and waited for.
        for (QProcess *p : {&first, &second}) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(10000);
            }
        }
    }
    // Creates the file or replaces its content; without content it is left empty. A failed ASSERT
    // leaves just this helper: the test is marked as failed, but the caller goes on.
    void touch(const char *name, const QByteArray &content = {})
    {
        QFile f(dir.path() + QLatin1Char('/') + QLatin1String(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    // The client program on this program folder, offscreen, with the test's runtime folder.
    void start(QProcess &p)
    {
        // The child keeps the whole system environment, library paths included, and gets two
        // variables replaced.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(DELIVERY_CLIENT_EXE), {QStringLiteral("--appdir"), dir.path()});
        ASSERT_TRUE(p.waitForStarted(10000));
    }
    // The first client holds the lock while its message about the missing connection
    // database waits for an answer that never comes.
    void startHolder()
    {
        start(first);
        // The lock counts once it names its process: a file still empty is being written.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return QFileInfo(SingleInstance::lockFile(ApplicationTitle())).size() > 0; }, 20000));
    }

    // Members are destroyed in reverse order, so both processes are gone before their folders are
    // removed.
    QTemporaryDir dir;
    QTemporaryDir runtime;
    QProcess first;
    QProcess second;
    // Collects the messages raised in the test process; those of a child client do not arrive
    // here.
    MessageRecorder boxes;
};

// The files are checked in the order connection, grid, print, and the check stops at the first one
// missing: an empty folder lacks all three but gives one message. With the print file there and
// the grid file absent, the grid message still comes.
TEST_F(Startup, TheFirstMissingLocalFileIsReported)
{
    const struct
    {
        std::vector<const char *> present;
        QStringList messages;
        bool ok;
    } cases[] = {
        {{}, {QStringLiteral("客户端连接配置文件丢失！")}, false},
        {{"cltconcfg.mdb"}, {QStringLiteral("客户端表格配置文件丢失！")}, false},
        {{"cltconcfg.mdb", "cltgridcfg.mdb"}, {QStringLiteral("客户端打印配置文件丢失！")}, false},
        {{"cltconcfg.mdb", "cltprintcfg.mdb"}, {QStringLiteral("客户端表格配置文件丢失！")}, false},
        {{"cltconcfg.mdb", "cltgridcfg.mdb", "cltprintcfg.mdb"}, {}, true},
    };
    for (const auto &c : cases) {
        // A folder per case keeps the files of one case from satisfying the next.
        QTemporaryDir folder;
        session().AppDir = folder.path();
        for (const char *name : c.present) {
            QFile f(folder.path() + QLatin1Char('/') + QLatin1String(name));
            // Opening for writing creates the file and leaves it empty; the last case shows that
            // presence is enough for this check.
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        boxes.clear();
        EXPECT_EQ(CheckLocalConfigFiles(), c.ok);
        EXPECT_EQ(boxes.texts(), c.messages);
    }
}

// All three files are present, so the failure comes from the content: 4096 times the letter x is
// no database.
TEST_F(Startup, ACorruptDatabaseFailsTheStart)
{
    touch("cltconcfg.mdb");
    touch("cltgridcfg.mdb");
    touch("cltprintcfg.mdb", QByteArray(4096, 'x'));
    EXPECT_FALSE(CreateStartupDataModule());
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_TRUE(boxes.last().text.startsWith(QStringLiteral("系统启动失败！详细信息：")))
        << boxes.last().text.toStdString();
    // The message has to be longer than its fixed beginning, which means that some detail follows
    // the colon.
    EXPECT_GT(boxes.last().text.size(), QStringLiteral("系统启动失败！详细信息：").size());
}

TEST_F(Startup, ASecondStartEndsAtOnceWithoutAWindow)
{
    startHolder();
    // The same refusal is tested twice, here by a direct call and below with a whole second
    // program.
    EXPECT_FALSE(CheckSingleInstance());

    start(second);
    ASSERT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    // Being refused is a normal end with code 0 and no output, not an error.
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(second.readAllStandardOutput().isEmpty());
    EXPECT_EQ(first.state(), QProcess::Running);
}

// Qt WebEngine, which only the main window's navigation page needs, is no library the program
// loads at start.
TEST_F(Startup, TheClientStartsWithoutQtWebEngine)
{
    startHolder();
    // Linux lists the files mapped into a process here. The holder has already written its lock,
    // so the libraries loaded at program start are in the list.
    QFile maps(QStringLiteral("/proc/%1/maps").arg(first.processId()));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    const QByteArray mapped = maps.readAll();
    // Finding the Widgets library proves that the list was really read; without that, the two
    // absences below would prove nothing.
    ASSERT_TRUE(mapped.contains("libQt6Widgets"));
    EXPECT_FALSE(mapped.contains("libQt6WebEngineCore"));
    EXPECT_FALSE(mapped.contains("libQt6Quick"));
}

// The setting is used up by the start it lets through: the check writes 0 back, and the next one
// is refused while the first client still runs. The value is no counter, as 5 allows one more
// start just like 1.
TEST_F(Startup, MoreSoftLetsExactlyOneMoreStartThrough)
{
    startHolder();
    for (const char *value : {"1", "5"}) {
        ClientConfigIni::writeText(QStringLiteral("MoreSoft"), QLatin1String(value));
        EXPECT_TRUE(CheckSingleInstance()) << value;
        EXPECT_EQ(ClientConfigIni::readText(QStringLiteral("MoreSoft")), QStringLiteral("0"));
        EXPECT_FALSE(CheckSingleInstance()) << "the next start is refused again";
    }
}

TEST_F(Startup, ALockLeftByAnEndedClientIsTakenOver)
{
    startHolder();
    // A killed client gets no chance to remove its lock file.
    first.kill();
    // The wait also collects the ended child, which would otherwise remain as a zombie whose
    // process id still exists.
    ASSERT_TRUE(first.waitForFinished(10000));
    EXPECT_TRUE(CheckSingleInstance());
}

TEST_F(Startup, DatesAndTimesHaveFixedFormats)
{
    // German would write the number below as 1.234,5, so the expected texts show that
    // InitClientGlobals() overrides the default locale.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    InitClientGlobals();
    const Session &s = session();
    EXPECT_EQ(QDate(2023, 8, 7).toString(s.ShortDateFormat), QStringLiteral("2023-08-07"));
    EXPECT_EQ(QTime(9, 5, 0).toString(s.LongTimeFormat), QStringLiteral("09:05:00"));
    EXPECT_EQ(QLocale().toString(1234.5, 'f', 1), QStringLiteral("1234.5"));
    // One run's definitions: a braced GUID, then the pool name and the version.
    EXPECT_EQ(s.ConDefConCfg.size(), 38 + int(QStringLiteral("_Pool_Clt_ConCfg_9.2").size()));
    EXPECT_TRUE(s.ConDefConCfg.endsWith(QStringLiteral("_Pool_Clt_ConCfg_9.2")));
    // A GUID of 32 digits and 4 hyphens makes 38 characters with its braces; both definitions
    // carry the same one.
    EXPECT_EQ(s.ConDefGridCfg.left(38), s.ConDefConCfg.left(38));
    EXPECT_TRUE(s.ConDefPrintCfg.endsWith(QStringLiteral("_Pool_Clt_PrintCfg_9.2")));
    EXPECT_EQ(ApplicationTitle(), s.ProductTitle + QStringLiteral("9.2"));
}

// The installation's own settings in config.ini over the built-in defaults.
TEST_F(Startup, TheUpdateKeyAndTheTimeServerComeFromConfigIniOverTheDefaults)
{
    // A reference, so the checks below see what ReadInstallationSettings() changes in the session.
    const Session &s = session();
    EXPECT_EQ(s.UpdatePublicKey, BuiltInUpdatePublicKey());
    EXPECT_FALSE(s.UpdatePublicKey.isEmpty()) << "every build has a key";
    EXPECT_EQ(s.TimeServerHost, QStringLiteral("ntp.aliyun.com"));
    EXPECT_EQ(s.TimeServerPort, 123);
    ReadInstallationSettings(); // no config.ini: the defaults stay
    EXPECT_EQ(s.UpdatePublicKey, BuiltInUpdatePublicKey());
    EXPECT_EQ(s.TimeServerHost, QStringLiteral("ntp.aliyun.com"));

    // The blanks around the key are dropped, and the server text is split at its colon into host
    // and port.
    touch("config.ini",
          "[Other]\nMoreSoft=0\n[Update]\nPublicKey=  c29tZSBrZXk=  \n[Time]\nServer=127.0.0.1:6092\n");
    ReadInstallationSettings();
    EXPECT_EQ(s.UpdatePublicKey, QStringLiteral("c29tZSBrZXk="));
    EXPECT_EQ(s.TimeServerHost, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(s.TimeServerPort, 6092);
}

TEST_F(Startup, ATimeServerIsAHostWithAnOptionalPort)
{
    // Without a port 123 is used, and outer blanks are trimmed. Ports 0 and 70000 lie outside 1 to
    // 65535; an empty host or a blank inside it is refused too.
    const struct
    {
        const char *text;
        bool ok;
        const char *host;
        int port;
    } cases[] = {
        {"time.example.com", true, "time.example.com", 123},
        {" 10.0.0.5:1234 ", true, "10.0.0.5", 1234},
        {"host:0", false, "", 0},
        {"host:70000", false, "", 0},
        {"host:x", false, "", 0},
        {"", false, "", 0},
        {":123", false, "", 0},
        {"two words", false, "", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        // Marker values that no accepted case yields: a refused text has to leave both host and
        // port as they were.
        session().TimeServerHost = QStringLiteral("before");
        session().TimeServerPort = 9;
        EXPECT_EQ(SetTimeServer(QLatin1String(c.text)), c.ok);
        EXPECT_EQ(session().TimeServerHost, c.ok ? QLatin1String(c.host) : QLatin1String("before"));
        EXPECT_EQ(session().TimeServerPort, c.ok ? c.port : 9);
    }
}

// Qt's own Chinese texts for the standard dialogs, from the Qt installation.
TEST_F(Startup, QtsOwnChineseTextsAreLoaded)
{
    // Made without a parent, so the test has to delete the translator itself.
    QTranslator *qt = InstallQtTranslations(nullptr);
    ASSERT_NE(qt, nullptr) << "qt6-translations-l10n is not installed";
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("取消"));
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Save As"), QStringLiteral("另存为"));
    QCoreApplication::removeTranslator(qt);
    delete qt;
    // The English source text is back, so the Chinese came from this translator and does not reach
    // later tests.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
}

// The result is the sign of the comparison and not the difference: 2023090101 against 2023080701
// gives 1, not 9400.
TEST_F(Startup, TheBuildComparisonHasThreeOutcomes)
{
    EXPECT_EQ(CompareBuilds(2023080701, 2023080701), 0);
    EXPECT_EQ(CompareBuilds(2023090101, 2023080701), 1);
    EXPECT_EQ(CompareBuilds(2023010101, 2023080701), -1);
}

} // namespace
