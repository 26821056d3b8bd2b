/*
 * Builds the SQL text of the triggers that make SQLite refuse bad writes to the sale and charge
 * tables and their detail lines, and recognises those refusals again by their text. statements()
 * puts each trigger together from shared pieces: raise() for the abort, changed() for the
 * comparison of columns, receiptLineChecks() for what a receipt line may collect. The message
 * constants and kNumbers feed both the triggers and isRefusal(), so the wording a trigger raises
 * is the wording that is looked for later. A new refusal therefore has to be added on both sides.
 */
#include "server/SchemaRules.h"

#include "server/ValueCheck.h"

namespace {
// These texts are put between single quotes in the trigger SQL without escaping, so none of them
// may contain an apostrophe.
const char *const kFrozenBill = "已审核或已作废的单据不能修改！";
const char *const kNoAuditedNote = "收款明细必须对应一张已审核的送货单！";
const char *const kOtherCustomer = "收款明细的送货单不是本收款单客户的单据，不能收款！";
const char *const kBeyondOwed = "收款金额超过了送货单的未收金额，不能保存！";
const char *const kCollected = "该送货单已被收款，不能反审核、作废、删除或改换客户！";

// The amounts of the bills and their lines, by the captions their grids give them.
struct SchemaRulesNumber
{
    const char *table;
    const char *column;
    const char16_t *caption;
};
// Each row gives its column a check in statements() and a refusal that isRefusal() knows. A table
// named here must also stand in the `numbered` list of statements(), or no trigger is made for its
// rows.
const SchemaRulesNumber kNumbers[] = {
    {"ss_sale", "totalamt", u"总金额"},    {"ss_sale", "discamt", u"优惠金额"},
    {"ss_sale", "factamt", u"实际金额"},   {"ss_charge", "totalamt", u"本次应收"},
    {"ss_charge", "discamt", u"本次优惠"}, {"ss_charge", "factamt", u"本次实收"},
    {"ss_saledetail", "qty", u"数量"},     {"ss_saledetail", "price", u"单价"},
    {"ss_saledetail", "amt", u"金额"},     {"ss_chargedetail", "amt", u"本次收款"},
};

QString numberRefusal(const SchemaRulesNumber &n)
{
    return ValueCheck::notFinite(QString::fromUtf16(n.caption));
}

QString raise(const QString &text)
{
    // Left as an open select so that a caller can append " where ..." and abort only when a row
    // comes out; with nothing appended it aborts whenever the trigger fires. The abort also undoes
    // what the failing statement had already changed.
    return QStringLiteral("select raise(abort, '%1')").arg(text);
}

QString raise(const char *text)
{
    return raise(QString::fromUtf8(text));
}

// "new.a is not old.a or new.b is not old.b ..."
QString changed(const QStringList &columns)
{
    QStringList tests;
    // "is not" treats null as a value: null to 5 is a change and null to null is none, where "<>"
    // would give null and the trigger would stay silent. Callers put the joined tests in brackets,
    // because "or" binds more weakly than the "and" before them.
    for (const QString &c : columns)
        tests.append(QStringLiteral("new.%1 is not old.%1").arg(c));
    return tests.join(QStringLiteral(" or "));
}

// Whether receipt `c` may collect for note `s`: a customer's receipt for his own notes; a
// typed customer's receipt (no customer record) for the notes of that typed name, named by
// its key (the negative of the first such note's id) until the server stores it as 0.
const char *const kSameCustomer =
    "case when c.companyid <> 0 then c.companyid = case when s.companyid is null or s.companyid = 0 "
    "then -(select min(t.saleid) from ss_sale t where (t.companyid is null or t.companyid = 0) and "
    "t.kh_name = s.kh_name) else s.companyid end "
    "else (s.companyid is null or s.companyid = 0) and s.kh_name = c.kh_name end";

// What the new line's note owes after the other receipts' lines, and what the line's
// receipt collects for it, both with the line in place.
const char *const kOwedAndCollected =
    "(select round(s.factamt - coalesce((select sum(x.amt) from ss_chargedetail x where x.referbilltype = 0 "
    "and x.referbillid = s.saleid and x.chargeid <> new.chargeid), 0), 4) as owed, "
    "coalesce((select sum(x.amt) from ss_chargedetail x where x.referbilltype = 0 and x.referbillid = "
    "s.saleid and x.chargeid = new.chargeid), 0) as mine from ss_sale s where s.saleid = new.referbillid) n";

// Money is kept to four places; amounts are compared at that precision.
const char *const kOutside = "%1 < min(0, n.owed) - 0.00005 or %1 > max(0, n.owed) + 0.00005";

// The line must already be in the table, since the sums read it there. Example: a note of 100 with
// 30 collected by other receipts owes 70. Two lines of 40 on one receipt each pass alone, but
// together they make 80, more than 70.00005, so the second is refused. For a note owing -50 the
// allowed range is -50 to 0.
QString receiptLineChecks()
{
    // The placeholder occurs twice in kOutside and arg() fills both, so one template tests the
    // single line first and then the receipt's total for the note.
    const QString outside = QLatin1String(kOutside);
    // The order decides which message the user sees: the first select that yields a row aborts, so
    // the customer is compared only once an audited note is known to exist. The second check joins
    // ss_charge, so a line whose receipt is not stored yet is refused as well.
    return raise(kNoAuditedNote) +
           QStringLiteral(" where new.referbilltype is not 0 or not exists (select 1 from ss_sale s where "
                          "s.saleid = new.referbillid and s.billstate = 1); ") +
           raise(kOtherCustomer) +
           QStringLiteral(" where not exists (select 1 from ss_charge c join ss_sale s on s.saleid = "
                          "new.referbillid where c.chargeid = new.chargeid and (") +
           QLatin1String(kSameCustomer) + QStringLiteral(")); ") + raise(kBeyondOwed) +
           QStringLiteral(" from ") + QLatin1String(kOwedAndCollected) + QStringLiteral(" where ") +
           outside.arg(QStringLiteral("new.amt")) + QStringLiteral(" or ") +
           outside.arg(QStringLiteral("n.mine"));
}

} // namespace

