#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>

// The caller's hold on a long read of a workbook: between chunks and records the reader
// tells it how far the part in hand has come, and the caller answers whether to go on.
// Once it has said no, every later step says stop as well, and the read fails with
// stoppedText(). Used on the reading thread only.
class SheetReadProgress
{
public:
    // done of total bytes of the part in hand (total 0 when unknown); false: stop.
    using Hook = std::function<bool(qint64 done, qint64 total)>;

    void setHook(Hook hook) { m_hook = std::move(hook); }
    // At the start of each read.
    void reset() { m_stopped = false; }
    bool step(qint64 done, qint64 total);
    bool stopped() const { return m_stopped; }

    static QString stoppedText();

private:
    Hook m_hook;
    bool m_stopped = false;
};
