/*
 * Stores a receipt's line changes under a savepoint, explains a refusal by the schema in terms of
 * the line or note at fault, and keeps the notes' stored outstanding amounts in step. applyLines()
 * runs the caller's change set and calls linesRefusal() on the lines a refused one would have
 * made. notesOf() has to run before the change set, since a line it deletes no longer names its
 * note, and followNotes() after it, since that reads the lines as stored.
 */
#include "server/rules/ChargeRules.h"

#include "core/numbers/NumberText.h"
#include "server/rules/KeptColumns.h"
#include "server/rules/RuleContext.h"
#include "server/rules/SchemaRules.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>

namespace {

// Money is kept to four places; sums are compared at that precision.
constexpr double kChargeRulesCent = 0.00005;

// What one note owes and what this receipt collects for it.
struct ChargeRulesNote
{
    QString code;
    double owed = 0.0; // factamt less the lines of every other receipt
    double collected = 0.0;
};

} // namespace

QList<qint64> ChargeRules::notesOf(const RuleContext &context, qint64 chargeId)
{
    // A chargeId of 0 or below, such as a receipt not stored yet, gives an empty list without
    // asking the database.
    QList<qint64> ids;
    QSqlQuery q(context.database());
    if (chargeId > 0 &&
        context.exec(q,
                     QStringLiteral("select distinct referbillid from ss_chargedetail where chargeid = ? "
                                    "and referbilltype = 0 and referbillid is not null"),
                     {chargeId}, nullptr))
        while (q.next())
            ids.append(q.value(0).toLongLong());
    return ids;
}

bool ChargeRules::applyLines(const RuleContext &context, qint64 chargeId,
                             const std::function<bool(QString *why)> &apply, QString *why)
{
    // A refused change set may be applied twice here, so apply must have no effects outside this
    // connection's transaction.
    QSqlQuery q(context.database());
    if (!context.exec(q, QStringLiteral("savepoint receipt_lines"), {}, why))
        return false;
    QString refused;
    if (apply(&refused))
        return context.exec(q, QStringLiteral("release receipt_lines"), {}, why);
    if (why)
        *why = refused;
    // The first try is undone before the triggers go off, so the second starts from the same rows.
    // Rolling back to a savepoint keeps it open, which lets the same name serve again below.
    if (why && SchemaRules::isReceiptLineRefusal(refused) &&
        context.exec(q, QStringLiteral("rollback to receipt_lines"), {}, nullptr) &&
        context.setTriggersEnabled(false)) {
        QString ignored;
        std::optional<QString> told;
        if (apply(&ignored))
            told = linesRefusal(context, chargeId, &ignored);
        // The triggers come back on whether or not the second try went through; left off, later
        // writes on this connection would skip the schema's rules.
        context.setTriggersEnabled(true);
        if (told)
            *why = *told;
    }
    // The release is needed as well, because the rollback undoes the rows but leaves the savepoint
    // on the stack. The enclosing transaction stays open for the caller to end.
    context.exec(q, QStringLiteral("rollback to receipt_lines"), {}, nullptr);
    context.exec(q, QStringLiteral("release receipt_lines"), {}, nullptr);
    return false;
}

