/*
 * Describes the state changes of a delivery note as data, which other code carries out. Each step,
 * numbered 0 to 4, holds the states it may start from, its SQL, a flag, the refusal for a wrong
 * state, the action's name and, for two of them, a further check. In the SQL %1 stands for the
 * table and %2 for the key column.
 */
#include "server/rules/SaleStateRules.h"

#include "server/rules/RuleContext.h"

#include <QVariant>

namespace {

// The number of a receipt with a line for the note, empty when there is none.
QString saleStateReceiptFor(const RuleContext &context, qint64 saleId)
{
    // A referbilltype of 0 marks a line that refers to a delivery note. With several receipts the
    // one with the lowest chargeid is named.
    return context
        .scalar(QStringLiteral(
                    "select c.billcode from ss_chargedetail d join ss_charge c on c.chargeid = d.chargeid "
                    "where d.referbilltype = 0 and d.referbillid = ? order by c.chargeid limit 1"),
                {saleId})
        .toString();
}

} // namespace

BillStateRules SaleStateRules()
{
    BillStateRules r;
    r.table = QStringLiteral("ss_sale");
    r.key = QStringLiteral("saleid");
    r.name = QStringLiteral("送货单");
    r.logFlag = 2;
    // The flag is true just for the two steps whose SQL takes a date, which is bound ahead of the
    // id.
    r.steps.insert(0, {{0},
                       QStringLiteral("update %1 set billstate = 1, emp_date = ? where %2 = ?"),
                       true,
                       QStringLiteral("只有待审核的单据才能审核！"),
                       QStringLiteral("审核"),
                       {}});
    r.steps.insert(1,
                   {{1},
                    QStringLiteral("update %1 set billstate = 0, emp_date = null where %2 = ?"),
                    false,
                    QStringLiteral("只有已审核的单据才能反审核！"),
                    QStringLiteral("反审核"),
                    [](const RuleContext &context, qint64 id) {
                        // The check answers with the refusal's text, or an empty string when no
                        // receipt names the note.
                        const QString receipt = saleStateReceiptFor(context, id);
                        return receipt.isEmpty()
                                   ? QString()
                                   : QStringLiteral("该送货单已被收款单“%1”收款，不能反审核！").arg(receipt);
                    }});
    // Both pending and audited notes can be voided, so the wrong-state refusal only has to speak
    // of a note already void.
    r.steps.insert(2, {{0, 1},
                       QStringLiteral("update %1 set billstate = 2, zf_date = ? where %2 = ?"),
                       true,
                       QStringLiteral("该送货单已作废！"),
                       QStringLiteral("作废"),
                       [](const RuleContext &context, qint64 id) {
                           const QString receipt = saleStateReceiptFor(context, id);
                           return receipt.isEmpty()
                                      ? QString()
                                      : QStringLiteral("该送货单已被收款单“%1”收款，不能作废！").arg(receipt);
                       }});
    // The way back leads to 0 even for a note that was audited when voided; it has to be audited
    // again before a receipt can collect for it.
    r.steps.insert(3, {{2},
                       QStringLiteral("update %1 set billstate = 0, zf_date = null where %2 = ?"),
                       false,
                       QStringLiteral("只有已作废的单据才能反作废！"),
                       QStringLiteral("反作废"),
                       {}});
    // The lines go with the note (on delete cascade).
    r.steps.insert(4, {{0},
                       QStringLiteral("delete from %1 where %2 = ?"),
                       false,
                       QStringLiteral("只有待审核的单据才能删除！"),
                       QStringLiteral("删除"),
                       {}});
    return r;
}
