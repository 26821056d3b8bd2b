/*
 * Hooks into SchemaUpgrade's steps and, at the chosen points, either blocks the thread that runs
 * the step or answers false. The hook and the object's methods share one State under its mutex:
 * the hook raises held for waitHeld(), then sleeps until release() raises go.
 */
#include "tests/support/UpgradeHold.h"

#include "server/store/SchemaUpgrade.h"

#include <QHash>

#include <chrono>
#include <condition_variable>
#include <mutex>

struct UpgradeHold::State
{
    std::vector<Point> points;
    bool stop = false;
    std::mutex mutex;
    std::condition_variable changed;
    QHash<QString, int> seen;
    bool held = false;
    bool go = false;
};

UpgradeHold::UpgradeHold(std::vector<Point> points, bool stop, int batchNotes)
    : m_state(std::make_shared<State>())
{
    m_state->points = std::move(points);
    m_state->stop = stop;
    SchemaUpgrade::setBatchNotes(batchNotes);
    SchemaUpgrade::setStepHook([state = m_state](const QString &step) {
        std::unique_lock lock(state->mutex);
        // Counts from zero per step name: the third "fill" call gets 2.
        const int seen = state->seen[step]++;
        for (const Point &p : state->points)
            if (p.step == step && p.at == seen) {
                if (state->stop)
                    return false;
                state->held = true;
                state->changed.notify_all();
                state->changed.wait(lock, [&] { return state->go; });
                // Used up here, so the next point blocks again; a release() made before a hold
                // lets that hold pass at once.
                state->go = false;
            }
        return true;
    });
}

UpgradeHold::~UpgradeHold()
{
    SchemaUpgrade::setStepHook(nullptr);
    SchemaUpgrade::setBatchNotes(0);
    release();
}

bool UpgradeHold::waitHeld()
{
    std::unique_lock lock(m_state->mutex);
    const bool held =
        m_state->changed.wait_for(lock, std::chrono::seconds(10), [this] { return m_state->held; });
    // Cleared so that the next call waits for a new hold.
    m_state->held = false;
    return held;
}

void UpgradeHold::release()
{
    std::lock_guard lock(m_state->mutex);
    m_state->go = true;
    m_state->changed.notify_all();
}
