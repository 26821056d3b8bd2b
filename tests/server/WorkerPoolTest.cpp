#include "server/net/WorkerPool.h"
#include "server/store/ServerSettings.h"
#include "server/store/SessionStore.h"
#include "tests/support/DemoDatabaseFile.h"

#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <vector>

namespace {

constexpr int kReaders = 4;

class WorkerPoolTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        settings.databaseFile = dir.filePath(QStringLiteral("pool.sqlite"));
        settings.cheapDemoHashes = true;
        QString error;
        ASSERT_TRUE(DemoDatabaseFile::copyTo(settings.databaseFile, settings, &error)) << error.toStdString();
        pool = std::make_unique<WorkerPool>(settings, sessions);
        ASSERT_TRUE(pool->start(kReaders, &error)) << error.toStdString();
        token = sessions.open({1, 1, QString()});
    }

    RequestDispatcher::Request read() const
    {
        return {QStringLiteral("AA_GetPackData"),
                true,
                R"({"loginflag":"0","accountid":1,"opid":1,"flag":0,"tablename":"v_aa_goodslist a",)"
                R"("fldname":"*","sort":"goodsid asc","curpage":1,"condition":""})",
                token,
                {}};
    }

    // Submits `count` reads at once and waits for their answers: the threads that answered
    // and whether every one was a page.
    std::vector<QThread *> answer(int count, bool *allPages)
    {
        std::mutex mutex;
        std::condition_variable done;
        std::vector<QThread *> threads;
        int pages = 0;
        for (int i = 0; i < count; ++i) {
            pool->submit(read(), [&](RequestDispatcher::Reply reply) {
                std::lock_guard lock(mutex);
                threads.push_back(QThread::currentThread());
                if (reply.status == 200 && reply.body.contains("\"datacount\""))
                    ++pages;
                done.notify_all();
            });
        }
        std::unique_lock lock(mutex);
        done.wait_for(lock, std::chrono::seconds(30), [&] { return int(threads.size()) == count; });
        *allPages = pages == count;
        return threads;
    }

    QTemporaryDir dir;
    ServerSettings settings;
    SessionStore sessions;
    std::unique_ptr<WorkerPool> pool;
    QByteArray token;
};

// A client's reads come one after another: the reader idle last answers each, so one
// reader's connection stays warm and the others are not woken. (A reader held off its CPU
// past the pause may miss its turn on a loaded machine; taken in a ring, each reader would
// answer a quarter of them.)
TEST_F(WorkerPoolTest, ReadsOneAfterAnotherAreAnsweredByTheReaderIdleLast)
{
    constexpr int kReads = 12;
    std::map<QThread *, int> answered;
    for (int i = 0; i < kReads; ++i) {
        bool page = false;
        const std::vector<QThread *> threads = answer(1, &page);
        ASSERT_EQ(threads.size(), 1u);
        EXPECT_TRUE(page);
        ++answered[threads.front()];
        // The client looks at its page before it asks again.
        QThread::msleep(30);
    }
    int most = 0;
    for (const auto &[thread, count] : answered)
        most = std::max(most, count);
    EXPECT_GE(most, kReads - 2) << answered.size() << " readers answered";
}

// Reads that come together are all answered, however the readers' wakes cross.
TEST_F(WorkerPoolTest, ReadsThatComeTogetherAreAllAnswered)
{
    for (int round = 0; round < 5; ++round) {
        bool pages = false;
        EXPECT_EQ(answer(3 * kReaders, &pages).size(), size_t(3 * kReaders));
        EXPECT_TRUE(pages);
    }
}

} // namespace
