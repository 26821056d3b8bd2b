/*
 * Carries a change of bills from any thread to the listeners through one object that lives on the
 * application's thread and is never deleted, so queued calls can refer to it.
 */
#include "core/runtime/BillChangeNotice.h"

#include <QCoreApplication>
#include <QMetaObject>

BillChangeNotice &BillChangeNotice::instance()
{
    static BillChangeNotice *notice = [] {
        auto *n = new BillChangeNotice;
        // The first call may come from a worker, whose event loop would not deliver the queued
        // calls.
        if (QCoreApplication *app = QCoreApplication::instance())
            n->moveToThread(app->thread());
        return n;
    }();
    return *notice;
}

void BillChangeNotice::notify()
{
    BillChangeNotice &n = instance();
    // Queued: a save's worker never runs the listeners itself.
    QMetaObject::invokeMethod(
        &n, [&n] { emit n.billsChanged(); }, Qt::QueuedConnection);
}
