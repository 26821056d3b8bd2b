#pragma once

#include <QObject>

// Told whenever the server took a change of bills (a note or receipt saved or imported, a
// bill audited, voided or deleted), from any thread; windows that show figures of the day
// listen to billsChanged on the UI thread.
class BillChangeNotice : public QObject
{
    Q_OBJECT
public:
    static BillChangeNotice &instance();
    static void notify();

signals:
    void billsChanged();

private:
    BillChangeNotice() = default;
};
