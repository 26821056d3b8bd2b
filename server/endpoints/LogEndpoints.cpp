/*
 * Recognises the system log's table name and deletes a single row of it for an administrator. The
 * client's condition is parsed for its number and never run as SQL.
 */
#include "server/endpoints/LogEndpoints.h"

#include "server/endpoints/EndpointContext.h"
#include "server/rules/StaffGuard.h"

#include <QRegularExpression>
#include <QSqlQuery>

bool LogEndpoints::isLogTable(const QString &table)
{
    return table.trimmed().compare(u"xt_log", Qt::CaseInsensitive) == 0;
}

EndpointOutcome LogEndpoints::deleteRows(const EndpointContext &context, const JsonValue &request)
{
    const qint64 opId = context.caller().opId;
    if (!StaffGuard::isAdministrator(context, opId))
        return EndpointContext::message(QStringLiteral("只有管理员才能删除系统日志！"), false);
    // One row by its key: the only condition the log's delete sends.
    static const QRegularExpression byKey(QStringLiteral("^\\s*logid\\s*=\\s*(\\d{1,18})\\s*$"),
                                          QRegularExpression::CaseInsensitiveOption);
    // Eighteen digits at most always fit a qint64, so the conversion below cannot overflow. "logid
    // = 42" yields 42, while "logid = 42 or 1=1" does not match and is refused.
    const QRegularExpressionMatch m = byKey.match(EndpointContext::text(request, "condition"));
    if (!m.hasMatch())
        return EndpointContext::message(QStringLiteral("系统日志只能按记录逐条删除！"), false);
    QSqlQuery q(context.database());
    QString why;
    if (!context.exec(q, QStringLiteral("delete from xt_log where logid = ?"), {m.captured(1).toLongLong()},
                      &why))
        return EndpointContext::message(EndpointContext::failure(QStringLiteral("删除失败"), why), false);
    // An id that has no row is also answered as success, since the number of deleted rows is not
    // looked at.
    return EndpointContext::message(QString(), true);
}
