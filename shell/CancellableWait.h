#pragma once

#include <QString>
#include <QtGlobal>

#include <atomic>
#include <memory>

class QWidget;

// One busy span of the shared wait window that the operator may end, shared by the UI
// steps of a worker and its work (hold it in a shared_ptr): his cancel, which the work
// looks at between its chunks, and the work's progress, shown after the wait text as a
// percentage.
class CancellableWait : public std::enable_shared_from_this<CancellableWait>
{
public:
    explicit CancellableWait(QString text) : m_text(std::move(text)) {}

    // UI thread: the busy-on and busy-off steps (the wait window, the caller disabled and
    // enabled again).
    void show(QWidget *caller);
    void hide(QWidget *caller);

    // Any thread.
    bool cancelled() const { return m_cancelled.load(); }
    void cancel() { m_cancelled.store(true); }

    // Work: shows done of total as a percentage when the figure has changed, through one
    // step on the UI thread; false once the operator has cancelled.
    bool progress(qint64 done, qint64 total);

private:
    const QString m_text;
    std::atomic<bool> m_cancelled{false};
    int m_percent = -1; // work only
};
