/*
 * Saves sale and charge bills, and the system settings, from one kind of request. editBill checks
 * the numbers, the caller's rights and the detail tables before its first write, then goes through
 * header, bill number, lines, totals, log and audit in that order. Each step rests on the one
 * before: the lines need the header's id, the totals need the stored lines, and the audit closes
 * the bill to further edits. Every answer carries a message and a bill id; the message is empty on
 * success.
 */
#include "server/endpoints/BillEndpoints.h"

#include "server/endpoints/BillNumbers.h"
#include "server/endpoints/ChangeSet.h"
#include "server/endpoints/EndpointContext.h"
#include "server/rules/BillTotalRules.h"
#include "server/rules/ChargeRules.h"
#include "server/rules/WritePolicy.h"
#include "server/sql/ServerClock.h"
#include "server/sql/SqlTranslator.h"

#include <QSqlQuery>

namespace {
const QString kBillBadRequest = QStringLiteral("请求格式错误！");
const QString kGone = QStringLiteral("单据不存在，可能已被删除！");
constexpr int kSettingsFlag = 100;

JsonValue billResult(const QString &msg, qint64 id)
{
    return JsonValue::object()
        .insert(QStringLiteral("msg"), msg)
        .insert(QStringLiteral("tbid"), JsonValue::number(id));
}

struct Bill
{
    bool found = false;
    int state = 0;
    QString code;
};

// An id of 0 or less, a failed query and a missing row all come back as found = false, and the
// query's error text is dropped. The caller therefore has one answer for all three.
Bill loadBill(const EndpointContext &context, const BillEndpoints::Kind &kind, qint64 id)
{
    Bill b;
    QSqlQuery q(context.database());
    if (id > 0 &&
        context.exec(q,
                     QStringLiteral("select billstate, billcode from %1 where %2 = ?")
                         .arg(QLatin1String(kind.table), QLatin1String(kind.key)),
                     {id}, nullptr) &&
        q.next()) {
        b.found = true;
        b.state = q.value(0).toInt();
        b.code = q.value(1).toString();
    }
    return b;
}
} // namespace

// The static object gives each kind one fixed address, and editBill tells sales from charges by
// comparing addresses. A Kind must therefore be passed on by reference; a copy would match
// neither.
const BillEndpoints::Kind &BillEndpoints::saleKind()
{
    static const Kind kind{"ss_sale", "saleid", "ss_saledetail", "送货单", "SH", 2, "送货单"};
    return kind;
}

const BillEndpoints::Kind &BillEndpoints::chargeKind()
{
    static const Kind kind{"ss_charge", "chargeid", "ss_chargedetail", "收款单", "SK", 3, "收款单"};
    return kind;
}

void BillEndpoints::addTo(EndpointHandlers &handlers)
{
    // The handler captures this, so the object must live as long as the handlers can be called.
    handlers.insert(QStringLiteral("AA_EditBill"), [this](const JsonValue &r) { return editBill(r); });
}

