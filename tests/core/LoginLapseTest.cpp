// The recovery from a lapsed login as requests meet it from workers and the UI thread at
// once: one login dialog, and every request sent before it takes its outcome.
#include "core/protocol/LoginLapse.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

namespace {

class LoginLapseRecovery : public ::testing::Test
{
protected:
    void TearDown() override { LoginLapse::setRecovery({}); }

    // Runs `count` workers that each meet the lapse of a request sent at `sentAt`; the UI
    // thread serves them until all have their answer.
    std::vector<int> fromWorkers(int count, quint64 sentAt)
    {
        std::vector<int> answers(size_t(count), -1);
        std::vector<std::unique_ptr<QThread>> threads;
        for (int i = 0; i < count; ++i)
            threads.emplace_back(QThread::create(
                [&answers, i, sentAt] { answers[size_t(i)] = LoginLapse::recover(sentAt) ? 1 : 0; }));
        for (auto &t : threads)
            t->start();
        QDeadlineTimer deadline(20000);
        for (auto &t : threads)
            while (!t->wait(10) && !deadline.hasExpired())
                QCoreApplication::processEvents();
        return answers;
    }
};

TEST_F(LoginLapseRecovery, WithoutARecoveryNothingIsSentAgain)
{
    EXPECT_FALSE(LoginLapse::recover(LoginLapse::generation()));
}

TEST_F(LoginLapseRecovery, WorkersMeetingTheLapseTogetherGetOneDialog)
{
    struct Case
    {
        bool loggedIn;
    } cases[] = {{true}, {false}};
    for (const Case &c : cases) {
        std::atomic<int> dialogs = 0;
        const QThread *ui = QThread::currentThread();
        bool onUi = true;
        LoginLapse::setRecovery([&] {
            onUi = onUi && QThread::currentThread() == ui;
            ++dialogs;
            // The operator takes his time: the other workers meet the lapse meanwhile.
            QThread::msleep(100);
            return c.loggedIn;
        });
        const quint64 sentAt = LoginLapse::generation();
        const std::vector<int> answers = fromWorkers(4, sentAt);
        EXPECT_EQ(dialogs, 1) << c.loggedIn;
        EXPECT_TRUE(onUi);
        EXPECT_EQ(answers, std::vector<int>(4, c.loggedIn ? 1 : 0)) << c.loggedIn;
        // A request sent after that recovery meets a lapse of its own.
        EXPECT_EQ(LoginLapse::recover(LoginLapse::generation()), c.loggedIn);
        EXPECT_EQ(dialogs, 2);
    }
}

TEST_F(LoginLapseRecovery, ARequestFromInsideTheDialogDoesNotWaitForIt)
{
    bool inner = true;
    int dialogs = 0;
    LoginLapse::setRecovery([&] {
        ++dialogs;
        // A lookup of the dialog's own meets the lapse: it gets its answer at once.
        inner = LoginLapse::recover(LoginLapse::generation());
        return true;
    });
    EXPECT_TRUE(LoginLapse::recover(LoginLapse::generation()));
    EXPECT_FALSE(inner);
    EXPECT_EQ(dialogs, 1);
}

} // namespace
