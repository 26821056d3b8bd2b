/*
 * Runs the refresh, clock and backup commands of MainMaintenance and checks the message boxes, the
 * request bodies in the server's journal and the effects on the clock or on disk. The tests start
 * a command through run(), which waits for the finished signal of its workers, so the checks see a
 * completed command. Server address, operator and time server reach the commands through the
 * shared session(), which the fixture fills before a test. Canned replies take the place of real
 * answers where a test needs a failure.
 */
#include "core/session/Session.h"
#include "platform/sys/ClockSetter.h"
#include "server/store/DemoData.h"
#include "shell/MainMaintenance.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/TestServer.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <thread>

// The maintenance commands against the reference server, a time server of the test's own
// and a clock that is never the real one.
namespace {

// Answers every SNTP request with 2030-01-02 03:04:05 UTC.
class TimeServer
{
public:
    // Binds to port 0 on loopback, so the system picks a free port, and reads that port back. The
    // thread starts last because it uses the descriptor set up before it.
    TimeServer()
    {
        m_fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&a), &len);
        port = ntohs(a.sin_port);
        m_thread = std::thread([this] {
            while (!m_stop) {
                pollfd p{m_fd, POLLIN, 0};
                // The 50 ms timeout bounds how long a quiet thread takes to look at m_stop again;
                // a blocking recvfrom would leave the destructor stuck in join().
                if (::poll(&p, 1, 50) <= 0)
                    continue;
                unsigned char q[48];
                sockaddr_in from{};
                socklen_t fl = sizeof from;
                // A shorter datagram gets no answer; a longer one is cut to the 48 bytes of q and
                // answered.
                if (::recvfrom(m_fd, q, sizeof q, 0, reinterpret_cast<sockaddr *>(&from), &fl) != 48)
                    continue;
                // 0x24 is binary 00 100 100: no leap warning, version 4, mode 4 for a server. The
                // 2 is the stratum, and the remaining bytes start as zero.
                unsigned char r[48] = {0x24, 2};
                // The client's transmit time at offset 40 goes back as the originate time at
                // offset 24, by which a client can match the reply to its request.
                std::memcpy(r + 24, q + 40, 8);
                // SNTP counts seconds from 1900 and Unix from 1970, 2208988800 seconds apart. The
                // sum 4102542245 fits an unsigned 32-bit field but not a signed one, hence the
                // 64-bit addition before the cast.
                const quint32 s = htonl(quint32(1893553445LL + 2208988800LL));
                std::memcpy(r + 32, &s, 4);
                std::memcpy(r + 40, &s, 4);
                ::sendto(m_fd, r, sizeof r, 0, reinterpret_cast<sockaddr *>(&from), fl);
            }
        });
    }
    ~TimeServer()
    {
        // The thread must have ended before its descriptor is closed, and it ends only once it
        // sees the flag.
        m_stop = true;
        m_thread.join();
        ::close(m_fd);
    }
    quint16 port = 0;

private:
    int m_fd = -1;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// A reply as the server writes it: every character outside ASCII as a \u escape.
QByteArray replyWithMsg(const QString &msg, const char *more = "")
{
    // ASCII passes through unchanged, so a msg with a quote or backslash would break the JSON. A
    // character such as U+5237 becomes a backslash, u and 5237. The text in more is pasted in raw
    // after the msg value and has to bring its own leading comma.
    QByteArray escaped;
    for (const QChar c : msg)
        escaped += c.unicode() < 0x80
                       ? QByteArray(1, char(c.unicode()))
                       : QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toLatin1();
    return "{\"result\":[{\"msg\":\"" + escaped + "\"" + more + "}]}";
}

class FakeClock : public ClockSetter
{
public:
    bool allowed = true;
    QDateTime set;
    // A refusal fills *error and leaves set as it was, so a test can tell from set whether a time
    // was accepted.
    bool setTime(const QDateTime &moment, QString *error) override
    {
        if (!allowed) {
            *error = QStringLiteral("Operation not permitted");
            return false;
        }
        set = moment;
        return true;
    }
};

