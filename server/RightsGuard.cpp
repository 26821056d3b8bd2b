/*
 * Compares the administrators and the granted rights before and after a request to find changes
 * its caller may not make. before decides whether the request is watched and, if so, keeps both
 * states in members; after reads them again and returns a refusal text, or an empty one. So before
 * must run ahead of the request's writes, and after once they are done.
 */
#include "server/RightsGuard.h"

#include "platform/json/JsonValue.h"
#include "server/EndpointContext.h"

#include <QSqlQuery>

namespace {
bool rightsGuardNames(const JsonValue &v)
{
    if (v.isString())
        return v.text().contains(QLatin1String("aa_staff"), Qt::CaseInsensitive) ||
               v.text().contains(QLatin1String("xt_authoritydetail"), Qt::CaseInsensitive);
    if (v.isArray()) {
        for (int i = 0; i < v.size(); ++i)
            if (rightsGuardNames(v.at(i)))
                return true;
    }
    return false;
}
} // namespace

bool RightsGuard::before(const JsonValue &request)
{
    // Cleared first, so that after an early return below, after() does not judge by an earlier
    // request's state.
    m_watching = false;
    bool named = false;
    for (const JsonValue::Member &m : request.members())
        named = named || rightsGuardNames(m.value);
    if (!named || m_context.caller().opId <= 0 || m_context.callerIsAdministrator())
        return false;
    m_watching = true;
    m_administrators = administrators();
    m_grants = grants();
    return true;
}

QString RightsGuard::after() const
{
    if (!m_watching)
        return {};
    if (administrators() != m_administrators)
        return QStringLiteral("操作被阻止！只有管理员才能设置或取消管理员权限！");
    const QStringList mine = m_context.callerRights();
    const QSet<QString> own(mine.cbegin(), mine.cend());
    QStringList beyond;
    for (const QString &grant : grants()) {
        // Grants that stood before are passed over, and removed ones do not turn up in this loop,
        // so only additions are judged.
        if (m_grants.contains(grant))
            continue;
        // The grant 12:0301 gives the code 0301.
        const QString code = grant.mid(grant.indexOf(u':') + 1);
        if (!own.contains(code))
            beyond.append(code);
    }
    if (!beyond.isEmpty()) {
        beyond.sort();
        // A code granted to several staff is named once.
        beyond.removeDuplicates();
        return QStringLiteral("操作被阻止！您不能授予自己没有的权限：") + beyond.join(u',') +
               QStringLiteral("！");
    }
    return {};
}

QString RightsGuard::administrators() const
{
    // The ids are joined in staffid order so that after() can compare two plain texts; coalesce
    // gives an empty one when there are no administrators.
    return m_context
        .scalar(QStringLiteral("select coalesce(group_concat(staffid, ','), '') from "
                               "(select staffid from aa_staff where gly_flag <> 0 order by staffid)"))
        .toString();
}

QSet<QString> RightsGuard::grants() const
{
    QSet<QString> out;
    QSqlQuery q(m_context.database());
    q.setForwardOnly(true);
    if (m_context.exec(q, QStringLiteral("select staffid, tablecode from xt_authoritydetail"), {}, nullptr))
        while (q.next())
            out.insert(q.value(0).toString() + u':' + q.value(1).toString());
    return out;
}
