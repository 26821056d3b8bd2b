/*
 * Moves one bill from state to state by looking up rules instead of branching on the kind of bill.
 * The bill flag picks a rule set and the operation flag picks a step in it, and that step supplies
 * the permitted starting states, an optional blocking test and the SQL to run. The caller's right
 * is checked before the bill is read. After the step's statement come the update of the affected
 * notes and the log row, in that order.
 */
#include "server/endpoints/YesNoDelBillEndpoints.h"

#include "server/endpoints/EndpointContext.h"
#include "server/rules/ChargeRules.h"
#include "server/rules/ChargeStateRules.h"
#include "server/rules/SaleStateRules.h"
#include "server/rules/WritePolicy.h"
#include "server/sql/ServerClock.h"

#include <QSqlQuery>

namespace {
constexpr qint64 kYesNoDelVoidFlag = -100; // how the delivery-note query names notes to void and restore
} // namespace

YesNoDelBillEndpoints::YesNoDelBillEndpoints(const EndpointContext &context) : m_context(context)
{
    // Both flags get the same delivery-note rules, but the flag is passed on as sent when the
    // required right is looked up.
    const BillStateRules sale = SaleStateRules();
    m_rules.insert(0, sale);
    m_rules.insert(kYesNoDelVoidFlag, sale);
    m_rules.insert(1, ChargeStateRules());
}

void YesNoDelBillEndpoints::addTo(EndpointHandlers &handlers)
{
    handlers.insert(QStringLiteral("AA_YesNoDelBill"),
                    [this](const JsonValue &r) { return yesNoDelBill(r); });
}

EndpointOutcome YesNoDelBillEndpoints::yesNoDelBill(const JsonValue &request)
{
    const std::optional<qint64> modalflag = EndpointContext::whole(request, "modalflag", 0);
    // The fallback of -1 lies outside the accepted range of 0 to 4, so a request without an
    // operation is refused rather than taken for operation 0.
    const std::optional<qint64> proflag = EndpointContext::whole(request, "proflag", -1);
    const std::optional<qint64> billflag = EndpointContext::whole(request, "billflag", 0);
    const std::optional<qint64> tbid = EndpointContext::whole(request, "tbid", 0);
    // The operator is the session's, whatever the body says or leaves out.
    const std::optional<qint64> opId = m_context.caller().opId;
    const std::optional<qint64> loginFlag = EndpointContext::whole(request, "loginflag", 0);
    if (!modalflag || !proflag || !billflag || !tbid || !opId || !loginFlag)
        return EndpointContext::message(QStringLiteral("请求格式错误！"), false);
    const auto rules = m_rules.constFind(*billflag);
    if (*modalflag != 0 || rules == m_rules.cend())
        return EndpointContext::message(QStringLiteral("不支持的单据类型！"), false);
    if (*proflag < 0 || *proflag > 4)
        return EndpointContext::message(QStringLiteral("不支持的单据操作：%1！").arg(*proflag), false);

    const QString right = WritePolicy::billStepRight(*billflag, *proflag);
    // An empty name means that no right is demanded for this step.
    if (!right.isEmpty() && !m_context.callerHolds(right))
        return EndpointContext::message(WritePolicy::noRight(), false);

    QSqlQuery q(m_context.database());
    QString why;
    // An id of zero or below skips the query and leaves why empty, which gives the same answer as
    // a bill that is not found.
    if (*tbid <= 0 ||
        !m_context.exec(
            q,
            QStringLiteral("select billstate, billcode from %1 where %2 = ?").arg(rules->table, rules->key),
            {*tbid}, &why) ||
        !q.next())
        return EndpointContext::message(why.isEmpty() ? QStringLiteral("单据不存在，可能已被删除！") : why,
                                        false);
    // State and code are taken now because the step may delete the row, and the log still needs
    // the code afterwards.
    const int state = q.value(0).toInt();
    const QString code = q.value(1).toString();
    q.finish();

    const auto step = rules->steps.constFind(int(*proflag));
    // A number within the general range can still be absent from this kind's steps; the kind's own
    // wording is then preferred if it has one.
    if (step == rules->steps.cend())
        return EndpointContext::message(rules->unsupportedRefusal.isEmpty()
                                            ? QStringLiteral("不支持的单据操作：%1！").arg(*proflag)
                                            : rules->unsupportedRefusal,
                                        false);
    if (!step->from.contains(state))
        return EndpointContext::message(step->refusal, false);
    if (step->blockedBy) {
        const QString blocked = step->blockedBy(m_context, *tbid);
        if (!blocked.isEmpty())
            return EndpointContext::message(blocked, false);
    }
    // The order must match the placeholders in the step's SQL: the time first where the step
    // stamps one, then the bill's id.
    const QVariantList values =
        step->stampsNow ? QVariantList{ServerClock::nowText(), *tbid} : QVariantList{*tbid};
    // Gathered before the statement runs, so that the list reflects the bill as it stood before
    // the change.
    const QList<qint64> notes = step->notesTouched ? step->notesTouched(m_context, *tbid) : QList<qint64>();
    // The first failure ends the chain, so the log row is attempted only once the step and the
    // notes have succeeded.
    if (!m_context.exec(q, step->sql.arg(rules->table, rules->key), values, &why) ||
        !ChargeRules::followNotes(m_context, notes, &why) ||
        !m_context.log(*tbid, rules->logFlag, int(*loginFlag), *opId, code, step->action + rules->name, &why))
        return EndpointContext::message(why, false);
    return EndpointContext::message(QString(), true);
}
