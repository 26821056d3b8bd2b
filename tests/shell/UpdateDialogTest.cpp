/*
 * Drives the update dialog through checks, downloads, cancels and program starts, and judges the
 * outcome by what the operator sees, which files remain and whether the program left its marker. A
 * test points the shared session at a site, creates the dialog, attaches a signal spy and then
 * shows it, because showing begins the check. With UpdateDlgMode 1 the download waits for the
 * button; with 2 it runs and starts the program without a click. In mode 1 a verified program is
 * only put aside, and starts once PendingUpdate::startIfVerified is called.
 */
#include "core/session/Session.h"
#include "core/session/SiteLookups.h"
#include "core/protocol/UpdateCheck.h"
#include "core/runtime/WorkerRegistry.h"
#include "platform/net/Base64.h"
#include "shell/ClientMain.h"
#include "shell/PendingUpdate.h"
#include "shell/TFrm_PC_UpdateVer.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/TestServer.h"

#include <QCloseEvent>
#include <QDeadlineTimer>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sodium.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <thread>

// The update dialog against an update site: the reference server's, or a small site of
// the test's own that serves chosen bytes and can hold a download half way.
namespace {

// One GET per connection. A held path sends its headers and the first half of its body,
// then waits for the client to go away.
class TinySite
{
public:
    // The port stays zero in the address, so the system picks a free one and getsockname reads it
    // back. The thread starts last, when the socket already listens.
    TinySite()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&a), &len);
        m_port = ntohs(a.sin_port);
        ::listen(m_fd, 8);
        m_thread = std::thread([this] { run(); });
    }
    // The flag is set first, then the shutdown wakes the accept that the thread blocks in, and the
    // join waits for run() to return. A held connection leaves its recv when the client closes, so
    // the dialog has to be gone before the site; declaring the site first gives that order.
    ~TinySite()
    {
        m_stop = true;
        ::shutdown(m_fd, SHUT_RDWR);
        ::close(m_fd);
        m_thread.join();
    }
    // The map has no lock and the thread reads it on each request, so every path must be entered
    // before the dialog is shown. A second call for the same path replaces the body.
    void serve(const std::string &path, const QByteArray &body, bool hold = false)
    {
        m_files[path] = {body, hold};
    }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }
    std::atomic<bool> held{false};

private:
    void run()
    {
        while (!m_stop) {
            // Connections are served one after another, so while one is held no other request gets
            // an answer.
            const int c = ::accept(m_fd, nullptr, nullptr);
            if (c < 0)
                return;
            char buf[4096];
            const ssize_t n = ::recv(c, buf, sizeof buf, 0);
            std::string request(buf, n > 0 ? size_t(n) : 0);
            // For "GET /a HTTP/1.1" start is 4 and the path runs to the next space, giving "/a".
            // If nothing was received, find returns npos, the addition wraps to 0 and the path is
            // empty, which ends in the 404 branch.
            const size_t start = request.find(' ') + 1;
            const std::string path = request.substr(start, request.find(' ', start) - start);
            const auto it = m_files.find(path);
            if (it == m_files.end()) {
                const std::string r =
                    "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\nConnection: close\r\n\r\nnot found";
                ::send(c, r.data(), r.size(), MSG_NOSIGNAL);
            } else {
                const QByteArray &body = it->second.first;
                // The header gives the full length even when only half is sent, so the client
                // knows the final size during a held download and cannot take the half for a
                // complete file.
                const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                                         "\r\nConnection: close\r\n\r\n";
                ::send(c, head.data(), head.size(), MSG_NOSIGNAL);
                const qsizetype part = it->second.second ? body.size() / 2 : body.size();
                ::send(c, body.constData(), size_t(part), MSG_NOSIGNAL);
                if (it->second.second) {
                    held = true;
                    while (!m_stop && ::recv(c, buf, sizeof buf, 0) > 0) {
                    }
                }
            }
            ::close(c);
        }
    }

    int m_fd = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_stop{false};
    std::map<std::string, std::pair<QByteArray, bool>> m_files;
    std::thread m_thread;
};

