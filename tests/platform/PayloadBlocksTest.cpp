#include "platform/net/PayloadBlocks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

// A thread's kept blocks: taken again only when nothing else holds them, within bounds.
namespace {

constexpr qsizetype kMB = 1024 * 1024;

class PayloadBlocksTest : public ::testing::Test
{
protected:
    void SetUp() override { PayloadBlocks::release(); }
    void TearDown() override { PayloadBlocks::release(); }
};

// A block of its own, as a payload larger than any kept one takes (only room: no page touched).
QByteArray freshBlock(qsizetype capacity)
{
    QByteArray b;
    b.reserve(capacity);
    return b;
}

// A filled block as a reply leaves it: its bytes written, its room as taken.
QByteArray filledBlock(qsizetype capacity, qsizetype size, char fill)
{
    QByteArray b = PayloadBlocks::take(capacity);
    b.resize(size);
    std::memset(b.data(), fill, size_t(size));
    return b;
}

TEST_F(PayloadBlocksTest, ABlockIsTakenAgainOnlyOnceNothingElseHoldsIt)
{
    QByteArray reply = filledBlock(20 * kMB, 20 * kMB, 'a');
    const char *const storage = reply.constData();
    PayloadBlocks::keep(reply);
    EXPECT_EQ(PayloadBlocks::keptBytes(), reply.capacity());

    // Still on its way out: the next payload gets a block of its own, the reply stays whole.
    QByteArray next = PayloadBlocks::take(10 * kMB);
    EXPECT_NE(next.constData(), storage);
    EXPECT_TRUE(next.isEmpty());
    next.resize(10 * kMB);
    std::memset(next.data(), 'b', size_t(next.size()));
    EXPECT_EQ(reply, QByteArray(20 * kMB, 'a'));

    // Sent and let go of: the same storage serves the next payload, empty.
    reply = QByteArray();
    next = QByteArray();
    const QByteArray again = PayloadBlocks::take(10 * kMB);
    EXPECT_EQ(again.constData(), storage);
    EXPECT_TRUE(again.isEmpty());
    EXPECT_GE(again.capacity(), 20 * kMB);
    EXPECT_EQ(PayloadBlocks::keptBytes(), 0);
}

TEST_F(PayloadBlocksTest, BlocksTooSmallOrTooLargeAreNotKept)
{
    for (const qsizetype capacity : {PayloadBlocks::kMinBlock / 2, PayloadBlocks::kKeptBytes + kMB}) {
        QByteArray b = PayloadBlocks::take(capacity);
        PayloadBlocks::keep(b);
        EXPECT_EQ(PayloadBlocks::keptBytes(), 0) << capacity;
    }
}

TEST_F(PayloadBlocksTest, AThreadKeepsItsTwoLargestBlocks)
{
    qsizetype largest = 0, second = 0;
    for (const qsizetype mb : {12, 40, 16, 30}) {
        QByteArray b = freshBlock(mb * kMB);
        PayloadBlocks::keep(b);
        if (mb == 40)
            largest = b.capacity();
        if (mb == 30)
            second = b.capacity();
    }
    EXPECT_EQ(PayloadBlocks::keptBytes(), largest + second);
    // A block larger than what is asked serves whole: the largest first.
    EXPECT_EQ(PayloadBlocks::take(kMB).capacity(), largest);
    EXPECT_EQ(PayloadBlocks::take(kMB).capacity(), second);
    EXPECT_EQ(PayloadBlocks::take(35 * kMB).capacity(), 35 * kMB); // fresh
}

TEST_F(PayloadBlocksTest, AllThreadsTogetherKeepNoMoreThanTheBudget)
{
    const qsizetype block = PayloadBlocks::kKeptBytes / 2 - kMB;
    const auto keepTwo = [&] {
        for (int i = 0; i < 2; ++i)
            PayloadBlocks::keep(freshBlock(block));
    };
    keepTwo();
    EXPECT_EQ(PayloadBlocks::keptBytes(), 2 * block);
    EXPECT_EQ(PayloadBlocks::keptBytesOfAllThreads(), PayloadBlocks::keptBytes());
    qsizetype keptThere = -1;
    std::thread other([&] {
        keepTwo();
        keptThere = PayloadBlocks::keptBytes();
        EXPECT_LE(PayloadBlocks::keptBytesOfAllThreads(), PayloadBlocks::kKeptBytes);
    });
    other.join();
    EXPECT_EQ(keptThere, 0); // the budget is this thread's already
    // What an ended thread kept went back with it.
    EXPECT_EQ(PayloadBlocks::keptBytesOfAllThreads(), PayloadBlocks::keptBytes());
}

} // namespace
