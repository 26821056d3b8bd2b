/*
 * Checks a download that asks the server for a file's size, then fetches the text in four slices
 * and joins and decodes them. The two table tests at the top need no server; the fixture tests run
 * the download against the test server and read its journal back through partRanges(). Sizes and
 * positions count the Base64 text that travels, not the decoded bytes. The closing flag is shared
 * between a test and its download, so a hook can set it in mid-transfer. A failed part and a
 * cancel must both leave an empty result and no file in Tmp.
 */
#include "attachments/SegmentedDownload.h"
#include "attachments/TransferSpeed.h"
#include "platform/net/Base64.h"
#include "tests/attachments/AttachmentsFixture.h"

#include <algorithm>

namespace {

using Slice = SegmentedDownload::Slice;

// The quarter is size / 4 rounded down, and the last slice runs on to the end: 103 gives quarters
// of 25 and a last slice of 28. Below 4 the quarter is 0, so the last slice carries everything.
// The 6000000001 case has bounds past 32 bits.
TEST(SegmentedDownloadSlices, FourConsecutiveSlicesWithTheRestInTheLast)
{
    const struct
    {
        qint64 size;
        QVector<Slice> slices;
    } cases[] = {
        {103, {{0, 25}, {25, 50}, {50, 75}, {75, 103}}},
        {3, {{0, 0}, {0, 0}, {0, 0}, {0, 3}}},
        {0, {{0, 0}, {0, 0}, {0, 0}, {0, 0}}},
        {8, {{0, 2}, {2, 4}, {4, 6}, {6, 8}}},
        {6000000001LL,
         {{0, 1500000000},
          {1500000000, 3000000000LL},
          {3000000000LL, 4500000000LL},
          {4500000000LL, 6000000001LL}}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SegmentedDownload::slices(c.size), c.slices) << c.size;
}

// The result is cut down, not rounded: 1023 bytes in a second are 0. No elapsed time, or a
// negative one, gives no speed instead of a division by zero.
TEST(TransferSpeed, WholeKilobytesPerSecondAndNoneBeforeTheFirstMillisecond)
{
    const struct
    {
        qint64 bytes, ms;
        std::optional<qint64> speed;
    } cases[] = {
        {3 * 1024, 1000, 3},
        {1023, 1000, 0},
        {3 * 1024, 0, std::nullopt},
        {5000, -3, std::nullopt}, // a clock set back
        {50LL * 1024 * 1024, 500, 102400},
        {4LL << 40, 1, (4LL << 30) * 1000}, // 4 TB in a millisecond: no 32-bit overflow
    };
    for (const auto &c : cases)
        EXPECT_EQ(TransferSpeed::kbPerSecond(c.bytes, c.ms), c.speed) << c.bytes << "/" << c.ms;
    EXPECT_EQ(TransferSpeed::text(3), QStringLiteral("3K/s"));
}

class SegmentedDownloadTest : public AttachmentsFixture
{
protected:
    // The part requests in the journal as (startpos, endpos), sorted.
    QList<std::pair<qint64, qint64>> partRanges()
    {
        QList<std::pair<qint64, qint64>> out;
        for (const JsonValue &r : requests(QStringLiteral("AA_GetFile_Thread"))) {
            // Part requests carry getflag "1"; the size request carries "0" and is left out.
            if (r.find(QStringLiteral("getflag"))->text() != u"1")
                continue;
            const JsonValue *start = r.find(QStringLiteral("startpos"));
            const JsonValue *end = r.find(QStringLiteral("endpos"));
            EXPECT_TRUE(start->isNumber() && end->isNumber());
            out.append({start->text().toLongLong(), end->text().toLongLong()});
        }
        // Parts may reach the journal in any order, so they are sorted by start and then end. That
        // puts the empty {0, 0} slices before {0, 3}.
        std::sort(out.begin(), out.end());
        return out;
    }
    std::atomic<bool> closing{false};
};

// The stored name of the demo file cola.png; AFailedPartGivesNoBytesAndNoFile compares the
// reported size with that file's Base64 text.
const QString kDemoPng = QStringLiteral("{1A2B3C4D-0001-4E5F-8A9B-0C1D2E3F4A01}.png");

TEST_F(SegmentedDownloadTest, TheSizeRequestComesFirstAndThePartsAskForTheirSlices)
{
    for (qint64 size : {103, 3}) {
        server.journal().clear();
        // The last argument limits the canned reply to the size request, so the file seems to have
        // 103 or 3 characters while the part requests are not matched by it.
        server.setCannedReply(QStringLiteral("AA_GetFile_Thread"),
                              QByteArray("{\"result\":[{\"filesize\":\"") + QByteArray::number(size) +
                                  "\",\"msg\":\"\"}]}",
                              200, "\"getflag\":\"0\"");
        SegmentedDownload download(closing);
        const SegmentedDownload::Result r = download.run(kDemoPng);
        EXPECT_EQ(r.fileSize, size);
        const QList<JsonValue> sent = requests(QStringLiteral("AA_GetFile_Thread"));
        // One size request and four parts. It must stop here on failure, as sent[0] is read next.
        ASSERT_EQ(sent.size(), 5);
        // The size request: every key a text, in the protocol's order.
        QStringList keys;
        for (const auto &m : sent[0].members())
            keys.append(m.key);
        EXPECT_EQ(keys, (QStringList{"loginflag", "accountid", "opid", "fileflag", "fileuid", "getflag",
                                     "startpos", "endpos"}));
        EXPECT_EQ(sent[0].find(QStringLiteral("fileuid"))->text(), kDemoPng);
        EXPECT_TRUE(sent[0].find(QStringLiteral("startpos"))->isString());
        const QList<std::pair<qint64, qint64>> expected =
            size == 103 ? QList<std::pair<qint64, qint64>>{{0, 25}, {25, 50}, {50, 75}, {75, 103}}
                        : QList<std::pair<qint64, qint64>>{{0, 0}, {0, 0}, {0, 0}, {0, 3}};
        EXPECT_EQ(partRanges(), expected) << size;
    }
}

TEST_F(SegmentedDownloadTest, ATwentyMegabyteFileArrivesInFourPartsByteForByte)
{
    // The 20971527 bytes become 27962036 Base64 characters, so a slice is 6990509 of them, above
    // the 5 MB asked for at the end.
    const QByteArray bytes = randomBytes(20 * 1024 * 1024 + 7);
    const QString name = QStringLiteral("{2B3C4D5E-0000-4000-8000-000000000020}.png");
    addAttachment(name, bytes, QStringLiteral("大图.png"), 1);
    // A part writes to its own slot, while the event counter is shared by the four parts and is
    // therefore atomic.
    std::array<qint64, 4> lastRead{};
    std::atomic<int> events{0};
    SegmentedDownload::Hooks hooks;
    qint64 announced = -1;
    hooks.started = [&](qint64 size) { announced = size; };
    hooks.partProgress = [&](int part, qint64, qint64 read, bool *) {
        lastRead[size_t(part)] = read;
        ++events;
    };
    SegmentedDownload download(closing);
    const QString folder = appDir.path() + QStringLiteral("/Tmp");
    const SegmentedDownload::Result r = download.run(name, hooks, folder);
    ASSERT_TRUE(r.complete);
    EXPECT_EQ(announced, Base64::encode(bytes).size());
    EXPECT_EQ(r.bytes.size(), bytes.size());
    // Compared inside EXPECT_TRUE so that a difference does not print 20 MB of bytes.
    EXPECT_TRUE(r.bytes == bytes);
    QFile saved(r.savedFile);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll() == bytes);
    EXPECT_EQ(tmpFiles(), QStringList{name});
    EXPECT_EQ(partRanges().size(), 4);
    EXPECT_GT(events.load(), 4);
    for (qint64 read : lastRead)
        EXPECT_GT(read, 5 * 1024 * 1024); // every part carried its quarter
}

TEST_F(SegmentedDownloadTest, AFailedPartGivesNoBytesAndNoFile)
{
    const QByteArray text = Base64::encode(demoFile("cola.png"));
    // The same division slices() makes, so 2 * quarter is the third part's start. The comma in the
    // pattern below keeps a longer number with the same first digits from matching.
    const qint64 quarter = text.size() / 4;
    // The third part is answered with something that is no reply.
    server.setCannedReply(QStringLiteral("AA_GetFile_Thread"), "<html>busy</html>", 200,
                          "\"startpos\":" + QByteArray::number(2 * quarter) + ",");
    SegmentedDownload download(closing);
    const SegmentedDownload::Result r = download.run(kDemoPng, {}, appDir.path() + QStringLiteral("/Tmp"));
    EXPECT_EQ(r.fileSize, text.size());
    EXPECT_EQ(partRanges().size(), 4);
    EXPECT_FALSE(r.complete);
    EXPECT_TRUE(r.bytes.isEmpty());
    EXPECT_TRUE(r.savedFile.isEmpty());
    EXPECT_TRUE(tmpFiles().isEmpty());
}

TEST_F(SegmentedDownloadTest, AFailedSizeRequestAsksForEmptySlices)
{
    // The name is unknown to the server, so the size stays 0. The four part requests still go out,
    // and the result must not count as complete.
    SegmentedDownload download(closing);
    const SegmentedDownload::Result r =
        download.run(QStringLiteral("{00000000-0000-0000-0000-000000000000}.png"));
    EXPECT_EQ(r.fileSize, 0);
    EXPECT_EQ(partRanges(), (QList<std::pair<qint64, qint64>>{{0, 0}, {0, 0}, {0, 0}, {0, 0}}));
    EXPECT_FALSE(r.complete);
}

TEST_F(SegmentedDownloadTest, ACancelEndsEveryPartAndLeavesNoFile)
{
    const QString name = QStringLiteral("{2B3C4D5E-0000-4000-8000-000000000021}.jpg");
    addAttachment(name, randomBytes(20 * 1024 * 1024), QStringLiteral("大图.jpg"), 1);
    SegmentedDownload::Hooks hooks;
    hooks.partProgress = [&](int, qint64, qint64 read, bool *) {
        // A slice has nearly 7 million characters, so the flag goes up while the part reporting
        // here is far from its end. The hook's bool pointer is left alone: closing by itself has
        // to stop the download.
        if (read > 256 * 1024)
            closing.store(true);
    };
    SegmentedDownload download(closing);
    const SegmentedDownload::Result r = download.run(name, hooks, appDir.path() + QStringLiteral("/Tmp"));
    EXPECT_TRUE(closing.load());
    EXPECT_FALSE(r.complete);
    EXPECT_TRUE(r.bytes.isEmpty());
    EXPECT_TRUE(tmpFiles().isEmpty());
}

} // namespace
