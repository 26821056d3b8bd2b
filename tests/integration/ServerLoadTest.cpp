#include "core/protocol/ServerReply.h"
#include "platform/net/HttpCookieStore.h"
#include "server/store/DemoData.h"
#include "server/store/ServerDatabase.h"
#include "tests/support/TestServer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <malloc.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

// The server under load from many clients at once: a slow request holds up one worker,
// not the others; concurrent writes are all kept once acknowledged; memory does not grow
// with the requests answered.
namespace {

QString serverLoadMsg(const HttpClient::Result &r)
{
    ServerReply reply = ServerReply::fromBody(r.body);
    QString msg = QStringLiteral("<no msg>");
    reply.readText(QStringLiteral("msg"), msg);
    return msg;
}

QByteArray serverLoadLink()
{
    return R"({"loginflag":"0","cltpwd":"test-code"})";
}

// Resident memory of this process (client and server), after handing freed memory back.
qint64 serverLoadResidentKb()
{
    malloc_trim(0);
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// A four-way cross join of the demo goods (169 rows): some 816 million rows, which
// SQLite takes well over a minute to walk on this machine (the three-way join, 169 times
// smaller, takes 0.65 s). Nothing can be skipped: the condition needs every row.
QByteArray serverLoadSlowRead()
{
    return R"({"loginflag":"0","accountid":1,"opid":1,"flag":0,"tablename":"aa_goods a, aa_goods b, aa_goods c, )"
           R"(aa_goods d","fldname":"a.goodsid","sort":"","curpage":1,)"
           R"("condition":"a.goodsid + b.goodsid + c.goodsid + d.goodsid = -1"})";
}

TEST(ServerLoad, ALongRequestIsStoppedWithinTheBudgetWhileOtherClientsAreAnswered)
{
    ServerSettings settings = TestServer::defaultSettings();
    settings.timeBudgetMs = 3000; // --time-budget 3000
    TestServer server(settings);
    ASSERT_TRUE(server.isRunning()) << server.error().toStdString();

    HttpClient::Result slow;
    qint64 slowMs = 0;
    std::thread slowClient([&] {
        QElapsedTimer t;
        t.start();
        slow = server.post(QStringLiteral("AA_GetPackData/"), serverLoadSlowRead());
        slowMs = t.elapsed();
    });
    // Once the slow read is being worked on, the others come.
    QElapsedTimer wait;
    wait.start();
    while (server.journal().forEndpoint(QStringLiteral("AA_GetPackData")).isEmpty() && wait.elapsed() < 5000)
        QThread::msleep(5);
    QThread::msleep(200);
    qint64 longest = 0;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer t;
        t.start();
        const HttpClient::Result link =
            server.postWithoutSession(QStringLiteral("AA_LinkSrv/"), serverLoadLink());
        const qint64 ms = t.elapsed();
        EXPECT_TRUE(link.body.contains("\"linkstatus\":\"ok\"")) << link.body.constData();
        EXPECT_LT(ms, 1000) << "link test " << i;
        longest = std::max(longest, ms);
    }
    // A write of another client is not held up by the read either.
    QElapsedTimer write;
    write.start();
    const HttpClient::Result insert = server.post(
        QStringLiteral("AA_Insert1/"),
        R"({"loginflag":"0","accountid":1,"opid":1,"tbname":"aa_unit","fldname":"name,namecode",)"
        R"("fldcontent":"'箱','X'","condition":"","repeat":"","tbid":"unitid","billflag":0,"billid":0,)"
        R"("referbillid":0})");
    EXPECT_EQ(serverLoadMsg(insert), QString());
    EXPECT_LT(write.elapsed(), 1000);
    slowClient.join();
    RecordProperty("slowest_link_ms", int(longest));
    RecordProperty("slow_request_ms", int(slowMs));

    EXPECT_EQ(serverLoadMsg(slow),
              QStringLiteral("操作超过了3秒的时间限制，已被终止，请缩小查询范围后重试！"));
    EXPECT_GE(slowMs, 3000);
    EXPECT_LT(slowMs, 3000 + 2000) << "stopped within the budget, give or take a statement step";
}