// Each entry is one whole "create trigger" with semicolons inside its body, so the list must be
// executed entry by entry and never split at ';'. None says "if not exists", so running an entry
// again where its trigger exists fails.
QStringList SchemaRules::statements()
{
    // Only these columns are frozen by the update trigger; billstate is not among them, so a bill
    // can still change its state.
    const QStringList saleFrozen = {QStringLiteral("totalqty"), QStringLiteral("totaltaxamt"),
                                    QStringLiteral("totalamt"), QStringLiteral("totalcostamt"),
                                    QStringLiteral("discamt"),  QStringLiteral("factamt")};
    const QStringList chargeFrozen = {QStringLiteral("totalamt"), QStringLiteral("discamt"),
                                      QStringLiteral("factamt"), QStringLiteral("invoiceamt")};
    // With no such bill the subselect is null, the comparison is null and the trigger does not
    // fire. Lines of a bill whose header is already deleted can thus be removed, while those of an
    // audited bill still in place cannot.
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
    for (const char *op : {"insert", "update", "delete"}) {
        // SQLite offers no "new" row on delete and no "old" row on insert, so the row to look at
        // depends on the operation.
        const QString row = QLatin1String(qstrcmp(op, "delete") == 0 ? "old" : "new");
        QString saleWhen = saleState.arg(row);
        QString chargeWhen = chargeState.arg(row);
        // An update can move a line between bills. Taking a line from audited bill 5 to pending
        // bill 6 passes the test on the new row, and only the test on the old row stops it.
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

    // Amounts are finite numbers, as they will be stored: the column's affinity has made
    // "12.5" a number, and SQLite stores a NaN as NULL.
    const std::pair<const char *, const char *> numbered[] = {{"ss_sale", "sale"},
                                                              {"ss_charge", "charge"},
                                                              {"ss_saledetail", "saleline"},
                                                              {"ss_chargedetail", "chargeline"}};
    for (const auto &[table, name] : numbered) {
        QStringList columns;
        QStringList checks;
        for (const SchemaRulesNumber &n : kNumbers) {
            if (qstrcmp(n.table, table) != 0)
                continue;
            columns.append(QLatin1String(n.column));
            // The typeof test refuses null, text that stayed text, and blobs. 9e999 is too large
            // for a double and becomes infinity, so the abs() comparison catches both infinities.
            checks.append(raise(numberRefusal(n)) +
                          QStringLiteral(" where typeof(new.%1) not in ('integer', 'real') or "
                                         "abs(new.%1) = 9e999")
                              .arg(QLatin1String(n.column)));
        }
        // Several bad amounts in one row give one message, that of the first failing column in the
        // order of kNumbers.
        const QString body = begin + checks.join(QStringLiteral("; ")) + end;
        s << QStringLiteral("create trigger rule_%1_numbers_insert before insert on %2")
                     .arg(QLatin1String(name), QLatin1String(table)) +
                 body;
        // "update of" limits the check to statements that set one of these columns, so a row that
        // already holds a bad amount can still have its other columns changed.
        s << QStringLiteral("create trigger rule_%1_numbers_update before update of %3 on %2")
                     .arg(QLatin1String(name), QLatin1String(table), columns.join(QStringLiteral(", "))) +
                 body;
    }

    // What a receipt line collects for.
    s << QStringLiteral("create trigger rule_chargeline_collects_insert after insert on ss_chargedetail") +
             begin + receiptLineChecks() + end;
    // The columns listed are those of the line that the checks read. It has to run after the
    // update, because the receipt's total is summed from the table with the new amount in it.
    s << QStringLiteral("create trigger rule_chargeline_collects_update after update of chargeid, "
                        "referbilltype, referbillid, amt on ss_chargedetail") +
             begin + receiptLineChecks() + end;
    // Changing the customer tests all the receipt's lines again, and one note of another customer
    // refuses the change; a receipt without lines passes. It runs after the update because the
    // join reads the new customer from ss_charge.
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
    // An update that names these columns but leaves their values alone passes, provided the note
    // stays in state 1. The lines are looked up by old.saleid, since they still point at the id
    // from before the update.
    s << QStringLiteral("create trigger rule_sale_collected_update before update of saleid, billstate, "
                        "companyid, kh_name on ss_sale when (new.saleid is not old.saleid or new.billstate "
                        "is not 1 or new.companyid is not old.companyid or new.kh_name is not old.kh_name) "
                        "and ") +
             collected + begin + raise(kCollected) + end;
    // The receipt lines have to go before the note can. The test does not look at the receipt's
    // state, so a line on a pending receipt holds the note too.
    s << QStringLiteral("create trigger rule_sale_collected_delete before delete on ss_sale when ") +
             collected + begin + raise(kCollected) + end;
    return s;
}

// Compares only the beginning, so text added after the message does no harm, unlike in
// isRefusal(). A line refused because its bill is frozen does not count here.
bool SchemaRules::isReceiptLineRefusal(const QString &text)
{
    for (const char *t : {kNoAuditedNote, kOtherCustomer, kBeyondOwed})
        if (text.startsWith(QString::fromUtf8(t)))
            return true;
    return false;
}

// The query that takes this in must call ss_charge "c" and ss_sale "s". Example: notes 12 and 15
// carry the same typed name and no customer record, so their key is -12, and a receipt with
// companyid -12 matches both.
QString SchemaRules::sameCustomer()
{
    return u'(' + QLatin1String(kSameCustomer) + u')';
}

bool SchemaRules::isRefusal(const QString &text)
{
    // The whole text must be equal, so the caller has to pass the bare message without anything a
    // driver adds around it.
    for (const char *t : {kFrozenBill, kCollected, kNoAuditedNote, kOtherCustomer, kBeyondOwed})
        if (text == QString::fromUtf8(t))
            return true;
    for (const SchemaRulesNumber &n : kNumbers)
        if (text == numberRefusal(n))
            return true;
    return false;
}
