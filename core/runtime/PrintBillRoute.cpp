/*
 * Holds one process-wide routine and forwards bill prints to it; setting another replaces it.
 */
#include "core/runtime/PrintBillRoute.h"

namespace {
PrintBillRoutine &printBillRoutine()
{
    static PrintBillRoutine routine;
    return routine;
}
} // namespace

void SetPrintBillRoutine(PrintBillRoutine routine)
{
    printBillRoutine() = std::move(routine);
}

bool RoutePrintBill(int designFlag, int billId, const QString &condition, const QString &keyField,
                    MemTable *list, int bumpFlag, int styleId, bool noOutput, QWidget *parent)
{
    const PrintBillRoutine &routine = printBillRoutine();
    // An empty std::function tests false, so the call is skipped rather than throwing
    // std::bad_function_call.
    return routine &&
           routine(designFlag, billId, condition, keyField, list, bumpFlag, styleId, noOutput, parent);
}
