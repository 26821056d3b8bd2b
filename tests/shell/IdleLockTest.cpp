#include "tests/shell/MainWindowFixture.h"

#include "platform/sys/IdleInputFilter.h"
#include "platform/sys/X11SessionIdle.h"
#include "shell/IdleLock.h"

#include <QLabel>
#include <QTest>

namespace {

TEST(IdleLockDue, MinutesAgainstIdleSeconds)
{
    struct Case
    {
        int minutes;
        qint64 idle;
        bool due;
    } cases[] = {
        {0, 100000, false}, {-1, 100000, false}, {1, 59, false}, {1, 60, true},
        {1, 61, true},      {5, 299, false},     {5, 300, true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IdleLockDue(c.minutes, c.idle), c.due) << c.minutes << " min, " << c.idle << " s";
}

class IdleLock : public MainWindowFixture
{
protected:
    // Ticks every ten seconds until the lock dialog comes or the limit passes; the idle
    // seconds at which it came, or -1.
    int ticksUntilLock(int limitSeconds, int startIdle)
    {
        int idle = startIdle;
        while (idle <= limitSeconds) {
            advance(10);
            idle += 10;
            tick();
            if (lockDialogs() > 0)
                return idle;
        }
        return -1;
    }
};

TEST_F(IdleLock, KeyboardAndMouseInputAnywhereCountsAsActivity)
{
    openMain();
    IdleInputFilter *filter = IdleInputFilter::instance();
    ASSERT_NE(filter, nullptr);
    advance(45);
    EXPECT_EQ(filter->idleSeconds(), 45);
    QTest::keyClick(main.get(), Qt::Key_A);
    EXPECT_EQ(filter->idleSeconds(), 0);
    advance(30);
    QTest::mouseClick(main->statusPanel(0), Qt::LeftButton);
    EXPECT_EQ(filter->idleSeconds(), 0);
    advance(7);
    EXPECT_EQ(filter->idleSeconds(), 7);
    // Setting the date and time back or forth changes nothing: the tick clock measures.
    Clock::setFixed(now.addSecs(-3600));
    EXPECT_EQ(filter->idleSeconds(), 7);
    Clock::setFixed(now.addDays(2));
    EXPECT_EQ(filter->idleSeconds(), 7);
}

TEST_F(IdleLock, TheSessionsIdleTimeCountsWhenTheWindowSystemKnowsIt)
{
    openMain();
    IdleInputFilter *filter = IdleInputFilter::instance();
    ASSERT_NE(filter, nullptr);
    std::optional<qint64> sessionIdle;
    filter->setSessionIdleSource([&sessionIdle] { return sessionIdle; });
    advance(100);
    struct Case
    {
        std::optional<qint64> session;
        qint64 idle;
    } cases[] = {
        {std::nullopt, 100}, // not known (Wayland, offscreen): this program's input
        {5000, 5},           // input in another program of the session
        {99999, 99},
        {250000, 100}, // the program's own mark is later
        {-5, 0},
    };
    for (const Case &c : cases) {
        sessionIdle = c.session;
        EXPECT_EQ(filter->idleSeconds(), c.idle) << c.session.value_or(-1);
    }
    // The lock follows the session: typing elsewhere keeps it away.
    session().IdleLockMin = 1;
    sessionIdle = 3000;
    tick();
    EXPECT_EQ(lockDialogs(), 0);
    sessionIdle = 61000;
    tick();
    EXPECT_EQ(lockDialogs(), 1);
    filter->setSessionIdleSource(&X11SessionIdle::idleMs);
}

// Input at these seconds after the last timer tick; the lock comes at the first tick at
// which a minute or more has passed since then: between 60 and 70 idle seconds.
class IdleLockAfterInput : public IdleLock, public ::testing::WithParamInterface<int>
{
};

TEST_P(IdleLockAfterInput, ComesBetweenSixtyAndSeventySecondsAndNotBefore)
{
    session().IdleLockMin = 1;
    openMain();
    const int offset = GetParam();
    advance(offset);
    QTest::keyClick(main.get(), Qt::Key_Space);
    int elapsed = offset; // since the load, which started the timer's beat
    int lockedAt = -1;
    for (int k = 1; k <= 10 && lockedAt < 0; ++k) {
        advance(10 * k - elapsed);
        elapsed = 10 * k;
        tick();
        const int idle = elapsed - offset;
        if (lockDialogs() > 0)
            lockedAt = idle;
        else
            EXPECT_LT(idle, 60);
    }
    ASSERT_GE(lockedAt, 60);
    EXPECT_LT(lockedAt, 70);
    EXPECT_EQ(dialogCalls.constLast().mode, 3);
}

INSTANTIATE_TEST_SUITE_P(Offsets, IdleLockAfterInput, ::testing::Values(0, 1, 5, 9));

TEST_F(IdleLock, NeverWhenNoIdleMinutesAreSet)
{
    session().IdleLockMin = 0;
    openMain();
    EXPECT_EQ(ticksUntilLock(3600, 0), -1);
}

TEST_F(IdleLock, HoldsStillWhileAnImportWindowIsOpen)
{
    session().IdleLockMin = 1;
    int locksWhileOpen = -1;
    registerModal(QStringLiteral("TFrm_Clt_InputData1"), [this, &locksWhileOpen](StandInDialog *) {
        for (int i = 0; i < 30; ++i) { // five idle minutes inside the import
            advance(10);
            tick();
        }
        locksWhileOpen = lockDialogs();
    });
    openMain();
    ASSERT_TRUE(main->runMainCommand(QStringLiteral("B_B_Input_GoodsInfo")));
    EXPECT_EQ(locksWhileOpen, 0);
    // Back in the main window the idle time counts again.
    advance(10);
    tick();
    EXPECT_EQ(lockDialogs(), 1);
}

TEST_F(IdleLock, ComesAgainAfterACancelledOperatorChange)
{
    session().IdleLockMin = 1;
    openMain();
    loginSucceeds = false;
    ASSERT_TRUE(main->runMainCommand(QStringLiteral("B_S_ChangeOP")));
    ASSERT_EQ(dialogCalls.size(), 1);
    EXPECT_EQ(dialogCalls[0].mode, 2);
    EXPECT_TRUE(main->LockTM()->isActive());
    const int lockedAt = ticksUntilLock(120, 0);
    EXPECT_GE(lockedAt, 60);
    EXPECT_LT(lockedAt, 70);
}

TEST_F(IdleLock, TimerIsOffWhileTheLockDialogRunsAndBackAfterTheUnlock)
{
    session().IdleLockMin = 1;
    bool timerDuringDialog = true;
    TFrm_Main::SetReloginDialogRunner([&](TFrm_Main *m, TFrm_Main::ReloginDialog d, int mode) {
        dialogCalls.append({d, mode});
        timerDuringDialog = m->LockTM()->isActive();
        session().LoggedIn = true;
        return true;
    });
    openMain();
    advance(60);
    tick();
    ASSERT_EQ(lockDialogs(), 1);
    EXPECT_FALSE(timerDuringDialog);
    ASSERT_TRUE(waitIdle());
    EXPECT_TRUE(main->LockTM()->isActive());
    EXPECT_EQ(main->LoadedOnce, 1);
    // The unlock counts as input: no second lock at the next tick.
    advance(10);
    tick();
    EXPECT_EQ(lockDialogs(), 1);
}

} // namespace
