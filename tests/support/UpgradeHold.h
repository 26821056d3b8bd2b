#pragma once

#include <QString>

#include <memory>
#include <vector>

// Holds the upgrade's work over the rows (SchemaUpgrade::finish) before chosen steps: a step
// and how many of its kind went before ("fill" 2: before the third batch of notes), or
// stops it there as a kill would. Sets the notes per batch while it lives; lets the work
// go when released or destroyed.
class UpgradeHold
{
public:
    struct Point
    {
        QString step;
        int at = 0;
    };
    UpgradeHold(std::vector<Point> points, bool stop, int batchNotes);
    ~UpgradeHold();
    UpgradeHold(const UpgradeHold &) = delete;
    UpgradeHold &operator=(const UpgradeHold &) = delete;

    // Whether the work reached the next point within 10 s.
    bool waitHeld();
    void release();

private:
    struct State;
    std::shared_ptr<State> m_state; // the work's too, while it calls in
};
