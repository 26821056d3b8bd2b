/*
 * Both ways out, reject and the close event, ask WorkerRegistry first and stop there while it
 * reports the dialog busy.
 */
#include "core/WorkerDialog.h"

#include "core/WorkerRegistry.h"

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
