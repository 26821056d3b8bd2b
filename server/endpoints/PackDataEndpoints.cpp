#include "server/endpoints/PackDataEndpoints.h"

#include "platform/net/Base64.h"
#include "server/endpoints/EndpointContext.h"
#include "server/rules/AttachmentGuard.h"
#include "server/rules/OfficeGuard.h"
#include "server/rules/SqlAuthorizer.h"
#include "server/sql/RequestLimits.h"
#include "server/sql/SqlPayload.h"
#include "server/sql/SqlTranslator.h"
#include "server/store/ServerDatabase.h"
#include "server/store/ServerSettings.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {
const QString kPackDataBadRequest = QStringLiteral("请求格式错误！");
} // namespace

void PackDataEndpoints::addTo(EndpointHandlers &handlers)
{
    handlers.insert(QStringLiteral("AA_GetPackData"),
                    EndpointHandler([this](const JsonValue &r) { return getPackData(r); }).readOnly());
}

EndpointOutcome PackDataEndpoints::getPackData(const JsonValue &request)
{
    auto refuse = [](const QString &msg) {
        JsonValue r = JsonValue::object();
        r.insert(QStringLiteral("datacontent"), QString())
            .insert(QStringLiteral("datapage"), JsonValue::number(0))
            .insert(QStringLiteral("datacount"), JsonValue::number(0))
            .insert(QStringLiteral("msg"), msg);
        return EndpointOutcome{r, false};
    };

    const std::optional<qint64> flag = EndpointContext::whole(request, "flag", 0);
    const std::optional<qint64> curpage = EndpointContext::whole(request, "curpage", 1);
    if (!flag || !curpage)
        return refuse(kPackDataBadRequest);
    if (*flag != 0 && *flag != 1 && *flag != 3)
        return refuse(QStringLiteral("不支持的读取方式：%1！").arg(*flag));

    QString why;
    const SqlTranslator::ReadFragments fragments{
        EndpointContext::text(request, "tablename"), EndpointContext::text(request, "fldname"),
        EndpointContext::text(request, "condition"), EndpointContext::text(request, "sort")};
    std::optional<SqlTranslator::Read> read = m_context.sql().translateRead(fragments, &why);
    if (!read)
        return refuse(why);
    // Another operator's private notes never leave the server.
    if (!OfficeGuard::filterRead(fragments, *read, m_context.caller().opId, &why))
        return refuse(why);
    // Confidential attachments only for those who may see them.
    if (!AttachmentGuard::filterRead(m_context, fragments, *read, &why))
        return refuse(why);
    const qint64 top = read->top;
    const QString rows = read->rows();
    const QString &source = read->source;
    const int pageSize = m_context.settings().pageSize;

    // SQLite itself lets these statements only read. They are kept prepared: a list reads
    // the same page statement again and again.
    SqlAuthorizer::Scope readOnly(m_context.authorizer(), SqlAuthorizer::Mode::Read);
    std::shared_ptr<QSqlQuery> q;
    const auto failed = [&] {
        return refuse(readOnly.refused()
                          ? QStringLiteral("查询语句中有不允许的操作！")
                          : EndpointContext::failure(QStringLiteral("读取数据失败"), q->lastError().text()));
    };
    // The rows are counted over the tables with the same conditions: a count over the select
    // itself would make SQLite compute every column of every row, a view's computed ones
    // among them. A select whose rows are not one per row of its tables ("distinct", a group,
    // an aggregate or any other expression among its fields) is counted as it stands.
    const bool plainRows = read->plainRows();
    bool counted = false;
    bool prepared = false;
    qint64 count = 0;
    if (plainRows) {
        q = m_context.prepareKept(
            QStringLiteral("select count(*) from ") + read->from +
                (read->where.isEmpty() ? QString() : QStringLiteral(" where ") + read->where),
            &prepared);
        if (prepared) {
            if (!q->exec() || !q->next())
                return failed();
            count = q->value(0).toLongLong();
            if (top >= 0)
                count = std::min(count, top);
            counted = true;
        } else if (readOnly.refused()) {
            return failed();
        }
        q->finish();
    }
    if (!counted) {
        // A condition may name a field's alias, which only the select itself knows.
        q = m_context.prepareKept(
            QStringLiteral("select count(*) from (") + rows + QStringLiteral(" limit ?)"), &prepared);
        if (!prepared)
            return failed();
        q->bindValue(0, top);
        if (!q->exec() || !q->next())
            return failed();
        count = q->value(0).toLongLong();
        q->finish();
    }

    // All rows asked for and more than the cap: refused before SQLite sorts them.
    RequestLimits *limits = RequestLimits::current();
    if (*flag != 1 && limits && !limits->admitsRows(count))
        return refuse(limits->refusal());

    qint64 limit = top;
    qint64 offset = 0;
    qint64 pages = count > 0 ? 1 : 0;
    if (*flag == 1) {
        const qint64 page = std::clamp<qint64>(*curpage, 1, 1'000'000'000); // no offset overflow
        offset = (page - 1) * pageSize;
        limit = top < 0 ? pageSize : std::clamp<qint64>(top - offset, 0, pageSize);
        pages = (count + pageSize - 1) / pageSize;
    }
    q = m_context.prepareKept(
        rows + (read->orderBy.isEmpty() ? QString() : QStringLiteral(" order by ") + read->orderBy) +
            QStringLiteral(" limit ? offset ?"),
        &prepared);
    if (!prepared)
        return failed();
    q->bindValue(0, limit);
    q->bindValue(1, offset);
    if (!q->exec())
        return failed();
    QByteArray payload = SqlPayload::base64JsonFromQuery(*q, source, m_context.db().declaredTypes(source));
    q->finish();

    JsonValue r = JsonValue::object();
    r.insert(QStringLiteral("datacontent"), JsonValue::writtenAscii(std::move(payload)))
        .insert(QStringLiteral("datapage"), JsonValue::number(pages))
        .insert(QStringLiteral("datacount"), JsonValue::number(count))
        .insert(QStringLiteral("msg"), QString());
    return {r, true};
}