EndpointOutcome BillEndpoints::editBill(const JsonValue &request)
{
    const std::optional<qint64> modalflag = EndpointContext::whole(request, "modalflag", 1);
    const std::optional<qint64> billflag = EndpointContext::whole(request, "billflag", 0);
    const std::optional<qint64> updateflag = EndpointContext::whole(request, "updateflag", 0);
    const std::optional<qint64> tbid = EndpointContext::whole(request, "tbid", 0);
    const std::optional<qint64> passflag = EndpointContext::whole(request, "passflag", 0);
    const std::optional<qint64> tbcnt = EndpointContext::whole(request, "tbcnt", 0);
    // The operator is the session's, whatever the body says or leaves out.
    const std::optional<qint64> opId = m_context.caller().opId;
    const std::optional<qint64> loginFlag = EndpointContext::whole(request, "loginflag", 0);
    // An empty optional refuses the whole request. The table count is held to 0 to 16 here, before
    // it is cast to int for ChangeSet::read.
    if (!modalflag || !billflag || !updateflag || !tbid || !passflag || !tbcnt || !opId || !loginFlag ||
        *tbcnt < 0 || *tbcnt > 16)
        return EndpointContext::refused(billResult(kBillBadRequest, 0));
    // Settings take their own path before any of the bill fields are looked at, so the
    // administrator check is the only right asked for here.
    if (*modalflag == kSettingsFlag) {
        if (!m_context.callerIsAdministrator())
            return EndpointContext::refused(billResult(EndpointContext::administratorOnly(), 0));
        return saveSettings(request, *opId, int(*loginFlag));
    }
    if (*modalflag != 1)
        return EndpointContext::refused(
            billResult(QStringLiteral("不支持的保存类型：%1！").arg(*modalflag), 0));
    if (*billflag != 0 && *billflag != 1)
        return EndpointContext::refused(
            billResult(QStringLiteral("不支持的单据类型：%1！").arg(*billflag), 0));
    const Kind &kind = *billflag == 0 ? saleKind() : chargeKind();
    // The rights the bill's window checks before it sends.
    const bool receipt = *billflag == 1;
    // A new bill (updateflag 1) and an edit (2) ask for different rights, and passflag 1 asks for
    // the audit right on top. A request with updateflag 0 isn't judged as an edit here, because
    // that depends on whether it carries lines, which are read only later.
    if ((*updateflag == 1 && !m_context.callerHolds(WritePolicy::billSaveRight(receipt, false))) ||
        (*updateflag == 2 && !m_context.callerHolds(WritePolicy::billSaveRight(receipt, true))) ||
        (*passflag == 1 && !m_context.callerHolds(WritePolicy::billAuditOnSaveRight(receipt))))
        return EndpointContext::refused(billResult(WritePolicy::noRight(), 0));
    const QString table = QLatin1String(kind.table);
    const QString key = QLatin1String(kind.key);
    const QString name = QString::fromUtf8(kind.name);
    // The client may leave its key name out. If it gives one it must be the kind's own, in either
    // case of letters: "SaleID" passes for a sale. The statements below use the kind's key, not
    // this text.
    const QString masterpk = EndpointContext::text(request, "masterpk").trimmed();
    if (!masterpk.isEmpty() && masterpk.compare(key, Qt::CaseInsensitive) != 0)
        return EndpointContext::refused(billResult(QStringLiteral("单据主键错误：%1！").arg(masterpk), 0));

    QString why;
    const std::optional<QList<ChangeSet::Table>> details = ChangeSet::read(request, int(*tbcnt), &why);
    if (!details)
        return EndpointContext::refused(billResult(why, 0));
    // Each kind has exactly one detail table, so a request can't reach another table through its
    // list of changes.
    for (const ChangeSet::Table &t : *details)
        if (t.name.compare(QLatin1String(kind.detail), Qt::CaseInsensitive) != 0)
            return EndpointContext::refused(
                billResult(QStringLiteral("不支持的明细表：%1！").arg(t.name), 0));
    // Lines saved without the header are an edit all the same.
    int lineRows = 0;
    for (const ChangeSet::Table &t : *details)
        lineRows += ChangeSet::rowCount(t);
    // With updateflag 0 and no lines the edit right isn't needed, which lets a pure audit through
    // on the audit right alone.
    if (*updateflag == 0 && lineRows > 0 && !m_context.callerHolds(WritePolicy::billSaveRight(receipt, true)))
        return EndpointContext::refused(
            billResult(WritePolicy::rightRefusal({WritePolicy::billSaveRight(receipt, true)}), 0));

    const auto refuse = [](const QString &msg, qint64 id) {
        return EndpointContext::refused(billResult(msg, id));
    };
    QSqlQuery q(m_context.database());
    const QString fields = EndpointContext::text(request, "masterfldcontent");
    const QString billId = EndpointContext::text(request, "billid").trimmed();
    qint64 id = 0;
    QString action;
    if (*updateflag == 1) {
        // The insert goes first because it yields the id that the number, the lines and the log
        // all hang on.
        const std::optional<QString> sql = m_context.sql().insertStatement(
            table, EndpointContext::text(request, "masterfldname"), fields, &why);
        if (!sql || !m_context.execFragment(*sql, {}, &why, &id))
            return refuse(why, 0);
        // The number comes from the first source that has one: the request's billid, then the
        // billcode the header just stored, then BillNumbers::next. Text is trimmed first, so
        // blanks count as no number, and a typed number never asks for a generated one.
        QString code = billId;
        if (code.isEmpty())
            code =
                m_context.scalar(QStringLiteral("select billcode from %1 where rowid = ?").arg(table), {id})
                    .toString()
                    .trimmed();
        if (code.isEmpty()) {
            const std::optional<QString> made =
                BillNumbers::next(m_context, QString::fromUtf8(kind.billType), QLatin1String(kind.mark),
                                  table, QStringLiteral("billcode"), *opId, &why);
            if (!made)
                return refuse(why, 0);
            code = *made;
        }
        // What a new bill starts as is the server's, whatever the header said.
        if (!m_context.exec(
                q,
                QStringLiteral("update %1 set billcode = ?, billstate = 0, printqty = 0, emp_date = null%3 "
                               "where %2 = ?")
                    .arg(table, key, &kind == &saleKind() ? QStringLiteral(", zf_date = null") : QString()),
                {code, id}, &why))
            return refuse(why, 0);
        action = QStringLiteral("新增") + name;
    } else if (*updateflag == 2 || *updateflag == 0) {
        // Modes 2 and 0 share this path; 0 leaves the header alone and serves saves of lines only
        // and pure audits.
        id = *tbid;
        const Bill bill = loadBill(m_context, kind, id);
        if (!bill.found)
            return refuse(kGone, id);
        // The audit at the end sets the state to 1, so an audited bill is refused here before any
        // of it is changed.
        if (bill.state != 0)
            return refuse(QStringLiteral("只有待审核的单据才能修改！"), id);
        // A blank SET list means the header has no changes, and would not make a valid update.
        if (*updateflag == 2 && !fields.trimmed().isEmpty()) {
            const std::optional<QString> set = m_context.sql().translateSetList(table, fields, &why);
            if (!set || !m_context.execFragment(QStringLiteral("update %1 set %2 where %3 = ?")
                                                    .arg(table, *set, SqlTranslator::quoteName(key)),
                                                {id}, &why))
                return refuse(why, id);
            // The state and the times of the state changes are not the header's to change.
            if (!m_context.exec(q, QStringLiteral("update %1 set billstate = 0 where %2 = ?").arg(table, key),
                                {id}, &why))
                return refuse(why, id);
        }
        action = QStringLiteral("修改") + name;
    } else {
        return refuse(QStringLiteral("不支持的保存方式：%1！").arg(*updateflag), 0);
    }

    // Read back from the table because the header's SET list may have changed the number; the
    // checks and the log below need the stored one.
    const QString code =
        m_context.scalar(QStringLiteral("select billcode from %1 where %2 = ?").arg(table, key), {id})
            .toString();
    if (code.trimmed().isEmpty())
        return refuse(QStringLiteral("单据编号不能为空！"), id);
    // Letter case is ignored, so "SH001" clashes with "sh001". The bill itself is left out by its
    // key, or each save would collide with its own row. Sales and charges are compared only within
    // their own table.
    if (m_context
            .scalar(QStringLiteral("select 1 from %1 where billcode = ? collate nocase and %2 <> ? limit 1")
                        .arg(table, key),
                    {code, id})
            .isValid())
        return refuse(QStringLiteral("单据编号“%1”已存在，请重新输入！").arg(code),
                      *updateflag == 1 ? 0 : id);

    const bool charge = &kind == &chargeKind();
    // Taken before the lines change, since a note whose line this save removes can't be found from
    // the bill afterwards. followNotes later gets both lists: with 5 and 7 before and 7 and 9
    // after, it receives 5, 7, 7, 9.
    const QList<qint64> notesBefore = charge ? ChargeRules::notesOf(m_context, id) : QList<qint64>();
    // Tables are applied in the order of the request, up to the first failure. Each is bound to
    // this bill's key and id as its owner. A charge hands this function to ChargeRules::applyLines
    // instead of calling it directly.
    const auto applyDetails = [&](QString *failed) {
        for (const ChangeSet::Table &t : *details)
            if (!ChangeSet::apply(m_context, t, ChangeSet::Owner{key, id}, failed))
                return false;
        return true;
    };
    if (!(charge ? ChargeRules::applyLines(m_context, id, applyDetails, &why) : applyDetails(&why)))
        return refuse(why, *updateflag == 1 ? 0 : id);
    if (charge) {
        // Here a value means refused and an empty optional means accepted, the reverse of the bool
        // calls around it. The answer gives id 0 for a refused new bill and the real id for an
        // existing one.
        if (const std::optional<QString> refusal = ChargeRules::linesRefusal(m_context, id, &why))
            return refuse(*refusal, *updateflag == 1 ? 0 : id);
        if (!ChargeRules::storeTypedCustomer(m_context, id, &why) ||
            !ChargeRules::followNotes(m_context, notesBefore + ChargeRules::notesOf(m_context, id), &why))
            return refuse(why, *updateflag == 1 ? 0 : id);
    } else {
        // A typed customer's key (below 0) is v_ss_sale's, never a customer id.
        if (!m_context.exec(
                q, QStringLiteral("update ss_sale set companyid = null where saleid = ? and companyid < 0"),
                {id}, &why))
            return refuse(why, *updateflag == 1 ? 0 : id);
    }

    // The header's totals are its stored lines', whichever save came last.
    const QSet<QString> stated = BillTotalRules::statedColumns(
        *updateflag == 1 ? EndpointContext::text(request, "masterfldname") : fields, *updateflag == 1);
    // Has to run after the lines are applied and before the audit, so that the audited bill holds
    // the totals of its final lines.
    if (const std::optional<QString> refusal = BillTotalRules::apply(m_context, charge, id, stated, &why))
        return refuse(*refusal, *updateflag == 1 ? 0 : id);

    // A save that changes nothing (a pure audit) leaves no row of its own.
    int changes = *updateflag == 1 || (*updateflag == 2 && !fields.trimmed().isEmpty()) ? 1 : 0;
    // The header counts as one change and each line row as one more: a new bill with two lines
    // gives 3, a pure audit gives 0.
    for (const ChangeSet::Table &t : *details)
        changes += ChangeSet::rowCount(t);
    if (changes > 0 && !m_context.log(id, kind.logFlag, int(*loginFlag), *opId, code, action, &why))
        return refuse(why, 0);
    // Audit goes last, and has its own log row beside the save's: a new bill audited at once
    // leaves two rows, a pure audit one.
    if (*passflag == 1) {
        if (!m_context.exec(
                q, QStringLiteral("update %1 set billstate = 1, emp_date = ? where %2 = ?").arg(table, key),
                {ServerClock::nowText(), id}, &why) ||
            !m_context.log(id, kind.logFlag, int(*loginFlag), *opId, code, QStringLiteral("审核") + name,
                           &why))
            return refuse(why, 0);
    }
    return EndpointContext::done(billResult(QString(), id));
}

