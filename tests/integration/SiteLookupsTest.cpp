/*
 * Runs the client's address lookups, its update check and its upgrader start against a local test
 * server, including a server that stalls and a port that is closed. Each test starts a server
 * where it needs one, then creates a SiteSession that points the shared session at it and puts the
 * session back at the end. Failures are judged by the returned value together with the lines in
 * the error log, whose time stamps are predictable because the clock is fixed.
 */
#include "tests/support/ErrorLogLines.h"
#include "core/session/SiteLookups.h"
#include "core/runtime/Clock.h"
#include "core/session/ErrorLog.h"
#include "core/session/MachineIdentity.h"
#include "core/session/Session.h"
#include "core/protocol/UpdateCheck.h"
#include "platform/net/Base64.h"
#include "platform/net/HttpClient.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/TestServer.h"

#include <QFile>
#include <QStringDecoder>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sodium.h>

// The client's lookups and update check against the site paths of the reference server.
namespace {

// Borrows the global session for one test. The destructor also runs when an ASSERT returns early,
// so the changes do not reach the next test. It needs the site's address, so the server has to be
// running first.
struct SiteSession
{
    explicit SiteSession(const QString &siteBaseUrl)
    {
        Session &s = session();
        // The destructor restores these by position, 0 to 5, so a field added here must be added
        // there at the same index.
        saved = {s.AppDir,       s.SiteBaseUrl,     s.SrvAccountName,
                 s.UpdateIniUrl, s.UpdatePublicKey, s.UpgraderPath};
        savedSkip = s.SkipUpgrader;
        s.AppDir = dir.path();
        s.SiteBaseUrl = siteBaseUrl;
        // An empty account name makes the WAN lookup ask for the caller's own address; a test that
        // wants the lookup by name sets one afterwards.
        s.SrvAccountName.clear();
        s.UpdateIniUrl = SiteUpdateIniUrl(siteBaseUrl, s.ClientVersion);
        // Log lines carry this time, and logLines() asks for the log of this same date.
        Clock::setFixed(QDateTime(QDate(2023, 8, 7), QTime(9, 30, 5)));
    }
    ~SiteSession()
    {
        Clock::clearFixed();
        ResetHttpGetTimeouts();
        // A test's launcher may hold a reference to one of its local variables, so it must not
        // stay installed after the test.
        SetUpgraderLauncher({});
        Session &s = session();
        s.AppDir = saved[0];
        s.SiteBaseUrl = saved[1];
        s.SrvAccountName = saved[2];
        s.UpdateIniUrl = saved[3];
        s.UpdatePublicKey = saved[4];
        s.UpgraderPath = saved[5];
        s.SkipUpgrader = savedSkip;
    }
    QStringList logLines() const { return ErrorLogLines(QDate(2023, 8, 7)); }

