#pragma once

#include <QString>

#include <functional>

class MemTable;
class QWidget;

// The subsystems print a bill through the print engine of the printing folder, which they
// cannot see: app/ hands PrintBill over here at start. Without it nothing prints.
using PrintBillRoutine =
    std::function<bool(int designFlag, int billId, const QString &condition, const QString &keyField,
                       MemTable *list, int bumpFlag, int styleId, bool noOutput, QWidget *parent)>;

void SetPrintBillRoutine(PrintBillRoutine routine);
// PrintBill through the routine; false when none is set.
bool RoutePrintBill(int designFlag, int billId, const QString &condition, const QString &keyField,
                    MemTable *list, int bumpFlag, int styleId, bool noOutput, QWidget *parent = nullptr);