class Maintenance : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
        ASSERT_TRUE(dir.isValid());
        Session &s = session();
        s.SrvBaseUrl = server.baseUrl();
        s.AccountID = DemoData::kAccountSetId;
        s.OpID = DemoData::kAdminId;
        s.OpName = server.settings().adminName;
        // With this right a successful backup leads to the download question; the operator test
        // replaces it to get the plain message.
        s.RightName = QStringLiteral("管理员权限");
        ClockSetter::setCurrent(&clock);
    }
    void TearDown() override
    {
        // The clock is a member of the fixture and dies with it, so the registered pointer has to
        // go first. The asker is dropped too, as it may refer to locals of the finished test body.
        ClockSetter::setCurrent(nullptr);
        MainMaintenance::SetSavePathAsker({});
        session().TimeServerHost = QStringLiteral("ntp.aliyun.com");
        session().TimeServerPort = 123;
    }
    // Runs the command and waits for `workers` workers to have ended.
    void run(const std::function<void()> &start, int workers = 1)
    {
        // The spy has to exist before the command starts, or an early signal would be missed.
        QSignalSpy done(&maintenance, &MainMaintenance::finished);
        start();
        // Each signal ends one wait, so a second worker gets its own 20 seconds. A failed ASSERT
        // leaves only run(), not the test that called it.
        while (done.count() < workers)
            ASSERT_TRUE(done.wait(20000));
    }

    TestServer server;
    QTemporaryDir dir;
    QWidget window;
    // Declared after window, whose address it takes, and therefore destroyed before it.
    MainMaintenance maintenance{&window};
    FakeClock clock;
    MessageRecorder messages;
};

TEST_F(Maintenance, RefreshShowsSuccessOrTheServersText)
{
    for (int flag : {0, 1, 2}) {
        messages.clear();
        server.journal().clear();
        run([&] { maintenance.StartRefresh(flag); });
        EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("刷新成功！")}) << flag;
        const auto sent = server.journal().forEndpoint(QStringLiteral("XT_Refresh"));
        ASSERT_EQ(sent.size(), 1);
        EXPECT_TRUE(sent.first().body.endsWith(QStringLiteral(",\"refreshflag\":%1}").arg(flag).toUtf8()));
    }
    messages.clear();
    server.setCannedReply(QStringLiteral("XT_Refresh"), replyWithMsg(QStringLiteral("视图刷新出错！")));
    run([&] { maintenance.StartRefresh(0); });
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("视图刷新出错！")});
    messages.clear();
    // Without a readable reply there is no server text to show, so the fixed failure text appears.
    server.setCannedReply(QStringLiteral("XT_Refresh"), "not json", 500);
    run([&] { maintenance.StartRefresh(1); });
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("刷新失败！")});
    EXPECT_TRUE(window.isEnabled());
}

TEST_F(Maintenance, NetworkTimeSetsTheClockOrFails)
{
    TimeServer time;
    session().TimeServerHost = QStringLiteral("127.0.0.1");
    session().TimeServerPort = time.port;
    run([&] { maintenance.StartRefresh(MainMaintenance::RefreshClock); });
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("刷新成功！")});
    EXPECT_NEAR(double(clock.set.toSecsSinceEpoch()), 1893553445.0, 2.0);

    // Without the right to set the clock.
    messages.clear();
    clock.allowed = false;
    // Clearing the time of the first run lets the check below prove that the refused run stored
    // nothing.
    clock.set = QDateTime();
    run([&] { maintenance.StartRefresh(MainMaintenance::RefreshClock); });
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("刷新失败！")});
    EXPECT_FALSE(clock.set.isValid());
    EXPECT_EQ(server.journal().forEndpoint(QStringLiteral("XT_Refresh")).size(), 0);
}

