/*
 * Asks the caller's hook whether to go on and remembers a no until reset().
 */
#include "platform/sheet/SheetReadProgress.h"

bool SheetReadProgress::step(qint64 done, qint64 total)
{
    if (!m_stopped && m_hook && !m_hook(done, total))
        m_stopped = true;
    return !m_stopped;
}

QString SheetReadProgress::stoppedText()
{
    return QStringLiteral("读取已取消。");
}