// Every worker on a long read and more long reads waiting for one: the link test is answered
// while none of them has been, for it never queues behind them.
TEST(ServerLoad, TheLinkTestIsAnsweredWhileEveryWorkerIsOnALongRead)
{
    ServerSettings settings = TestServer::defaultSettings();
    settings.timeBudgetMs = 3000;
    TestServer server(settings);
    ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
    constexpr int kSlowReads = 8; // twice the workers
    ASSERT_LT(settings.workerThreads, kSlowReads);

    std::atomic<int> answered{0};
    std::vector<HttpClient::Result> slow(kSlowReads);
    std::vector<std::thread> readers;
    for (int i = 0; i < kSlowReads; ++i)
        readers.emplace_back([&, i] {
            slow[i] = server.post(QStringLiteral("AA_GetPackData/"), serverLoadSlowRead());
            ++answered;
        });
    // Every read has reached the server: the workers are on the first ones, the others wait.
    QElapsedTimer wait;
    wait.start();
    while (server.journal().forEndpoint(QStringLiteral("AA_GetPackData")).size() < kSlowReads &&
           wait.elapsed() < 10000)
        QThread::msleep(5);
    ASSERT_EQ(server.journal().forEndpoint(QStringLiteral("AA_GetPackData")).size(), kSlowReads);
    ASSERT_EQ(answered.load(), 0);

    const HttpClient::Result link =
        server.postWithoutSession(QStringLiteral("AA_LinkSrv/"), serverLoadLink());
    const int answeredAtTheLink = answered.load();
    EXPECT_TRUE(link.body.contains("\"linkstatus\":\"ok\"")) << link.body.constData();
    EXPECT_EQ(answeredAtTheLink, 0) << "the link test waited for a long read";

    for (std::thread &t : readers)
        t.join();
    // They were long indeed: each ran into the budget.
    for (const HttpClient::Result &r : slow)
        EXPECT_EQ(serverLoadMsg(r),
                  QStringLiteral("操作超过了3秒的时间限制，已被终止，请缩小查询范围后重试！"));
}

// Clients that all connect at once while the server's thread is busy wait in the listening
// socket's queue and are all taken: none of them is dropped to try again a second later.
TEST(ServerLoad, ClientsConnectingAllAtOnceAreQueuedWhileTheServerIsBusy)
{
    TestServer server;
    ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
    constexpr int kClients = 120; // within the connections one address may hold
    ASSERT_LE(kClients, server.settings().maxConnectionsPerPeer);
    constexpr int kHeldMs = 1500;
    server.holdThread(kHeldMs);
    QElapsedTimer held;
    held.start();
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(server.port());
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::vector<pollfd> sockets;
    for (int i = 0; i < kClients; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        ASSERT_GE(fd, 0);
        ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address);
        sockets.push_back(pollfd{fd, POLLOUT, 0});
    }
    // Each connection is made by the system as the queue takes it, the server's thread
    // still held.
    int connected = 0;
    while (connected < kClients && held.elapsed() < kHeldMs - 300) {
        ::poll(sockets.data(), sockets.size(), 50);
        connected = 0;
        for (const pollfd &p : sockets) {
            int error = -1;
            socklen_t length = sizeof error;
            if ((p.revents & POLLOUT) && ::getsockopt(p.fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 &&
                error == 0)
                ++connected;
        }
    }
    EXPECT_EQ(connected, kClients);
    for (const pollfd &p : sockets)
        ::close(p.fd);
    EXPECT_TRUE(server.postWithoutSession(QStringLiteral("AA_LinkSrv/"), serverLoadLink())
                    .body.contains("linkstatus"));
}

TEST(ServerLoad, SixtyFourClientsAtOnceLoseNoAcknowledgedWrite)
{
    TestServer server;
    ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
    {
        // The operator's clients add and change units with the dictionary's rights.
        ServerDatabase grants(server.databaseFile());
        QString error;
        ASSERT_TRUE(grants.open(&error)) << error.toStdString();
        QSqlQuery q(grants.database());
        ASSERT_TRUE(q.exec(
            QStringLiteral("insert into xt_authoritydetail (staffid, tablecode) values (2, '0100103'), "
                           "(2, '0100104')")));
    }
    constexpr int kClients = 64;
    constexpr int kRounds = 6;
    struct Written
    {
        qint64 id = 0;
        QString name;
        int flag = 0; // the last useflag acknowledged
    };
    std::vector<std::vector<Written>> written(kClients);
    std::atomic<int> refused{0};
    std::atomic<int> readsOk{0};
    // Each acknowledgement of a write comes after a sync of the log that began after the
    // write was sent: a power cut after the reply loses nothing.
    std::atomic<int> unsynced{0};
    const auto postWrite = [&](const char *endpoint, const QByteArray &body) {
        const quint64 before = ServerDatabase::logSyncs();
        HttpClient::Result r = server.post(QLatin1String(endpoint), body);
        if (ServerDatabase::logSyncs() < before + 1)
            ++unsynced;
        return r;
    };
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c) {
        clients.emplace_back([&, c] {
            // Half of the clients work as the administrator, half as the operator.
            const QByteArray op = c % 2 ? "2" : "1";
            const QByteArray envelope = R"({"loginflag":"0","accountid":1,"opid":)" + op + ',';
            for (int r = 0; r < kRounds; ++r) {
                const QString name = QStringLiteral("并发%1-%2").arg(c).arg(r);
                const HttpClient::Result ins = postWrite(
                    "AA_Insert1/",
                    envelope + R"("tbname":"aa_unit","fldname":"name,namecode","fldcontent":"')" +
                        name.toUtf8() +
                        R"(','C'","condition":"","repeat":"","tbid":"unitid","billflag":0,"billid":0,)"
                        R"("referbillid":0})");
                ServerReply reply = ServerReply::fromBody(ins.body);
                QString msg, id;
                if (!reply.readText(QStringLiteral("msg"), msg) || !msg.isEmpty() ||
                    !reply.readText(QStringLiteral("mytbid"), id) || id.toLongLong() <= 0) {
                    ++refused;
                    continue;
                }
                Written w{id.toLongLong(), name, 0};
                const HttpClient::Result upd = postWrite(
                    "AA_Update1/",
                    envelope + R"("tbname":"aa_unit","fldcontent":"useflag=)" + QByteArray::number(r + 1) +
                        R"(","checkid":"","checkfld":"","condition":"unitid=)" + id.toUtf8() + R"("})");
                if (serverLoadMsg(upd).isEmpty())
                    w.flag = r + 1;
                else
                    ++refused;
                written[c].push_back(w);
                const HttpClient::Result read = server.post(
                    QStringLiteral("AA_GetPackData/"),
                    envelope +
                        R"("flag":0,"tablename":"v_ss_sale","fldname":"*","sort":"saleid","curpage":1,)"
                        R"("condition":""})");
                if (serverLoadMsg(read).isEmpty())
                    ++readsOk;
            }
        });
    }
    for (std::thread &t : clients)
        t.join();

    ServerDatabase db(server.databaseFile());
    QString error;
    ASSERT_TRUE(db.open(&error)) << error.toStdString();
    int acknowledged = 0;
    for (const std::vector<Written> &ws : written) {
        for (const Written &w : ws) {
            ++acknowledged;
            QSqlQuery q(db.database());
            q.prepare(QStringLiteral("select name, useflag from aa_unit where unitid = ?"));
            q.addBindValue(w.id);
            ASSERT_TRUE(q.exec() && q.next()) << w.name.toStdString() << " acknowledged but not kept";
            EXPECT_EQ(q.value(0).toString(), w.name);
            EXPECT_EQ(q.value(1).toInt(), w.flag) << w.name.toStdString();
        }
    }
    QSqlQuery total(db.database());
    ASSERT_TRUE(total.exec(QStringLiteral("select count(*) from aa_unit where namecode = 'C'")) &&
                total.next());
    EXPECT_EQ(total.value(0).toInt(), acknowledged) << "a row kept that no client was told of";
    // The busy time-out lets writers wait their turn: none is turned away here.
    EXPECT_EQ(refused.load(), 0);
    EXPECT_EQ(unsynced.load(), 0);
    EXPECT_EQ(acknowledged, kClients * kRounds);
    EXPECT_EQ(readsOk.load(), kClients * kRounds);
}

