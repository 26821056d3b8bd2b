/*
 * Writes the SQL of the triggers that refuse bad changes to bills, and recognises their refusals
 * afterwards. statements joins the pieces built by the helpers above it: frozen bills first, then
 * receipt lines, then notes already collected for, and last the column rules made from the script.
 * The refusal texts are shared between the triggers and the isRefusal tests, so both sides follow
 * when a text changes.
 */
#include "server/rules/SchemaRules.h"

#include "server/rules/ColumnRules.h"
#include "server/rules/KeptColumns.h"
#include "server/rules/WritePolicy.h"
#include "server/sql/SqlTokenizer.h"
#include "server/sql/SqlTranslator.h"
#include "server/sql/ValueCheck.h"

#include <QSet>

namespace {
const char *const kFrozenBill = "已审核或已作废的单据不能修改！";
const char *const kNoAuditedNote = "收款明细必须对应一张已审核的送货单！";
const char *const kOtherCustomer = "收款明细的送货单不是本收款单客户的单据，不能收款！";
const char *const kBeyondOwed = "收款金额超过了送货单的未收金额，不能保存！";
const char *const kCollected = "该送货单已被收款，不能反审核、作废、删除或改换客户！";

// Yields a bare select, which can stand alone as a trigger's body or take a "from" or "where" that
// makes the refusal conditional.
QString raise(const QString &text)
{
    return QStringLiteral("select ") + ColumnRules::raiseOf(text);
}

QString raise(const char *text)
{
    return raise(QString::fromUtf8(text));
}

// "new.a is not old.a or new.b is not old.b ..."
QString changed(const QStringList &columns)
{
    QStringList tests;
    // "is not" also sees a change from or to null, where "<>" would give null and the trigger
    // would stay quiet.
    for (const QString &c : columns)
        tests.append(QStringLiteral("new.%1 is not old.%1").arg(c));
    return tests.join(QStringLiteral(" or "));
}

// Whether receipt `c` may collect for note `s`: a customer's receipt for his own notes; a
// typed customer's receipt (no customer record) for the notes of that typed name, named by
// their stored key until the server stores it as 0.
const char *const kSameCustomer =
    "case when c.companyid <> 0 then c.companyid = s.companykey "
    "else (s.companyid is null or s.companyid = 0) and s.kh_name = c.kh_name end";

// What the new line's note owes after the other receipts' lines, and what the line's
// receipt collects for it, both with the line in place.
QString owedAndCollected()
{
    // For a note of 100 with 30 collected by other receipts, a receipt with lines of 50 and 20
    // gives owed 70 and mine 70. Leaving out the line's own receipt from owed keeps its lines from
    // being counted against themselves.
    return QStringLiteral(
               "(select round(s.factamt - %1, 4) as owed, %2 as mine from ss_sale s where s.saleid "
               "= new.referbillid) n")
        .arg(KeptColumns::collected(QStringLiteral("s.saleid"), QStringLiteral("x.chargeid <> new.chargeid")),
             KeptColumns::collected(QStringLiteral("s.saleid"), QStringLiteral("x.chargeid = new.chargeid")));
}

// Money is kept to four places; amounts are compared at that precision.
const char *const kOutside = "%1 < min(0, n.owed) - 0.00005 or %1 > max(0, n.owed) + 0.00005";

QString receiptLineChecks()
{
    // With 70 owed an amount passes from 0 to 70, with -20 owed from -20 to 0, give or take
    // 0.00005. Each arg call fills both places of %1.
    const QString outside = QLatin1String(kOutside);
    // Three statements run in this order, so a line without an audited note is told that first.
    // The last one tests the line and the receipt's sum separately: lines of 150 and -50 on a note
    // owing 100 have a fitting sum, but the 150 alone is refused.
    return raise(kNoAuditedNote) +
           QStringLiteral(" where new.referbilltype is not 0 or not exists (select 1 from ss_sale s where "
                          "s.saleid = new.referbillid and s.billstate = 1); ") +
           raise(kOtherCustomer) +
           QStringLiteral(" where not exists (select 1 from ss_charge c join ss_sale s on s.saleid = "
                          "new.referbillid where c.chargeid = new.chargeid and (") +
           QLatin1String(kSameCustomer) + QStringLiteral(")); ") + raise(kBeyondOwed) +
           QStringLiteral(" from ") + owedAndCollected() + QStringLiteral(" where ") +
           outside.arg(QStringLiteral("new.amt")) + QStringLiteral(" or ") +
           outside.arg(QStringLiteral("n.mine"));
}

} // namespace