// A shell script that writes marker.txt into its own directory. The marker proves that the program
// was executed, and it lands in the test's directory because UpgraderPath points there.
QByteArray testProgram()
{
    return QByteArrayLiteral("#!/bin/sh\necho started > \"$(dirname \"$0\")/marker.txt\"\n");
}

// A fresh pair for each object, so a signature made with one fails under another. Both halves are
// raw bytes and are Base64 encoded where the session or the server's key file takes them.
struct KeyPair
{
    QByteArray publicKey{crypto_sign_PUBLICKEYBYTES, '\0'};
    QByteArray secretKey{crypto_sign_SECRETKEYBYTES, '\0'};
    KeyPair()
    {
        // sodium_init returns 1 when the library is already set up, so only a negative value is a
        // failure.
        if (sodium_init() < 0)
            ADD_FAILURE() << "libsodium";
        crypto_sign_keypair(reinterpret_cast<unsigned char *>(publicKey.data()),
                            reinterpret_cast<unsigned char *>(secretKey.data()));
    }
    QByteArray sign(const QByteArray &bytes) const
    {
        QByteArray sig(crypto_sign_BYTES, '\0');
        crypto_sign_detached(reinterpret_cast<unsigned char *>(sig.data()), nullptr,
                             reinterpret_cast<const unsigned char *>(bytes.constData()),
                             quint64(bytes.size()),
                             reinterpret_cast<const unsigned char *>(secretKey.constData()));
        return sig;
    }
};

class FakeMainWindow : public QWidget
{
public:
    int closes = 0;

protected:
    void closeEvent(QCloseEvent *event) override
    {
        ++closes;
        event->accept();
    }
};

class UpdateDialog : public ::testing::Test
{
protected:
    // The session is shared by the whole process, so fields left by an earlier test are
    // overwritten here. SkipUpgrader begins as true, the value a cancelled dialog must leave
    // behind, and the public key matches the secret key that the sites sign with.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        Session &s = session();
        s.AppDir = dir.path();
        s.UpgraderPath = dir.filePath(QStringLiteral("ZqvUpgrader.exe"));
        s.UpdatePublicKey = QString::fromLatin1(Base64::encode(keys.publicKey));
        s.SkipUpgrader = true;
        s.UpdateTitle.clear();
        s.UpdateContent.clear();
        SetHttpGetTimeouts(2000, 5000);
    }
    void TearDown() override
    {
        ResetHttpGetTimeouts();
        session().SkipUpgrader = true;
        session().UpdateDlgMode = 0;
    }

    // The reference server's site with a descriptor of that version and the signed program.
    std::unique_ptr<TestServer> referenceSite(qint64 version)
    {
        // The caller must keep the returned pointer, since it owns the site that the session's
        // addresses now name. Version 18 counts as up to date for this client and 19 as newer.
        ServerSettings settings = TestServer::defaultSettings();
        settings.updateVersion = version;
        settings.updateTitle = QStringLiteral("2023090101");
        settings.updateContent =
            QStringLiteral("V9.3正式版发布！\n增加：\n1、对账单\n增加：\n2、访问 www.example.com");
        const QString program = dir.filePath(QStringLiteral("site-program.sh"));
        const QString key = dir.filePath(QStringLiteral("site-key.txt"));
        writeFile(program, testProgram());
        writeFile(key, Base64::encode(keys.secretKey));
        settings.updateProgramFile = program;
        settings.updateKeyFile = key;
        auto server = std::make_unique<TestServer>(settings);
        usePort(QStringLiteral("http://127.0.0.1:%1").arg(server->port()));
        return server;
    }
    static void usePort(const QString &base)
    {
        Session &s = session();
        s.SiteBaseUrl = base;
        s.UpdateIniUrl = SiteUpdateIniUrl(base, s.ClientVersion);
        s.UpdateExeUrl = SiteUpdateExeUrl(base, s.ClientVersion);
    }
    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // For conditions that have no signal to wait on. Events are processed between the tries, so
    // queued calls and network replies advance, and the last done() still counts a condition that
    // came true just as the time ran out.
    static bool waitFor(const std::function<bool()> &done, int ms = 20000)
    {
        QDeadlineTimer deadline(ms);
        while (!done() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return done();
    }
    QString marker() const { return dir.filePath(QStringLiteral("marker.txt")); }

    QTemporaryDir dir;
    KeyPair keys;
    MessageRecorder messages;
};

