/*
 * Describes the receipt's state changes as data: each step's SQL, the states it starts from and
 * the wording of its refusal. Audit and undo audit are updates that differ in emp_date, step 4 is
 * a delete, and voiding has only a refusal text.
 */
#include "server/rules/ChargeStateRules.h"

#include "server/rules/ChargeRules.h"

BillStateRules ChargeStateRules()
{
    BillStateRules r;
    r.table = QStringLiteral("ss_charge");
    r.key = QStringLiteral("chargeid");
    r.name = QStringLiteral("收款单");
    r.logFlag = 3;
    // Two placeholders here, the date before the key, where the other steps have the key's alone;
    // this is also the one step marked true.
    r.steps.insert(0, {{0},
                       QStringLiteral("update %1 set billstate = 1, emp_date = ? where %2 = ?"),
                       true,
                       QStringLiteral("只有待审核的单据才能审核！"),
                       QStringLiteral("审核"),
                       {}});
    r.steps.insert(1, {{1},
                       QStringLiteral("update %1 set billstate = 0, emp_date = null where %2 = ?"),
                       false,
                       QStringLiteral("只有已审核的单据才能反审核！"),
                       QStringLiteral("反审核"),
                       {}});
    // The lines go with the receipt, and their notes owe that money again.
    r.steps.insert(4, {{0},
                       QStringLiteral("delete from %1 where %2 = ?"),
                       false,
                       QStringLiteral("只有待审核的单据才能删除！"),
                       QStringLiteral("删除"),
                       {},
                       &ChargeRules::notesOf});
    r.unsupportedRefusal = QStringLiteral("收款单不能作废！");
    return r;
}
