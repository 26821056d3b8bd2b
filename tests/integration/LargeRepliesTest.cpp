#include "core/protocol/RecordRequests.h"
#include "core/protocol/ServerReply.h"
#include "platform/data/MemTable.h"
#include "tests/support/NoteLines.h"
#include "tests/support/TestServer.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

// Large replies are written into blocks the server's threads keep from one reply to the next:
// each reply carries its own bytes, whatever larger one was written in the block before it
// and whatever the other threads write at the same time.
namespace {

constexpr int kLargeReplyLines = 120000;  // some 30 MB of reply
constexpr int kSmallerReplyLines = 45000; // still past the size from which blocks are kept

class LargeRepliesTest : public ::testing::Test
{
protected:
    // Lines of one note with texts of their own (Chinese among them), every line differing.
    static void addLines(const TestServer &server)
    {
        const QString added =
            NoteLines::add(server.databaseFile(), QStringLiteral("LARGE-NOTE"), kLargeReplyLines,
                           QStringLiteral("'货品' || i || hex(randomblob(40))"), QStringLiteral("i * 0.5"));
        ASSERT_TRUE(added.isEmpty()) << added.toStdString();
    }
    // The reply body of the note's first `lines` lines, as the server sends it.
    static QByteArray read(TestServer &server, int lines)
    {
        const QByteArray body =
            R"({"loginflag":"0","accountid":1,"opid":1,"flag":0,"tablename":"ss_saledetail a",)"
            R"("fldname":"a.saledetailid,a.name,a.qty","sort":"a.saledetailid","curpage":1,)"
            R"("condition":"a.saleid in (select saleid from ss_sale where billcode='LARGE-NOTE') )"
            R"(and a.saledetailid < (select min(saledetailid) from ss_saledetail d join ss_sale s )"
            R"(on s.saleid = d.saleid where s.billcode='LARGE-NOTE') + )" +
            QByteArray::number(lines) + R"("})";
        return server.post(QStringLiteral("AA_GetPackData/"), body).body;
    }
    static int rowsOf(const QByteArray &body)
    {
        ServerReply reply = ServerReply::fromBody(body);
        QByteArray stream;
        MemTable t;
        if (!reply.readBase64(QStringLiteral("datacontent"), stream) || !LoadDataContent(t, stream))
            return -1;
        return t.rowCount();
    }
};

TEST_F(LargeRepliesTest, AReplyAfterALargerOneCarriesOnlyItsOwnBytes)
{
    ServerSettings settings = TestServer::defaultSettings();
    settings.workerThreads = 1; // every read in the same thread, and so in its kept block
    TestServer server(settings);
    ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
    addLines(server);

    const QByteArray first = read(server, kSmallerReplyLines);
    const QByteArray large = read(server, kLargeReplyLines);
    const QByteArray again = read(server, kSmallerReplyLines);
    EXPECT_EQ(rowsOf(first), kSmallerReplyLines);
    EXPECT_EQ(rowsOf(large), kLargeReplyLines);
    EXPECT_GT(large.size(), 2 * first.size());
    // Byte for byte what the read gave before the larger reply was written in its block.
    EXPECT_EQ(again.size(), first.size());
    EXPECT_TRUE(again == first);
    EXPECT_TRUE(read(server, kLargeReplyLines) == large);
}

TEST_F(LargeRepliesTest, TwoWorkersWritingLargeRepliesAtOnceEachSendTheirOwn)
{
    ServerSettings settings = TestServer::defaultSettings();
    settings.workerThreads = 2;
    TestServer server(settings);
    ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
    addLines(server);
    const int sizes[2] = {kLargeReplyLines, kSmallerReplyLines};
    QByteArray alone[2];
    for (int i = 0; i < 2; ++i)
        alone[i] = read(server, sizes[i]);
    ASSERT_EQ(rowsOf(alone[0]), kLargeReplyLines);
    ASSERT_EQ(rowsOf(alone[1]), kSmallerReplyLines);

    constexpr int kRounds = 4;
    std::vector<QByteArray> got[2];
    std::vector<std::thread> clients;
    for (int i = 0; i < 2; ++i)
        clients.emplace_back([&, i] {
            for (int r = 0; r < kRounds; ++r)
                got[i].push_back(read(server, sizes[(i + r) % 2]));
        });
    for (std::thread &t : clients)
        t.join();
    for (int i = 0; i < 2; ++i)
        for (int r = 0; r < kRounds; ++r)
            EXPECT_TRUE(got[i][size_t(r)] == alone[(i + r) % 2]) << "client " << i << " round " << r;
}

} // namespace