TEST_F(UpdateDialog, UpToDateLeavesOnlyCancel)
{
    auto site = referenceSite(18);
    session().UpdateDlgMode = 1;
    TFrm_PC_UpdateVer d;
    // The spy must be attached before show(), and wait() counts only a signal that arrives during
    // the wait, so the check has to finish later, from the event loop.
    QSignalSpy checked(&d, &TFrm_PC_UpdateVer::checkFinished);
    d.show();
    ASSERT_TRUE(checked.wait(20000));
    EXPECT_EQ(d.CheckResult(), 1);
    EXPECT_EQ(d.LB_Msg()->text(), QStringLiteral("    当前已经是最新版本！"));
    EXPECT_FALSE(d.BitBtn1()->isEnabled());
    EXPECT_EQ(d.BitBtn1()->text(), QStringLiteral("立即升级(&U)"));
    // The descriptor's title stands twice: as the newest build and before the content.
    EXPECT_EQ(d.LB_NewVer()->text(), QStringLiteral("最新版本：V9.2(Build2023090101)"));
    EXPECT_EQ(d.LB_OldVer()->text(), QStringLiteral("当前版本：V9.2(Build2023080701)"));
    EXPECT_EQ(d.LB_Title()->text(), QStringLiteral("2023090101升级内容："));
    // Of the two "增加：" lines only the first is bold; the release line's first 6 characters.
    QTextDocument *doc = d.LB_Content()->document();
    auto boldAt = [doc](int position) {
        // charFormat() describes the character before the cursor, so the cursor goes one past the
        // wanted index.
        QTextCursor c(doc);
        c.setPosition(position + 1);
        return c.charFormat().fontWeight() == QFont::Bold;
    };
    const QString text = doc->toPlainText();
    // In the served content the release line fills 0 to 9 and its line break is 10, so the first
    // heading begins at 11 and the second at 21. Searching from first + 1 keeps the second search
    // from finding the first heading again.
    const int first = int(text.indexOf(QStringLiteral("增加：")));
    const int second = int(text.indexOf(QStringLiteral("增加："), first + 1));
    EXPECT_TRUE(boldAt(first));
    EXPECT_TRUE(boldAt(first + 2));
    EXPECT_FALSE(boldAt(second));
    // Index 5 is "式", the last of the six bold characters "V9.3正式", and index 6 is "版".
    EXPECT_TRUE(boldAt(5));
    EXPECT_FALSE(boldAt(6));
    d.BitBtn2()->click();
    EXPECT_FALSE(d.isVisible());
    EXPECT_TRUE(session().SkipUpgrader);
}