TEST_F(Maintenance, ABackupByAnOperatorOnlyTellsTheName)
{
    session().RightName = QStringLiteral("业务员");
    run([&] { maintenance.StartBackup(); });
    ASSERT_FALSE(maintenance.BackFileName.isEmpty());
    EXPECT_EQ(messages.texts(),
              QStringList{QStringLiteral("备份成功！已备份到服务器电脑上：") + maintenance.BackFileName});
    const auto sent = server.journal().forEndpoint(QStringLiteral("XT_BakMyData"));
    ASSERT_EQ(sent.size(), 1);
    // The operator's name as the wire writes it: \u escapes.
    QByteArray name;
    // Hex digits are upper case here and padded to four: U+5F20 gives 5F20, U+00E9 gives 00E9.
    for (const QChar c : server.settings().adminName)
        name += "\\u" + QByteArray::number(c.unicode(), 16).toUpper().rightJustified(4, '0');
    EXPECT_TRUE(sent.first().body.endsWith("\"op\":\"" + name + "\"}")) << sent.first().body.toStdString();
}

TEST_F(Maintenance, AnAdministratorDownloadsTheBackupWhereHeChose)
{
    const QString target = dir.filePath(QStringLiteral("backup.db"));
    QString suggested;
    MainMaintenance::SetSavePathAsker([&](QWidget *, const QString &name) {
        suggested = name;
        return target;
    });
    messages.answerNext(MessageSink::Answer::Yes);
    // Two workers end here, the backup and then the download that the Yes sets off. The answer is
    // queued beforehand because the question comes up while run() is waiting.
    run([&] { maintenance.StartBackup(); }, 2);
    ASSERT_EQ(messages.count(), 2) << messages.texts().join(u'|').toStdString();
    EXPECT_EQ(messages.boxes().first().text,
              QStringLiteral("备份成功！已备份到服务器电脑上：") + maintenance.BackFileName +
                  QStringLiteral("\r\n\r\n\r\n是否将该备份文件下载到本机电脑上？"));
    EXPECT_EQ(messages.boxes().first().title, QStringLiteral("询问"));
    EXPECT_EQ(suggested, maintenance.BackFileName);
    EXPECT_EQ(messages.last().text, QStringLiteral("下载成功！已下载到本机电脑上：") + target);
    QFile saved(target);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll().startsWith("SQLite format 3"));
    const auto sent = server.journal().forEndpoint(QStringLiteral("AA_GetFile"));
    ASSERT_EQ(sent.size(), 1);
    EXPECT_TRUE(sent.first().body.endsWith(
        ("\"fileflag\":\"0\",\"fileuid\":\"" + maintenance.BackFileName.toUtf8() + "\"}")));
}

TEST_F(Maintenance, CancellingTheSaveDialogDownloadsNothing)
{
    // An empty path is how the asker reports a cancelled dialog.
    MainMaintenance::SetSavePathAsker([](QWidget *, const QString &) { return QString(); });
    messages.answerNext(MessageSink::Answer::Yes);
    run([&] { maintenance.StartBackup(); });
    // Gives a wrongly queued download the chance to start before the journal is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(messages.count(), 1);
    EXPECT_EQ(server.journal().forEndpoint(QStringLiteral("AA_GetFile")).size(), 0);
}

TEST_F(Maintenance, AnEmptyDownloadWritesNothingAndKeepsTheOldFile)
{
    const QString target = dir.filePath(QStringLiteral("backup.db"));
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("earlier backup");
    old.close();
    server.setCannedReply(QStringLiteral("AA_GetFile"), "{\"result\":[{\"filecontent\":\"\",\"msg\":\"\"}]}");
    // StartBackupDownload is called without a backup before it, so the test supplies the server's
    // file name and the local target itself.
    maintenance.BackFileName = QStringLiteral("delivery-1.db");
    maintenance.BackupSavePath = target;
    run([&] { maintenance.StartBackupDownload(); });
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("下载文件失败！")});
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("earlier backup"));
    // A failed backup shows the fixed text, or the server's own.
    messages.clear();
    server.setCannedReply(QStringLiteral("XT_BakMyData"),
                          replyWithMsg(QStringLiteral("磁盘已满！"), ",\"backfile\":\"\""));
    run([&] { maintenance.StartBackup(); });
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("磁盘已满！")});
    messages.clear();
    server.setCannedReply(QStringLiteral("XT_BakMyData"), "broken", 500);
    run([&] { maintenance.StartBackup(); });
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("备份失败！")});
}

} // namespace
