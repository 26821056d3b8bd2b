/*
 * Holds back the ways of closing a dialog while WorkerRegistry counts it as busy, and can postpone
 * its end until the last worker is gone.
 */
#include "core/runtime/WorkerDialog.h"

#include "core/runtime/WorkerRegistry.h"

#include <QCloseEvent>

void WorkerDialog::reject()
{
    if (WorkerRegistry::instance().isBusy(this))
        return;
    QDialog::reject();
}

void WorkerDialog::closeEvent(QCloseEvent *event)
{
    if (WorkerRegistry::refuseCloseWhileBusy(this, event))
        return;
    QDialog::closeEvent(event);
}

void WorkerDialog::doneWhenIdle(int result)
{
    WorkerRegistry &registry = WorkerRegistry::instance();
    if (!registry.isBusy(this)) {
        QDialog::done(result);
        return;
    }
    // A repeated call drops the earlier wait, so the latest result counts.
    disconnect(m_idleClose);
    m_idleClose = connect(&registry, &WorkerRegistry::workerFinished, this, [this, result] {
        // The signal comes for other owners too.
        if (WorkerRegistry::instance().isBusy(this))
            return;
        disconnect(m_idleClose);
        QDialog::done(result);
    });
}
