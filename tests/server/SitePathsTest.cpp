/*
 * Asks a running test server over HTTP for its address lookups and update files and checks the
 * answers. The fixture writes a key and a program into a temporary directory and starts the server
 * from settings that name them, all while its members are initialised, so a test body finds the
 * server already built. The public half of the key stays in the fixture to check the signature the
 * server sends. The last test needs no server and covers the command-line form of the same
 * settings.
 */
#include "platform/net/Base64.h"
#include "platform/net/HttpClient.h"
#include "server/store/ServerSettings.h"
#include "tests/support/TestServer.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sodium.h>

// The address-lookup and update site that the reference server serves beside the protocol.
namespace {

class SitePathsTest : public ::testing::Test
{
protected:
    // Runs as part of initialising `server`, so the files exist before the server is built. The
    // secret key goes to the file `key` as one line of Base64; the public key is handed back
    // through publicKey.
    static ServerSettings siteSettings(const QTemporaryDir &dir, QByteArray *publicKey)
    {
        EXPECT_GE(sodium_init(), 0);
        unsigned char pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES];
        crypto_sign_keypair(pk, sk);
        *publicKey = QByteArray(reinterpret_cast<const char *>(pk), sizeof pk);
        write(dir.filePath(QStringLiteral("key")),
              Base64::encode(QByteArray(reinterpret_cast<const char *>(sk), sizeof sk)) + "\n");
        write(dir.filePath(QStringLiteral("cltupdate.exe")), program());