std::optional<QString> ChargeRules::linesRefusal(const RuleContext &context, qint64 chargeId, QString *why)
{
    QSqlQuery q(context.database());
    // This receipt's own lines are left out of what is already collected: a note of 100 with 30 on
    // other receipts owes 70, even if this receipt holds 50 for it. The left join keeps lines
    // whose note is gone, so that they can be reported.
    if (!context.exec(
            q,
            QStringLiteral("select d.referbilltype, d.referbillid, d.amt, s.saleid, s.billstate, s.billcode, "
                           "round(s.factamt - ") +
                KeptColumns::collected(QStringLiteral("s.saleid"),
                                       QStringLiteral("x.chargeid <> d.chargeid")) +
                QStringLiteral(", 4), typeof(d.amt) in ('integer', 'real'), ") + SchemaRules::sameCustomer() +
                QStringLiteral(" from ss_chargedetail d join ss_charge c on c.chargeid = d.chargeid "
                               "left join ss_sale s on s.saleid = d.referbillid "
                               "and d.referbilltype = 0 where d.chargeid = ? order by d.chargedetailid"),
            {chargeId}, why))
        return why ? *why : QString();
    QHash<qint64, ChargeRulesNote> notes;
    QList<qint64> order;
    QString otherCustomer; // told after the amounts
    int line = 0;
    while (q.next()) {
        ++line;
        const bool named = !q.value(1).isNull() && q.value(1).toLongLong() > 0 && q.value(0).toInt() == 0;
        if (!named)
            return QStringLiteral("收款明细第%1行没有对应的送货单，不能保存！").arg(line);
        if (q.value(3).isNull())
            return QStringLiteral("收款明细第%1行的送货单不存在，可能已被删除！").arg(line);
        const QString code = q.value(5).toString();
        if (q.value(4).toInt() != 1)
            return QStringLiteral("送货单“%1”未审核，不能收款！").arg(code);
        // A text would read as 0 here and sum as its digits in SQL.
        if (!q.value(7).toBool())
            return QStringLiteral("收款明细第%1行的金额不是数字，不能保存！").arg(line);
        if (otherCustomer.isEmpty() && !q.value(8).toBool())
            otherCustomer = QStringLiteral("送货单“%1”不是本收款单客户的单据，不能收款！").arg(code);
        const qint64 saleId = q.value(3).toLongLong();
        if (!notes.contains(saleId)) {
            order.append(saleId);
            notes.insert(saleId, {code, q.value(6).toDouble(), 0.0});
        }
        // Each line on its own lies between 0 and what the note owes, so lines that cancel
        // out collect nothing from a note that owes nothing.
        const ChargeRulesNote &n = notes[saleId];
        // A note that owes 70 takes a line of 70.00004 but neither 70.0001 nor -5.
        const double amount = q.value(2).toDouble();
        if (amount < std::min(0.0, n.owed) - kChargeRulesCent ||
            amount > std::max(0.0, n.owed) + kChargeRulesCent)
            return QStringLiteral("送货单“%1”本次收款%2元，超过未收金额%3元，不能保存！")
                .arg(n.code, NumberText::plain(amount), NumberText::plain(n.owed));
        notes[saleId].collected += amount;
    }
    // Lines that pass singly can still exceed the note together: 40 and 40 against 70 make 80. The
    // list keeps the order of the lines, which the hash does not, so the first note at fault is
    // the one told.
    for (qint64 saleId : order) {
        const ChargeRulesNote &n = notes[saleId];
        // A note that owes a negative amount (a refund) takes amounts between it and 0.
        const double low = std::min(0.0, n.owed) - kChargeRulesCent;
        const double high = std::max(0.0, n.owed) + kChargeRulesCent;
        if (n.collected < low || n.collected > high)
            return QStringLiteral("送货单“%1”本次收款%2元，超过未收金额%3元，不能保存！")
                .arg(n.code, NumberText::plain(n.collected), NumberText::plain(n.owed));
    }
    if (!otherCustomer.isEmpty())
        return otherCustomer;
    return std::nullopt;
}

bool ChargeRules::storeTypedCustomer(const RuleContext &context, qint64 chargeId, QString *why)
{
    // Keys of 0 and above are left as they are, so running this again changes nothing.
    QSqlQuery q(context.database());
    return context.exec(
        q, QStringLiteral("update ss_charge set companyid = 0 where chargeid = ? and companyid < 0"),
        {chargeId}, why);
}

bool ChargeRules::followNotes(const RuleContext &context, const QList<qint64> &saleIds, QString *why)
{
    QSqlQuery q(context.database());
    // A note listed twice, say from before and after the change set, is updated once. Here
    // collected() gets no condition, so this receipt's lines count too: 100 with 30 and 50
    // collected stores 20.
    const QSet<qint64> unique(saleIds.cbegin(), saleIds.cend());
    for (qint64 saleId : unique)
        if (!context.exec(
                q,
                QStringLiteral("update ss_sale set d_rveamt = round(factamt - %1, 4) where saleid = ?")
                    .arg(KeptColumns::collected(QStringLiteral("ss_sale.saleid"))),
                {saleId}, why))
            return false;
    return true;
}
