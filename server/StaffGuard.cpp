/*
 * Wraps request handlers so that staff, rights and departments are compared before and after each
 * request, and judges what changed rather than what was asked for. guard() replaces each handler
 * by one that calls take(), the handler, take() again and then check(). A refusal turns the
 * outcome into a failure with a message; the writes themselves are not undone here, so the caller
 * must act on ok being false.
 */
#include "server/StaffGuard.h"

#include "server/EndpointContext.h"

#include <QSqlQuery>

namespace {
const QString kAdminFlagRefused = QStringLiteral("您无权设置或取消管理员标志，请联系管理员！");
const QString kAdminDeleteRefused = QStringLiteral("您无权删除管理员的员工资料，请联系管理员！");
const QString kGrantRefused = QStringLiteral("您无权授予自己没有的权限【%1】，请联系管理员！");
const QString kBadCode = QStringLiteral("权限代码格式错误：%1！");
const QString kOwnRecord = QStringLiteral("不能删除当前登录的操作员！");
const QString kNamedByBills = QStringLiteral("员工【%1】已被单据引用，不能删除！");
const QString kDepartmentInUse = QStringLiteral("部门下还有员工，不能删除！");

// Bill columns that carry a staff member's name.
const char *const kSaleNames[] = {"op_name", "ywy_name", "zg_name"};
const char *const kChargeNames[] = {"op_name", "zg_name", "kj_name", "skr_name", "ywy_name"};

bool staffNamedByBills(const EndpointContext &context, const QString &name)
{
    // An empty name would match bills whose name columns are blank, and a nameless staff member
    // could not be deleted.
    if (name.isEmpty())
        return false;
    // The column list is a generic parameter because the two arrays differ in length. For ss_sale
    // the condition is "op_name = ? or ywy_name = ? or zg_name = ?", with the name bound three
    // times.
    const auto named = [&](const char *table, const auto &columns) {
        QStringList tests;
        QVariantList values;
        for (const char *column : columns) {
            tests.append(QLatin1String(column) + QStringLiteral(" = ?"));
            values.append(name);
        }
        return context
            .scalar(QStringLiteral("select 1 from %1 where %2 limit 1")
                        .arg(QLatin1String(table), tests.join(QStringLiteral(" or "))),
                    values)
            .isValid();
    };
    return named("ss_sale", kSaleNames) || named("ss_charge", kChargeNames);
}
} // namespace

void StaffGuard::guard(const EndpointContext &context, EndpointHandlers &handlers)
{
    for (auto it = handlers.begin(); it != handlers.end(); ++it) {
        // The handler is copied before its place in the map is overwritten; the wrapper calls that
        // copy. The context is captured by reference, so it must outlive the handlers.
        EndpointHandler inner = it.value();
        it.value() = [&context, inner](const JsonValue &request) {
            const Snapshot before = take(context);
            EndpointOutcome outcome = inner(request);
            // A request that failed by itself keeps its own message, and no second snapshot is
            // taken.
            if (!outcome.ok)
                return outcome;
            const qint64 opId = EndpointContext::whole(request, "opid", 0).value_or(0);
            const QString refusal = check(context, opId, before, take(context));
            if (!refusal.isEmpty()) {
                outcome.result.insert(QStringLiteral("msg"), refusal);
                outcome.ok = false;
            }
            return outcome;
        };
    }
}

StaffGuard::Snapshot StaffGuard::take(const EndpointContext &context)
{
    Snapshot s;
    QSqlQuery q(context.database());
    q.setForwardOnly(true);
    if (!context.exec(q, QStringLiteral("select staffid, name, gly_flag, useflag from aa_staff"), {},
                      nullptr))
        return s;
    while (q.next())
        s.staff.insert(q.value(0).toLongLong(),
                       StaffRow{q.value(1).toString(), q.value(2).toInt() == 1, q.value(3).toInt() == 0});
    if (!context.exec(q, QStringLiteral("select staffid, tablecode from xt_authoritydetail"), {}, nullptr))
        return s;
    while (q.next())
        s.rights[q.value(0).toLongLong()].insert(q.value(1).toString());
    if (!context.exec(q, QStringLiteral("select departmentid from aa_department"), {}, nullptr))
        return s;
    while (q.next())
        s.departments.insert(q.value(0).toLongLong());
    // Set only once all three reads have worked. check() refuses a snapshot without it, as a
    // half-read one would look like staff or departments being deleted.
    s.ok = true;
    return s;
}