TEST(ServerLoad, MemoryStaysBoundedAfterAThousandRequestsOfOneMegabyte)
{
    TestServer server;
    ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
    const QByteArray pad(1024 * 1024, 'x');
    // Warm up: the workers' connections, the caches, the allocator's arenas. The large link
    // tests come from a logged-in client: before a login no body of a megabyte is read.
    for (int i = 0; i < 20; ++i)
        server.post(QStringLiteral("AA_LinkSrv/"),
                    R"({"loginflag":"0","cltpwd":"test-code","pad":")" + pad + "\"}");
    const qint64 before = serverLoadResidentKb();
    ASSERT_GT(before, 0);

    constexpr int kSenders = 4;
    constexpr int kEach = 250;
    std::atomic<int> answered{0};
    std::vector<std::thread> senders;
    for (int s = 0; s < kSenders; ++s) {
        senders.emplace_back([&] {
            for (int i = 0; i < kEach; ++i) {
                // Half link tests carrying the access code, half a name far too long for its column.
                const HttpClient::Result r =
                    i % 2 ? server.post(QStringLiteral("AA_LinkSrv/"),
                                        R"({"loginflag":"0","cltpwd":"test-code","pad":")" + pad + "\"}")
                          : server.post(QStringLiteral("AA_Update1/"),
                                        R"({"loginflag":"0","accountid":1,"opid":1,"tbname":"aa_unit",)"
                                        R"("fldcontent":"name=')" +
                                            pad + R"('","checkid":"","checkfld":"","condition":"unitid=1"})");
                if (r.ok && r.status == 200)
                    ++answered;
            }
        });
    }
    for (std::thread &t : senders)
        t.join();
    const qint64 after = serverLoadResidentKb();
    EXPECT_EQ(answered.load(), kSenders * kEach);
    RecordProperty("rss_before_kB", int(before));
    RecordProperty("rss_after_kB", int(after));

    // The journal keeps 32 MB of bodies at most; the rest of a request is freed with it.
    // Before the journal was bounded the growth was the whole gigabyte received.
    constexpr qint64 kBoundKb = 96 * 1024;
    EXPECT_LT(after - before, kBoundKb) << "before " << before << " kB, after " << after << " kB";
    EXPECT_LE(server.journal().bodyBytes(), 32LL * 1024 * 1024 + pad.size() + 1024);
    // And the access code it was sent a thousand times is in none of them.
    for (const RequestJournal::Entry &e : server.journal().forEndpoint(QStringLiteral("AA_LinkSrv"))) {
        ASSERT_FALSE(e.body.contains("test-code"));
        ASSERT_TRUE(e.secretIs(QStringLiteral("cltpwd"), QStringLiteral("test-code")));
    }
}

} // namespace
