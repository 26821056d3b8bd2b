/*
 * Runs workers against a small list window and checks the busy span around their work. The tests
 * that need a worker hand RunWorker a plan whose first part freezes the model and shows the wait
 * text and whose third part undoes both, then pump the event loop until WorkerRegistry reports the
 * window idle. Steps that touch widgets go back to the UI thread through Synchronize or SyncStep,
 * so they run while the test is pumping.
 */
#include "core/runtime/BusyWorker.h"
#include "core/runtime/SyncProcedure.h"
#include "core/runtime/WorkerRegistry.h"
#include "platform/data/MemTable.h"
#include "platform/data/MemTableModel.h"
#include "shell/TFrm_WaitLoading1.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDeadlineTimer>
#include <QLabel>
#include <QSemaphore>
#include <QWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

namespace {

// A list window as the business windows build it: a table, its model, the worker pattern.
class ListWindow : public QWidget
{
public:
    MemTable table;
    // Takes the address of table, so table has to stay declared before it.
    MemTableModel model{&table};
    QString shownMessage;

    void ShowMsg(const QString &text) { shownMessage = text; }
    void FailingStep(int) { throw std::runtime_error("step failed"); }

    // The start and end parts must mirror each other: whatever the first freezes or shows, the
    // third has to thaw or hide. Both capture this, so the window must outlive its worker.
    WorkerPlan plan(std::function<void()> work)
    {
        return {[this] {
                    model.freeze();
                    TFrm_WaitLoading1::showShared(QStringLiteral("正在加载数据，请稍候......"), this);
                },
                std::move(work),
                [this] {
                    model.thaw();
                    TFrm_WaitLoading1::hideShared(this);
                },
                {}};
    }

protected:
    void closeEvent(QCloseEvent *event) override
    {
        if (!WorkerRegistry::refuseCloseWhileBusy(this, event))
            event->accept();
    }
};

bool waitUntilIdle(const QObject *owner)
{
    QDeadlineTimer deadline(10000);
    // A worker's Synchronize needs the UI thread's event loop, so events are processed while
    // waiting; a plain blocking wait would leave the worker stuck. The deadline of 10 seconds ends
    // the loop if it hangs anyway.
    while (WorkerRegistry::instance().isBusy(owner) && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QCoreApplication::processEvents();
    return !WorkerRegistry::instance().isBusy(owner);
}

class WorkerPattern : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Frm_WaitLoading1 = new TFrm_WaitLoading1;
        window.show();
    }
    void TearDown() override
    {
        // Nulled as well, because window is a member and is destroyed after TearDown, when this
        // form is already gone.
        delete Frm_WaitLoading1;
        Frm_WaitLoading1 = nullptr;
    }
    ListWindow window;
};

TEST_F(WorkerPattern, BusySpanDisablesWindowAndShowsWaitText)
{
    std::atomic<bool> sawDisabled{false};
    QString textDuringWork;
    RunWorker(&window, window.plan([&] {
        Synchronize([&] {
            sawDisabled = !window.isEnabled() && window.model.isFrozen() && Frm_WaitLoading1->isVisible();
            textDuringWork = Frm_WaitLoading1->LB_Content()->text();
        });
    }));
    ASSERT_TRUE(waitUntilIdle(&window));
    EXPECT_TRUE(sawDisabled);
    EXPECT_EQ(textDuringWork, QStringLiteral("正在加载数据，请稍候......"));
    EXPECT_TRUE(window.isEnabled());
    EXPECT_FALSE(window.model.isFrozen());
    EXPECT_FALSE(Frm_WaitLoading1->isVisible());
    EXPECT_TRUE(Frm_WaitLoading1->LB_Content()->text().isEmpty());
}

TEST_F(WorkerPattern, FailuresInWorkOrStepStillEndTheBusySpan)
{
    std::atomic<bool> laterStepRan{false};
    const std::function<void()> failures[] = {
        [] { throw std::runtime_error("request failed"); },
        [&] {
            // The step throws on the UI thread; laterStepRan staying false shows that the failure
            // also ends the work that asked for the step.
            SyncStep(&window, &ListWindow::FailingStep, 1);
            laterStepRan = true;
        },
    };
    for (const auto &work : failures) {
        RunWorker(&window, window.plan(work));
        ASSERT_TRUE(waitUntilIdle(&window));
        EXPECT_TRUE(window.isEnabled());
        EXPECT_FALSE(window.model.isFrozen());
        EXPECT_FALSE(Frm_WaitLoading1->isVisible());
    }
    EXPECT_FALSE(laterStepRan);
}

TEST_F(WorkerPattern, WindowStaysOpenUntilItsWorkerEnds)
{
    // Holds the worker busy until the test has tried to close the window.
    QSemaphore release;
    RunWorker(&window, window.plan([&] { release.acquire(); }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(WorkerRegistry::instance().isBusy(&window));
    EXPECT_FALSE(window.close());
    EXPECT_TRUE(window.isVisible());
    release.release();
    ASSERT_TRUE(waitUntilIdle(&window));
    EXPECT_TRUE(window.close());
}

TEST_F(WorkerPattern, StepFromTheUiThreadRunsAtOnce)
{
    SyncStep(&window, &ListWindow::ShowMsg, QStringLiteral("直接"));
    EXPECT_EQ(window.shownMessage, QStringLiteral("直接"));
}

TEST_F(WorkerPattern, StepKeepsItsOwnCopyOfTheText)
{
    RunWorker(&window, window.plan([&] {
        QString text = QStringLiteral("保存失败！");
        TThreadProcedureRef holder;
        NewSyncProc(holder, &window, &ListWindow::ShowMsg, text);
        // Changed between making the step and running it, so a step that held a reference would
        // show this text instead.
        text = QStringLiteral("changed");
        Synchronize(holder);
    }));
    ASSERT_TRUE(waitUntilIdle(&window));
    EXPECT_EQ(window.shownMessage, QStringLiteral("保存失败！"));
}

} // namespace