QStringList SchemaRules::statements(const QStringList &script)
{
    // Only amounts are listed; the state and date columns must stay free, or an audited bill could
    // never change state.
    const QStringList saleFrozen = {QStringLiteral("totalqty"), QStringLiteral("totaltaxamt"),
                                    QStringLiteral("totalamt"), QStringLiteral("totalcostamt"),
                                    QStringLiteral("discamt"),  QStringLiteral("factamt")};
    const QStringList chargeFrozen = {QStringLiteral("totalamt"), QStringLiteral("discamt"),
                                      QStringLiteral("factamt"), QStringLiteral("invoiceamt")};
    // %1 becomes "new" or "old", the trigger's row. If the bill is not found the test is null and
    // the trigger does not fire.
    const QString saleState = QStringLiteral("(select billstate from ss_sale where saleid = %1.saleid) <> 0");
    const QString chargeState =
        QStringLiteral("(select billstate from ss_charge where chargeid = %1.chargeid) <> 0");
    const QString begin = QStringLiteral(" begin ");
    const QString end = QStringLiteral("; end");
    QStringList s;
    // Bills that are no longer pending.
    s << QStringLiteral("create trigger rule_sale_frozen before update on ss_sale when "
                        "old.billstate <> 0 and (") +
             changed(saleFrozen) + u')' + begin + raise(kFrozenBill) + end;
    s << QStringLiteral("create trigger rule_charge_frozen before update on ss_charge when "
                        "old.billstate <> 0 and (") +
             changed(chargeFrozen) + u')' + begin + raise(kFrozenBill) + end;
    // An insert has only a new row and a delete only an old one, hence the choice of row for each
    // operation.
    for (const char *op : {"insert", "update", "delete"}) {
        const QString row = QLatin1String(qstrcmp(op, "delete") == 0 ? "old" : "new");
        QString saleWhen = saleState.arg(row);
        QString chargeWhen = chargeState.arg(row);
        // An update is tested on both sides, so a line can be moved neither into a frozen bill nor
        // out of one.
        if (qstrcmp(op, "update") == 0) {
            saleWhen += QStringLiteral(" or ") + saleState.arg(QStringLiteral("old"));
            chargeWhen += QStringLiteral(" or ") + chargeState.arg(QStringLiteral("old"));
        }
        s << QStringLiteral("create trigger rule_saleline_%1 before %1 on ss_saledetail when ")
                     .arg(QLatin1String(op)) +
                 saleWhen + begin + raise(kFrozenBill) + end;
        s << QStringLiteral("create trigger rule_chargeline_%1 before %1 on ss_chargedetail when ")
                     .arg(QLatin1String(op)) +
                 chargeWhen + begin + raise(kFrozenBill) + end;
    }

    // What a receipt line collects for.
    s << QStringLiteral("create trigger rule_chargeline_collects_insert after insert on ss_chargedetail") +
             begin + receiptLineChecks() + end;
    // Runs after the write because the receipt's sum has to include the line as it now stands.
    // Updates that set none of these four columns skip the check.
    s << QStringLiteral("create trigger rule_chargeline_collects_update after update of chargeid, "
                        "referbilltype, referbillid, amt on ss_chargedetail") +
             begin + receiptLineChecks() + end;
    // Changing a receipt's customer leaves its lines untouched, so their own triggers would not
    // run; here they are all measured against the customer just written.
    s << QStringLiteral(
             "create trigger rule_charge_customer after update of companyid, kh_name on ss_charge") +
             begin + raise(kOtherCustomer) +
             QStringLiteral(" where exists (select 1 from ss_chargedetail d join ss_sale s on s.saleid = "
                            "d.referbillid and d.referbilltype = 0 join ss_charge c on c.chargeid = "
                            "d.chargeid where d.chargeid = new.chargeid and not (") +
             QLatin1String(kSameCustomer) + QStringLiteral("))") + end;
    // A note that is collected for.
    const QString collected = QStringLiteral(
        "exists (select 1 from ss_chargedetail d where d.referbilltype = 0 and d.referbillid = old.saleid)");
    // Looks at the values, not at which columns were set: writing the same customer again passes,
    // while any state other than 1 is refused. The receipt lines are looked up by the old key, as
    // a changed key would find none.
    s << QStringLiteral("create trigger rule_sale_collected_update before update of saleid, billstate, "
                        "companyid, kh_name on ss_sale when (new.saleid is not old.saleid or new.billstate "
                        "is not 1 or new.companyid is not old.companyid or new.kh_name is not old.kh_name) "
                        "and ") +
             collected + begin + raise(kCollected) + end;
    s << QStringLiteral("create trigger rule_sale_collected_delete before delete on ss_sale when ") +
             collected + begin + raise(kCollected) + end;
    return s + ColumnRules::statements(script);
}

bool SchemaRules::isReceiptLineRefusal(const QString &text)
{
    // Compares the beginning only, so a refusal followed by further text is still found; isRefusal
    // wants the whole text to be equal.
    for (const char *t : {kNoAuditedNote, kOtherCustomer, kBeyondOwed})
        if (text.startsWith(QString::fromUtf8(t)))
            return true;
    return false;
}

// Gives the same condition as the triggers, but with the stored key replaced by the expression
// that works it out. The outer brackets let it be placed after "not" or "and".
QString SchemaRules::sameCustomer()
{
    // Also while an upgrade still works the stored keys out.
    return u'(' +
           QString::fromLatin1(kSameCustomer)
               .replace(QLatin1String("s.companykey"),
                        KeptColumns::workedOut(QStringLiteral("s"), QStringLiteral("companykey"))) +
           u')';
}

QString SchemaRules::beyondOwed()
{
    return QString::fromUtf8(kBeyondOwed);
}

bool SchemaRules::isRefusal(const QString &text)
{
    // Texts raised by the value checks are not in this list; ValueCheck decides about those.
    for (const char *t : {kFrozenBill, kCollected, kNoAuditedNote, kOtherCustomer, kBeyondOwed})
        if (text == QString::fromUtf8(t))
            return true;
    return ValueCheck::isRefusal(text);
}
