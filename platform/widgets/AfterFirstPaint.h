#pragma once

#include <QObject>

#include <functional>

class QWidget;

// Runs a step once a window has been painted for the first time, in the event loop's next
// turn: work the window does not need for its first look waits until it is seen.
class AfterFirstPaint : public QObject
{
public:
    // The step runs at most once; it is dropped with the window.
    static void run(QWidget *window, std::function<void()> step);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    AfterFirstPaint(QWidget *window, std::function<void()> step);

    std::function<void()> m_step;
};