// An administrator out of service does not count, nor does an id without a staff row.
bool StaffGuard::isAdministrator(const Snapshot &snapshot, qint64 opId)
{
    const auto it = snapshot.staff.constFind(opId);
    return it != snapshot.staff.cend() && it->administrator && it->inService;
}

bool StaffGuard::isAdministrator(const EndpointContext &context, qint64 opId)
{
    return opId > 0 &&
           context
               .scalar(QStringLiteral(
                           "select 1 from aa_staff where staffid = ? and gly_flag = 1 and useflag = 0"),
                       {opId})
               .isValid();
}

bool StaffGuard::isWellFormedCode(const QString &code)
{
    if (code.size() != 7)
        return false;
    // Compares with ASCII ranges because QChar's own letter and digit tests would also accept
    // characters of other scripts.
    for (const QChar c : code)
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')))
            return false;
    return true;
}

QString StaffGuard::check(const EndpointContext &context, qint64 opId, const Snapshot &before,
                          const Snapshot &after)
{
    if (!before.ok || !after.ok)
        return QStringLiteral("数据库读取失败，请稍后再试！");
    // Taken from the state before the request, so a caller who sets his own flag gains nothing
    // from it within the same request.
    const bool administrator = isAdministrator(before, opId);

    for (auto it = after.staff.cbegin(); it != after.staff.cend(); ++it) {
        const auto was = before.staff.constFind(it.key());
        // A new staff row has no earlier flag, so it counts as a change only if it arrives
        // flagged. Setting and clearing the flag are treated alike.
        const bool flagChanged =
            was == before.staff.cend() ? it->administrator : was->administrator != it->administrator;
        if (flagChanged && !administrator)
            return kAdminFlagRefused;
    }
    for (auto it = before.staff.cbegin(); it != before.staff.cend(); ++it) {
        if (after.staff.contains(it.key()))
            continue;
        // Holds for administrators too, since it comes before their rank is considered.
        if (it.key() == opId)
            return kOwnRecord;
        if (it->administrator && !administrator)
            return kAdminDeleteRefused;
        // The staff row is already gone, so the name comes from the earlier snapshot, while the
        // bills are read as the request left them.
        if (staffNamedByBills(context, it->name))
            return kNamedByBills.arg(it->name);
    }

    // The caller's rights are also those from before the request, so he cannot give himself a code
    // and pass it on in one step.
    const QSet<QString> held = before.rights.value(opId);
    for (auto it = after.rights.cbegin(); it != after.rights.cend(); ++it) {
        const QSet<QString> had = before.rights.value(it.key());
        for (const QString &code : it.value()) {
            // Only added codes are judged: going from {A, B} to {B, C} tests C alone. A code held
            // earlier stays, even if the caller lacks it, and taking codes away is not examined.
            if (had.contains(code))
                continue;
            // The format binds administrators too; only the test of the caller's own rights is
            // waived for them.
            if (!isWellFormedCode(code))
                return kBadCode.arg(code);
            if (!administrator && !held.contains(code))
                return kGrantRefused.arg(code);
        }
    }

    for (const qint64 department : before.departments) {
        if (after.departments.contains(department))
            continue;
        // Reads the staff as they are after the request, so moving the last members out and
        // deleting the department in one request is accepted.
        if (context
                .scalar(QStringLiteral("select 1 from aa_staff where departmentid = ? limit 1"), {department})
                .isValid())
            return kDepartmentInUse;
    }
    return {};
}