TEST_F(UpdateDialog, UnreachableSiteOffersToCheckAgain)
{
    TinySite site; // serves nothing: every file is missing
    usePort(site.base());
    session().UpdateDlgMode = 1;
    TFrm_PC_UpdateVer d;
    QSignalSpy checked(&d, &TFrm_PC_UpdateVer::checkFinished);
    d.show();
    ASSERT_TRUE(checked.wait(20000));
    EXPECT_EQ(d.CheckResult(), 0);
    EXPECT_EQ(d.LB_Msg()->text(), QStringLiteral("    网络错误或更新文件不存在！"));
    EXPECT_EQ(d.LB_NewVer()->text(), QStringLiteral("最新版本：未知"));
    // Without a descriptor the title falls back to the client's own build number.
    EXPECT_EQ(d.LB_Title()->text(), QStringLiteral("2023080701升级内容："));
    EXPECT_EQ(d.LB_Content()->toPlainText(), QStringLiteral("未知"));
    EXPECT_EQ(d.BitBtn1()->text(), QStringLiteral("立即检测(&U)"));
    ASSERT_TRUE(d.BitBtn1()->isEnabled());
    d.BitBtn1()->click();
    ASSERT_TRUE(checked.wait(20000));
    EXPECT_EQ(checked.count(), 2);
}

TEST_F(UpdateDialog, ASignedProgramStartsWhenTheMainWindowStops)
{
    auto site = referenceSite(19);
    FakeMainWindow main;
    session().UpdateDlgMode = 1;
    auto *d = new TFrm_PC_UpdateVer(&main);
    QSignalSpy checked(d, &TFrm_PC_UpdateVer::checkFinished);
    d->show();
    ASSERT_TRUE(checked.wait(20000));
    ASSERT_EQ(d->CheckResult(), 2);
    EXPECT_EQ(d->LB_Msg()->text(), QStringLiteral("    发现新版本，请您及时升级......"));
    QSignalSpy downloaded(d, &TFrm_PC_UpdateVer::downloadFinished);
    d->BitBtn1()->click();
    ASSERT_TRUE(downloaded.wait(20000));
    EXPECT_EQ(d->result(), QDialog::Accepted);
    EXPECT_FALSE(d->isVisible());
    delete d;
    // The close may arrive before or after the dialog is deleted; waitFor accepts both.
    ASSERT_TRUE(waitFor([&] { return main.closes == 1; }));
    EXPECT_EQ(messages.count(), 0) << messages.texts().join(u'|').toStdString();
    ASSERT_TRUE(PendingUpdate::isWaiting());
    EXPECT_FALSE(QFile::exists(marker()));
    PendingUpdate::startIfVerified();
    EXPECT_TRUE(waitFor([&] { return QFile::exists(marker()); }));
}

TEST_F(UpdateDialog, AtStartUpTheNewerProgramIsFetchedAndStartedAtOnce)
{
    auto site = referenceSite(19);
    session().UpdateDlgMode = 2;
    TFrm_PC_UpdateVer d;
    // No button is clicked and startIfVerified is not called here, so the marker can only come
    // from the dialog's own start.
    QSignalSpy downloaded(&d, &TFrm_PC_UpdateVer::downloadFinished);
    d.show();
    ASSERT_TRUE(downloaded.wait(30000));
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_TRUE(waitFor([&] { return QFile::exists(marker()); }));
}