// Relies on editBill having checked the caller and the range of the table count already. The
// changes go through the same ChangeSet calls as bill lines.
EndpointOutcome BillEndpoints::saveSettings(const JsonValue &request, qint64 opId, int loginFlag)
{
    const std::optional<qint64> tbcnt = EndpointContext::whole(request, "tbcnt", 0);
    QString why;
    const std::optional<QList<ChangeSet::Table>> tables =
        ChangeSet::read(request, int(tbcnt.value_or(0)), &why);
    if (!tables)
        return EndpointContext::refused(billResult(why, 0));
    int rows = 0;
    for (const ChangeSet::Table &t : *tables) {
        // The owner ties xt_accountset rows to typeflag 0, in the way bill lines are tied to their
        // bill; xt_billconfig has none.
        std::optional<ChangeSet::Owner> owner;
        const QString name = t.name.trimmed().toLower();
        // Settings rows of typeflag 1 are the server's own.
        if (name == u"xt_accountset")
            owner = ChangeSet::Owner{QStringLiteral("typeflag"), 0};
        else if (name != u"xt_billconfig")
            return EndpointContext::refused(
                billResult(QStringLiteral("不支持的设置表：%1！").arg(t.name), 0));
        if (!ChangeSet::apply(m_context, t, owner, &why))
            return EndpointContext::refused(billResult(why, 0));
        rows += ChangeSet::rowCount(t);
    }
    // One log row covers the whole save, however many tables it touched, with id 0 and no code as
    // there is no bill. A request without rows leaves no log.
    if (rows > 0 && !m_context.log(0, 0, loginFlag, opId, QString(), QStringLiteral("修改系统设置"), &why))
        return EndpointContext::refused(billResult(why, 0));
    return EndpointContext::done(billResult(QString(), 0));
}
