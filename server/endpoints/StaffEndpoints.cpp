/*
 * Replaces the rights of a list of staff members with those of one source member. The handler
 * first reads and looks up every id in the request, then weighs the caller's own rights, and only
 * after that writes, so a refusal by any of these checks leaves the rights table as it was. The
 * writing loop handles one target at a time and stops at the first statement that fails.
 */
#include "server/endpoints/StaffEndpoints.h"

#include "server/endpoints/EndpointContext.h"
#include "server/rules/StaffGuard.h"
#include "server/rules/WritePolicy.h"

#include <QSqlQuery>

namespace {
const QString kStaffBadRequest = QStringLiteral("请求格式错误！");
// A request may not name more targets than there could be staff.
constexpr qint64 kMaxTargets = 100000;

// Zero and negative ids are turned down without a query, so a source left at its fallback of 0 is
// reported as a missing operator.
bool staffExists(const EndpointContext &context, qint64 staffId)
{
    return staffId > 0 &&
           context.scalar(QStringLiteral("select 1 from aa_staff where staffid = ?"), {staffId}).isValid();
}
} // namespace

void StaffEndpoints::addTo(EndpointHandlers &handlers)
{
    // The stored lambda keeps this object's address, so the object must outlive the handler table.
    handlers.insert(QStringLiteral("XT_RightCopy"), [this](const JsonValue &r) { return rightCopy(r); });
}

EndpointOutcome StaffEndpoints::rightCopy(const JsonValue &request)
{
    const std::optional<qint64> source = EndpointContext::whole(request, "souid", 0);
    const std::optional<qint64> count = EndpointContext::whole(request, "rowcnt", 0);
    if (!source || !count || *count < 0 || *count > kMaxTargets)
        return EndpointContext::message(kStaffBadRequest, false);
    if (!staffExists(m_context, *source))
        return EndpointContext::message(QStringLiteral("源操作员不存在，请重新选择！"), false);

    QList<qint64> targets;
    // Targets come under numbered keys: a count of 2 reads insertdata0 and insertdata1. Each must
    // be a list holding exactly one whole number, or the entire request is refused.
    for (qint64 i = 0; i < *count; ++i) {
        const std::optional<QStringList> row =
            EndpointContext::strings(request, QStringLiteral("insertdata") + QString::number(i));
        bool ok = false;
        const qint64 id = row && row->size() == 1 ? row->first().trimmed().toLongLong(&ok) : 0;
        if (!ok)
            return EndpointContext::message(kStaffBadRequest, false);
        if (!staffExists(m_context, id))
            return EndpointContext::message(QStringLiteral("目标操作员不存在，请重新选择！"), false);
        // The source must stay out of the list, because the delete below would erase the very rows
        // the insert reads. A repeated id is copied once.
        if (id != *source && !targets.contains(id))
            targets.append(id);
    }

    // Copying rights is editing them: the right to, nobody's rights onto the administrator's
    // but by an administrator, and no right the copier lacks himself.
    const WritePolicy::Caller &caller = m_context.policyCaller();
    if (!caller.holds(WritePolicy::staffRightsRight()))
        return EndpointContext::message(QStringLiteral("您无权修改操作员的权限，请联系管理员！"), false);
    if (!caller.administrator) {
        for (const qint64 target : std::as_const(targets))
            if (StaffGuard::isAdministrator(m_context, target))
                return EndpointContext::message(QStringLiteral("您无权修改管理员的权限，请联系管理员！"),
                                                false);
        // One right of the source that the caller lacks is enough to refuse: with A, B and C at
        // the source and A and B at the caller, the query finds C.
        if (m_context
                .scalar(
                    QStringLiteral("select 1 from xt_authoritydetail where staffid = ? and tablecode not in "
                                   "(select tablecode from xt_authoritydetail where staffid = ?) limit 1"),
                    {*source, caller.opId})
                .isValid())
            return EndpointContext::message(QStringLiteral("您无权授予自己没有的权限，请联系管理员！"),
                                            false);
    }

    QSqlQuery q(m_context.database());
    QString why;
    for (const qint64 target : std::as_const(targets)) {
        // The delete comes first so that the target ends up with exactly the source's rights and
        // keeps none of its former ones.
        if (!m_context.exec(q, QStringLiteral("delete from xt_authoritydetail where staffid = ?"), {target},
                            &why) ||
            !m_context.exec(q,
                            QStringLiteral("insert into xt_authoritydetail (staffid, tablecode) "
                                           "select distinct ?, tablecode from xt_authoritydetail "
                                           "where staffid = ? order by tablecode"),
                            {target, *source}, &why))
            return EndpointContext::message(EndpointContext::failure(QStringLiteral("复制权限"), why), false);
    }
    return EndpointContext::message(QString(), true);
}
