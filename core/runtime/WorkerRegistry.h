#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>

class QCloseEvent;
class QThread;

// Knows which windows have a worker running, so that a window is not closed or freed
// while its worker still fills its tables. Lives on the UI thread.
class WorkerRegistry : public QObject
{
    Q_OBJECT
public:
    static WorkerRegistry &instance();

    void begin(QObject *owner);
    void track(QThread *thread);
    void end(QObject *owner, QThread *thread);
    bool isBusy(const QObject *owner) const;
    int runningCount() const { return int(m_threads.size()); }

    // For a window's close event: refuses the close while the window's worker runs.
    static bool refuseCloseWhileBusy(const QObject *window, QCloseEvent *event);
    // Lets the UI thread serve the workers' steps until every worker has ended, or the
    // time is up; true when none runs any more.
    bool waitForAll(int timeoutMs);

Q_SIGNALS:
    void workerFinished(QObject *owner);

private:
    QHash<const QObject *, int> m_busy;
    QSet<QThread *> m_threads;
};