        ServerSettings s = TestServer::defaultSettings();
        s.siteDemoAddress = QStringLiteral("10.9.8.7:6092");
        // The name holds a space and an ampersand: the lookup test sends it as
        // %E5%BC%A0%20%E4%B8%89%26x, which matches only if the query is split at & before its
        // values are decoded.
        s.siteAccounts.insert(QString::fromUtf16(u"张 三&x"), QStringLiteral("10.1.2.3"));
        s.updateVersion = 19;
        s.updateTitle = QString::fromUtf16(u"新版本");
        s.updateContent = QStringLiteral("line 1\nline 2");
        s.updateProgramFile = dir.filePath(QStringLiteral("cltupdate.exe"));
        s.updateKeyFile = dir.filePath(QStringLiteral("key"));
        return s;
    }
    // The length is given because of the zero byte at index 3, where a length found by scanning
    // would stop. 19 counts the 18 characters of the literal and its closing zero.
    static QByteArray program() { return QByteArray("MZ\x90\0update program", 19); }
    // The file closes when f goes out of scope, so the bytes are written out before the server
    // starts. A failed ASSERT leaves this helper only; siteSettings() goes on.
    static void write(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    HttpClient::Result get(const QString &path)
    {
        HttpClient client;
        client.setJsonHeaders(false);
        return client.get(QStringLiteral("http://127.0.0.1:%1").arg(server.port()) + path);
    }

    // Members are built in the order declared: dir and publicKey must come before server, whose
    // initialiser uses both. Destruction runs the other way, so the files outlast the server.
    QTemporaryDir dir;
    QByteArray publicKey;
    TestServer server{siteSettings(dir, &publicKey)};
};

TEST_F(SitePathsTest, LookupsAnswerIpMarkerAndAddress)
{
    ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
    struct Case
    {
        const char *path;
        int status;
        const char *body;
    } cases[] = {
        {"/testip.html", 200, "ip:10.9.8.7:6092"},
        {"/api/getmywanip.php", 200, "ip:127.0.0.1"}, // the caller's address
        {"/api/getwanip.php?type=2&softid=9&version=9.2&accountname=%E5%BC%A0%20%E4%B8%89%26x", 200,
         "ip:10.1.2.3"},
        {"/api/getwanip.php?type=2&softid=9&version=9.2&accountname=nobody", 404,
         "error:account not registered"},
        {"/api/getwanip.php?type=1&softid=9&version=9.2&accountname=x", 400, "error:bad query"},
        {"/api/getwanip.php?type=2&version=9.2&accountname=x", 400, "error:bad query"},
        {"/api/getwanip.php?type=2&softid=9&version=9.2", 400, "error:bad query"},
        {"/api/other.php", 404, "not found"},
        {"/down/upload/soft/x86/9.2/c/other.exe", 404, "not found"},
        {"/down/upload/soft/x86/9.1/c/clt.ini", 404, "not found"},
    };
    for (const Case &c : cases) {
        const HttpClient::Result r = get(QLatin1String(c.path));
        // The rows that expect 400 and 404 must pass this too: ok says that an answer came, not
        // that its status is a success.
        ASSERT_TRUE(r.ok) << c.path;
        EXPECT_EQ(r.status, c.status) << c.path;
        EXPECT_EQ(r.body, QByteArray(c.body)) << c.path;
    }
    // The journal's last entry is the last row of the table above, so a row added at the end
    // changes the path expected here.
    EXPECT_EQ(server.journal().last().method, QByteArray("GET"));
    EXPECT_EQ(server.journal().last().path, QStringLiteral("/down/upload/soft/x86/9.1/c/clt.ini"));
}

TEST_F(SitePathsTest, UpdateDescriptorProgramAndItsSignature)
{
    ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
    const HttpClient::Result ini = get(QStringLiteral("/down/upload/soft/x86/9.2/c/clt.ini"));
    ASSERT_TRUE(ini.ok);
    EXPECT_EQ(ini.body.toStdString(),
              R"({"version":19,"title":"\u65B0\u7248\u672C","content":"line 1\nline 2"})");

    const HttpClient::Result exe = get(QStringLiteral("/down/upload/soft/x86/9.2/c/cltupdate.exe"));
    const HttpClient::Result sig = get(QStringLiteral("/down/upload/soft/x86/9.2/c/cltupdate.exe.sig"));
    ASSERT_TRUE(exe.ok && sig.ok);
    EXPECT_EQ(exe.body, program());
    // An ASSERT, because crypto_sign_verify_detached() reads crypto_sign_BYTES bytes from the
    // pointer whatever the array really holds.
    ASSERT_EQ(sig.body.size(), crypto_sign_BYTES);
    auto verifies = [this](const QByteArray &signature, const QByteArray &bytes) {
        return crypto_sign_verify_detached(reinterpret_cast<const unsigned char *>(signature.constData()),
                                           reinterpret_cast<const unsigned char *>(bytes.constData()),
                                           static_cast<unsigned long long>(bytes.size()),
                                           reinterpret_cast<const unsigned char *>(publicKey.constData())) ==
               0;
    };
    EXPECT_TRUE(verifies(sig.body, exe.body));
    QByteArray tampered = exe.body;
    // Index 5 is the p of "update", after M, Z, 0x90, the zero byte and u. One changed byte of the
    // same length must spoil the signature.
    tampered[5] = 'X';
    EXPECT_FALSE(verifies(sig.body, tampered));

    // A sample of the update notes, as the client reads them: UTF-8 with its mark, headings
    // the notes window colours.
    const HttpClient::Result notes = get(QStringLiteral("/down/upload/soft/x86/9.2/c/TP_updatelog9.2.txt"));
    ASSERT_TRUE(notes.ok);
    EXPECT_EQ(notes.status, 200);
    EXPECT_TRUE(notes.body.startsWith("\xEF\xBB\xBF"));
    const QString text = QString::fromUtf8(notes.body);
    EXPECT_TRUE(text.contains(QStringLiteral("升级内容：")));
    EXPECT_TRUE(text.contains(QStringLiteral("正式版发布！")));
}

TEST_F(SitePathsTest, WithoutProgramOrKeyNothingIsOffered)
{
    // A second server beside the fixture's, on its own port. It is given the key the fixture wrote
    // but no program, and then neither the program nor a signature is served.
    ServerSettings s = TestServer::defaultSettings();
    s.updateVersionAsText = true;
    s.updateVersion = 17;
    s.updateKeyFile = dir.filePath(QStringLiteral("key"));
    TestServer bare(s);
    ASSERT_TRUE(bare.isRunning());
    HttpClient client;
    const QString base = QStringLiteral("http://127.0.0.1:%1/down/upload/soft/x86/9.2/c/").arg(bare.port());
    EXPECT_EQ(client.get(base + QStringLiteral("clt.ini")).body,
              QByteArray(R"({"version":"17","title":"","content":""})"));
    EXPECT_EQ(client.get(base + QStringLiteral("cltupdate.exe")).status, 404);
    EXPECT_EQ(client.get(base + QStringLiteral("cltupdate.exe.sig")).status, 404);
}

TEST_F(SitePathsTest, PostsToSitePathsAreNoSiteRequests)
{
    ASSERT_TRUE(server.isRunning());
    HttpClient client;
    const HttpClient::Result r =
        client.post(QStringLiteral("http://127.0.0.1:%1/api/getmywanip.php").arg(server.port()), "{}");
    EXPECT_EQ(r.status, 404);
    EXPECT_FALSE(r.body.contains("ip:"));
}

TEST(SiteSettings, CommandLineOptions)
{
    QString message;
    // An account is split at its first equals sign, so "b=a=c" gives the name b and the address
    // a=c, and the option may be repeated to add entries. The last check shows that a value
    // without any equals sign fails the whole parse.
    const std::optional<ServerSettings> s = ServerSettings::fromArguments(
        {QStringLiteral("delivery-server"), QStringLiteral("--site-demo-address"), QStringLiteral("1.2.3.4"),
         QStringLiteral("--site-account"), QStringLiteral("shop=5.6.7.8"), QStringLiteral("--site-account"),
         QStringLiteral("b=a=c"), QStringLiteral("--update-version"), QStringLiteral("20"),
         QStringLiteral("--update-version-text"), QStringLiteral("--update-program"), QStringLiteral("/p"),
         QStringLiteral("--update-key-file"), QStringLiteral("/k")},
        &message);
    ASSERT_TRUE(s) << message.toStdString();
    EXPECT_EQ(s->siteDemoAddress, QStringLiteral("1.2.3.4"));
    EXPECT_EQ(s->siteAccounts.value(QStringLiteral("shop")), QStringLiteral("5.6.7.8"));
    EXPECT_EQ(s->siteAccounts.value(QStringLiteral("b")), QStringLiteral("a=c"));
    EXPECT_EQ(s->updateVersion, 20);
    EXPECT_TRUE(s->updateVersionAsText);
    EXPECT_EQ(s->updateProgramFile, QStringLiteral("/p"));
    EXPECT_EQ(s->updateKeyFile, QStringLiteral("/k"));
    EXPECT_FALSE(ServerSettings::fromArguments(
        {QStringLiteral("delivery-server"), QStringLiteral("--site-account"), QStringLiteral("noaddress")},
        &message));
}

} // namespace