    // The program folder during the test, removed together with this object.
    QTemporaryDir dir;
    QStringList saved;
    bool savedSkip = true;
};

QString siteOf(const TestServer &server)
{
    return QStringLiteral("http://127.0.0.1:%1").arg(server.port());
}

// The account name contains a space, Chinese characters and "&type=1" to exercise the URL
// encoding. Its address ends in a line break, which shows whether the client hands the answer on
// untouched.
ServerSettings lookupSettings()
{
    ServerSettings s = TestServer::defaultSettings();
    s.siteDemoAddress = QStringLiteral("10.9.8.7");
    s.siteAccounts.insert(QString::fromUtf16(u"张 三&type=1"), QStringLiteral("10.1.2.3\r\n"));
    return s;
}

TEST(SiteLookupsOverHttp, AddressesFromTheSite)
{
    TestServer server(lookupSettings());
    ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
    SiteSession site(siteOf(server));

    EXPECT_EQ(GetDemoServerAddress(), QStringLiteral("10.9.8.7"));
    EXPECT_EQ(GetWanAddress(), QStringLiteral("127.0.0.1")); // the caller, as the site sees it
    // The journal's last entry is the GetWanAddress() call just above, so it has to be read before
    // another request is sent.
    const RequestJournal::Entry get = server.journal().last();
    EXPECT_EQ(get.method, QByteArray("GET"));
    EXPECT_EQ(get.path, QStringLiteral("/api/getmywanip.php"));
    // Every fixed header of the client, the body's type included, though a GET has none.
    const std::pair<const char *, const char *> headers[] = {{"Accept", "application/json;"},
                                                             {"Accept-Charset", "UTF-8"},
                                                             {"Accept-Encoding", "UTF-8"},
                                                             {"Accept-Language", "zh-CN"},
                                                             {"Content-Type", "application/json;UTF-8;"}};
    for (const auto &[name, value] : headers)
        EXPECT_EQ(get.header(name), QByteArray(value)) << name;
    EXPECT_TRUE(GetClientAddressText().endsWith(QStringLiteral("[127.0.0.1]")));

    // The account name travels encoded, so its "&type=1" stays part of the name.
    session().SrvAccountName = QString::fromUtf16(u"张 三&type=1");
    // Encoded as UTF-8, the first character becomes %E5%BC%A0, the space %20, "&" %26 and "=" %3D.
    // Left bare, the "&" would end the name and start a second type parameter.
    EXPECT_EQ(WanLookupUrl(),
              siteOf(server) + QStringLiteral("/api/getwanip.php?type=2&softid=9&version=9.2&"
                                              "accountname=%E5%BC%A0%20%E4%B8%89%26type%3D1"));
    EXPECT_EQ(GetWanAddress(), QStringLiteral("10.1.2.3\r\n"));
    session().SrvAccountName = QStringLiteral("nobody");
    EXPECT_EQ(GetWanAddress(), QString::fromUtf16(u"获取外网IP失败")); // an error page is an answer

    // Even the error page for "nobody" leaves no log line, since the site did answer.
    EXPECT_TRUE(site.logLines().isEmpty());
}

TEST(SiteLookupsOverHttp, AStalledOrMissingSiteGivesNothingAndOneLogLineEach)
{
    TestServer server(lookupSettings());
    ASSERT_TRUE(server.isRunning());
    SiteSession site(siteOf(server));

    // The site holds its reply for 10 s; the client's reply time-out is cut short.
    SetHttpGetTimeouts(3000, 300);
    // The stall is far longer than the 300 ms reply limit, so the client gives up first and the
    // test stays short.
    server.setStall(1, 10000);
    EXPECT_EQ(GetWanAddress(), QString::fromUtf16(u"获取外网IP失败"));
    QStringList lines = site.logLines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("[2023-08-07 09:30:05] [W_10001] [0_-1_-1] ")))
        << lines[0].toStdString();
    // The prefix checked above is exactly 42 characters long with its closing space, so a longer
    // line has some text behind it.
    EXPECT_GT(lines[0].size(), 42); // the client's error text follows

    // A port nobody listens on.
    QTcpServer probe;
    // Listening without a port number lets the system pick a free one. The number has to be read
    // before close(), after which nothing answers there.
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 closed = probe.serverPort();
    probe.close();
    session().SiteBaseUrl = QStringLiteral("http://127.0.0.1:%1").arg(closed);
    // A failed demo lookup gives an empty string, whereas the WAN lookup gives a message text.
    EXPECT_EQ(GetDemoServerAddress(), QString());
    lines = site.logLines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("[2023-08-07 09:30:05] [W_10001] [0_-1_-1] ")));
}

TEST(UpdateSite, DescriptorVersionsAsNumbersAndStrings)
{
    // The result compares the site's version with the client's serial, set to 18 below: 17 and 18
    // give 1, and 19, the only newer one, gives 2. Sending the version as text must not change
    // this.
    struct Case
    {
        qint64 version;
        bool asText;
        int result;
    } cases[] = {{17, false, 1}, {18, false, 1}, {19, false, 2}, {17, true, 1}, {18, true, 1}, {19, true, 2}};
    for (const Case &c : cases) {
        ServerSettings settings = TestServer::defaultSettings();
        settings.updateVersion = c.version;
        settings.updateVersionAsText = c.asText;
        settings.updateTitle = QString::fromUtf16(u"送货单 9.3");
        settings.updateContent = QString::fromUtf16(u"1. 修正打印\n2. 新增导出");
        // The settings go in when the server is constructed, so each case gets its own server and
        // session.
        TestServer server(settings);
        ASSERT_TRUE(server.isRunning());
        SiteSession site(siteOf(server));
        session().UpdateSerial = 18;

        EXPECT_EQ(FetchUpdateInfo(), c.result) << c.version << " " << c.asText;
        // The session keeps the version as text, whichever form the site used.
        EXPECT_EQ(session().UpdateVersion, QString::number(c.version));
        EXPECT_EQ(session().UpdateTitle, QString::fromUtf16(u"送货单 9.3"));
        EXPECT_EQ(session().UpdateContent, QString::fromUtf16(u"1. 修正打印\n2. 新增导出"));
        EXPECT_TRUE(site.logLines().isEmpty());
    }
}

