/*
 * Links the shared wait window's cancel button to a flag that the work polls through progress.
 */
#include "shell/CancellableWait.h"

#include "core/runtime/SyncProcedure.h"
#include "shell/TFrm_WaitLoading1.h"

#include <algorithm>

void CancellableWait::show(QWidget *caller)
{
    // The window forgets its cancel at the span's end, and with it this span.
    TFrm_WaitLoading1::showSharedCancellable(m_text, caller, [wait = shared_from_this()] { wait->cancel(); });
}

void CancellableWait::hide(QWidget *caller)
{
    TFrm_WaitLoading1::hideShared(caller);
}

bool CancellableWait::progress(qint64 done, qint64 total)
{
    if (cancelled())
        return false;
    if (total > 0) {
        // Dividing total first avoids overflow in done * 100. For 125 of 250 the step is 2, giving
        // 62; small totals are coarse, and the clamp caps them at 100.
        const int percent = int(std::clamp<qint64>(done / std::max<qint64>(1, total / 100), 0, 100));
        if (percent != m_percent) {
            m_percent = percent;
            const QString text = m_text + QString::number(percent) + u'%';
            Synchronize([text] { TFrm_WaitLoading1::setSharedText(text); });
        }
    }
    return !cancelled();
}