// The whole road with the key where an installation has it: built into the program, the
// update site signing with the build's secret key; config.ini may name another key.
TEST_F(UpdateDialog, TheBuiltInKeyTakesTheBuildsSignedProgramAndConfigIniCanReplaceIt)
{
    const QString secretFile = QStringLiteral(DELIVERY_UPDATE_SECRET_KEY_FILE);
    if (secretFile.isEmpty())
        GTEST_SKIP() << "built with a publisher's key: its secret half is not here";
    // Discards the generated key that SetUp stored. AppDir is set again before the settings are
    // read, because config.ini is looked for in that directory.
    InitSessionDefaults();
    Session &s = session();
    s.AppDir = dir.path();
    ReadInstallationSettings();
    ASSERT_EQ(s.UpdatePublicKey, BuiltInUpdatePublicKey());
    ASSERT_FALSE(s.UpdatePublicKey.isEmpty());

    ServerSettings settings = TestServer::defaultSettings();
    settings.updateVersion = 19;
    settings.updateProgramFile = dir.filePath(QStringLiteral("site-program.sh"));
    settings.updateKeyFile = secretFile;
    writeFile(settings.updateProgramFile, testProgram());
    TestServer site(settings);
    ASSERT_TRUE(site.isRunning());
    usePort(QStringLiteral("http://127.0.0.1:%1").arg(site.port()));

    // Each run has its own dialog, as one program start would. downloadFinished comes for a
    // refused program as well, so the outcome is read from marker, files and messages.
    auto runAtStart = [&] {
        session().UpdateDlgMode = 2;
        TFrm_PC_UpdateVer d;
        QSignalSpy downloaded(&d, &TFrm_PC_UpdateVer::downloadFinished);
        d.show();
        EXPECT_TRUE(downloaded.wait(30000));
    };
    runAtStart();
    EXPECT_TRUE(waitFor([&] { return QFile::exists(marker()); }));
    EXPECT_EQ(messages.count(), 0) << messages.texts().join(u'|').toStdString();

    // Another publisher's key in config.ini: the same program no longer passes.
    QFile::remove(marker());
    KeyPair other;
    {
        // The inner scope matters: QSettings writes its file at the latest in its destructor, and
        // ReadInstallationSettings has to find it there.
        QSettings ini(dir.filePath(QStringLiteral("config.ini")), QSettings::IniFormat);
        ini.setValue(QStringLiteral("Update/PublicKey"),
                     QString::fromLatin1(Base64::encode(other.publicKey)));
    }
    ReadInstallationSettings();
    EXPECT_EQ(s.UpdatePublicKey, QString::fromLatin1(Base64::encode(other.publicKey)));
    runAtStart();
    // A start that must not happen has no event to wait for, so a wrongly started program gets 300
    // ms to write its marker.
    QTest::qWait(300);
    EXPECT_FALSE(QFile::exists(marker()));
    EXPECT_FALSE(QFile::exists(s.UpgraderPath));
    EXPECT_TRUE(messages.texts().join(u'|').contains(QStringLiteral("数字签名校验失败")))
        << messages.texts().join(u'|').toStdString();
}

TEST_F(UpdateDialog, ATamperedProgramIsDeletedAndNeverRuns)
{
    TinySite site;
    const QByteArray program = testProgram();
    site.serve("/down/upload/soft/x86/9.2/c/clt.ini",
               R"({"version":"19","title":"2023090101","content":"x"})");
    // The body has one line more than the bytes that were signed. It remains a valid script, so
    // running it would leave the marker.
    site.serve("/down/upload/soft/x86/9.2/c/cltupdate.exe", program + "echo tampered\n");
    site.serve("/down/upload/soft/x86/9.2/c/cltupdate.exe.sig", keys.sign(program));
    usePort(site.base());
    FakeMainWindow main;
    session().UpdateDlgMode = 1;
    TFrm_PC_UpdateVer d(&main);
    QSignalSpy checked(&d, &TFrm_PC_UpdateVer::checkFinished);
    d.show();
    ASSERT_TRUE(checked.wait(20000));
    ASSERT_EQ(d.CheckResult(), 2);
    QSignalSpy downloaded(&d, &TFrm_PC_UpdateVer::downloadFinished);
    d.BitBtn1()->click();
    ASSERT_TRUE(downloaded.wait(20000));
    EXPECT_FALSE(QFile::exists(session().UpgraderPath));
    EXPECT_FALSE(QFile::exists(UpdateSignaturePath(session().UpgraderPath)));
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.last().text,
              QStringLiteral("更新程序的数字签名校验失败，已删除该文件，请重新下载更新！"));
    // The dialog stays with only cancel; the stop starts nothing.
    EXPECT_TRUE(d.isVisible());
    EXPECT_FALSE(d.BitBtn1()->isEnabled());
    EXPECT_EQ(main.closes, 0);
    PendingUpdate::startIfVerified();
    RunUpgrader();
    QCoreApplication::processEvents();
    EXPECT_FALSE(QFile::exists(marker()));
    d.BitBtn2()->click();
    EXPECT_TRUE(session().SkipUpgrader);
}