TEST(UpdateSite, NoSiteNoDescriptor)
{
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const QString site = QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort());
    probe.close();
    SiteSession s(site);
    // 0 means that no descriptor was obtained, as distinct from 1 and 2 for one that was read.
    EXPECT_EQ(FetchUpdateInfo(), 0);
    const QStringList lines = s.logLines();
    ASSERT_EQ(lines.size(), 1); // the failed GET, no "U_10000"
    EXPECT_TRUE(lines[0].contains(QStringLiteral("[W_10001]")));
}

TEST(UpdateSite, ADownloadedProgramStartsOnlyWithItsSignature)
{
    // sodium_init() returns 1 when the library is already initialised, so only a negative value is
    // a failure. It has to run before the key pair is made.
    ASSERT_GE(sodium_init(), 0);
    QTemporaryDir files;
    unsigned char pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES];
    crypto_sign_keypair(pk, sk);
    // True only when the whole content was written. The file closes as the lambda returns, so the
    // next reader finds all the bytes.
    auto write = [](const QString &path, const QByteArray &bytes) {
        QFile f(path);
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
    };
    // The server gets the secret key in a file, and the session below gets the public key of the
    // same pair. The pair is new on each run, so no key is stored with the test.
    ASSERT_TRUE(write(files.filePath(QStringLiteral("key")),
                      Base64::encode(QByteArray(reinterpret_cast<const char *>(sk), sizeof sk))));
    ASSERT_TRUE(write(files.filePath(QStringLiteral("upd")), QByteArray(100000, 'u')));
    ServerSettings settings = TestServer::defaultSettings();
    settings.updateProgramFile = files.filePath(QStringLiteral("upd"));
    settings.updateKeyFile = files.filePath(QStringLiteral("key"));
    TestServer server(settings);
    ASSERT_TRUE(server.isRunning());
    SiteSession site(siteOf(server));
    MessageRecorder boxes;
    QStringList launched;
    // Records the path instead of starting a program, and reports success.
    SetUpgraderLauncher([&launched](const QString &path) {
        launched << path;
        return true;
    });

    Session &s = session();
    s.UpdatePublicKey =
        QString::fromLatin1(Base64::encode(QByteArray(reinterpret_cast<const char *>(pk), sizeof pk)));
    s.UpgraderPath = site.dir.filePath(QStringLiteral("ZqvUpgrader.exe"));
    s.SkipUpgrader = false;
    HttpClient client;
    const QString exeUrl = SiteUpdateExeUrl(s.SiteBaseUrl, s.ClientVersion);
    const HttpClient::Result exe = client.get(exeUrl);
    // The signature's address is derived from the program's by the same function that later
    // derives the local signature file from the local program path.
    const HttpClient::Result sig = client.get(UpdateSignaturePath(exeUrl));
    ASSERT_TRUE(exe.ok && sig.ok);
    // Both files must be in place before RunUpgrader(), which gets no arguments and works from the
    // session's path and key.
    ASSERT_TRUE(write(s.UpgraderPath, exe.body));
    ASSERT_TRUE(write(UpdateSignaturePath(s.UpgraderPath), sig.body));
    RunUpgrader();
    EXPECT_EQ(launched, QStringList{s.UpgraderPath});

    QByteArray tampered = exe.body;
    // Only the last of the 100000 bytes changes, and the signature file stays as it was, so the
    // signature no longer fits the program.
    tampered[99999] = 'v';
    ASSERT_TRUE(write(s.UpgraderPath, tampered));
    RunUpgrader();
    // Still the one launch from before. The altered program is deleted, and the single message box
    // belongs to this second run, so the good start showed none.
    EXPECT_EQ(launched.size(), 1);
    EXPECT_FALSE(QFile::exists(s.UpgraderPath));
    EXPECT_EQ(boxes.count(), 1);
}

} // namespace