TEST_F(UpdateDialog, AProgramChangedAfterItsCheckIsDeletedAtTheStop)
{
    auto site = referenceSite(19);
    FakeMainWindow main;
    session().UpdateDlgMode = 1;
    {
        // The block ends the dialog's life before the file is altered: the pending update must
        // outlive the dialog that fetched it.
        TFrm_PC_UpdateVer d(&main);
        QSignalSpy checked(&d, &TFrm_PC_UpdateVer::checkFinished);
        d.show();
        ASSERT_TRUE(checked.wait(20000));
        QSignalSpy downloaded(&d, &TFrm_PC_UpdateVer::downloadFinished);
        d.BitBtn1()->click();
        ASSERT_TRUE(downloaded.wait(20000));
    }
    ASSERT_TRUE(PendingUpdate::isWaiting());
    QFile f(session().UpgraderPath);
    // The change comes after the dialog has verified the file, so it is caught only if
    // startIfVerified checks the signature again.
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write("echo changed\n");
    f.close();
    PendingUpdate::startIfVerified();
    EXPECT_FALSE(QFile::exists(session().UpgraderPath));
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.last().text,
              QStringLiteral("更新程序的数字签名校验失败，已删除该文件，请重新下载更新！"));
    QCoreApplication::processEvents();
    EXPECT_FALSE(QFile::exists(marker()));
}

TEST_F(UpdateDialog, CancelDuringTheDownloadLeavesNoFile)
{
    TinySite site;
    // 4 << 20 is 4,194,304 bytes of "#" after the script's last line break, so they form one shell
    // comment and the program stays valid. The site sends a little over 2 MiB before it holds.
    const QByteArray program = testProgram() + QByteArray(4 << 20, '#');
    site.serve("/down/upload/soft/x86/9.2/c/clt.ini", R"({"version":19,"title":"2023090101","content":"x"})");
    site.serve("/down/upload/soft/x86/9.2/c/cltupdate.exe", program, true);
    // The signature fits the whole program, so the missing file at the end is due to the cancel
    // and not to a failed check.
    site.serve("/down/upload/soft/x86/9.2/c/cltupdate.exe.sig", keys.sign(program));
    usePort(site.base());
    writeFile(session().UpgraderPath, "left over from an earlier download");
    FakeMainWindow main;
    session().UpdateDlgMode = 1;
    auto *d = new TFrm_PC_UpdateVer(&main);
    QSignalSpy checked(d, &TFrm_PC_UpdateVer::checkFinished);
    d->show();
    ASSERT_TRUE(checked.wait(20000));
    d->BitBtn1()->click();
    // The first half has arrived and the progress shows it.
    ASSERT_TRUE(waitFor([&] { return site.held.load() && !d->LB_Progress()->text().isEmpty(); }));
    EXPECT_TRUE(d->LB_Progress()->text().contains(QStringLiteral("K/s[")));
    EXPECT_EQ(d->BitBtn1()->text(), QStringLiteral("正在下载(&U)"));
    EXPECT_FALSE(d->BitBtn1()->isEnabled());
    EXPECT_EQ(d->PB_Progress()->maximum(), program.size());
    EXPECT_FALSE(QFile::exists(session().UpgraderPath)); // the old file went when the download began
    d->BitBtn2()->click();
    EXPECT_FALSE(d->isVisible());
    // No events are processed between the click and these checks, so the cancel must end the
    // download before click() returns.
    EXPECT_FALSE(d->downloading());
    delete d;
    EXPECT_TRUE(session().SkipUpgrader);
    EXPECT_FALSE(QFile::exists(session().UpgraderPath));
    EXPECT_FALSE(PendingUpdate::isWaiting());
    EXPECT_EQ(messages.count(), 0);
    EXPECT_EQ(main.closes, 0);
}

} // namespace
