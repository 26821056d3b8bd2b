#include "server/net/RequestDispatcher.h"

#include "platform/json/JsonReader.h"
#include "platform/json/JsonWriter.h"
#include "platform/net/PayloadBlocks.h"
#include "server/endpoints/EndpointContext.h"
#include "server/endpoints/ServerEndpoints.h"
#include "server/rules/AttachmentGuard.h"
#include "server/rules/SqlAuthorizer.h"
#include "server/rules/WritePolicy.h"
#include "server/sql/RequestLimits.h"
#include "server/store/ServerDatabase.h"
#include "server/store/SessionStore.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

namespace {
const QString kDispatchBadRequest = QStringLiteral("请求格式错误！");
const QString kDispatchBadText = QStringLiteral("请求格式错误：请求中含有无效的字符！");
const QString kDispatchBusy = QStringLiteral("数据库忙，请稍后再试！");

// The members that carry arrays wherever they stand: the change sets and the import.
bool isDispatchArrayKey(const QString &key)
{
    static const QRegularExpression pattern(
        QStringLiteral("^(?:(?:insert|edit|del)data\\d+|inputfld|inputdata)$"));
    return pattern.match(key).hasMatch();
}

bool isDispatchScalar(const JsonValue &v)
{
    return v.isString() || v.isNumber();
}

// The member whose value has a type no endpoint takes; empty when every one is right.
QString badlyTypedMember(const JsonValue &request, const QSet<QString> &arrayKeys)
{
    for (const JsonValue::Member &m : request.members()) {
        if (isDispatchScalar(m.value))
            continue;
        if (m.value.isArray() && (isDispatchArrayKey(m.key) || arrayKeys.contains(m.key))) {
            bool flat = true;
            for (int i = 0; i < m.value.size() && flat; ++i)
                flat = isDispatchScalar(m.value.at(i));
            if (flat)
                continue;
        }
        return m.key;
    }
    return {};
}

// A whole number the request holds under `key` is `expected`; true when it has no such key.
bool sameIdOrAbsent(const JsonValue &request, const char *key, qint64 expected)
{
    if (!EndpointContext::has(request, key))
        return true;
    const std::optional<qint64> n = EndpointContext::whole(request, key, -1);
    return n && *n == expected;
}

// The result of a request that broke a limit: its keys kept, the tables emptied, msg the reason.
JsonValue limitedResult(const JsonValue &result, const QString &why)
{
    JsonValue out = JsonValue::object();
    for (const JsonValue::Member &m : result.members()) {
        if (m.key == u"datacontent" || m.key == u"filecontent")
            out.insert(m.key, QString());
        else
            out.insert(m.key, m.value);
    }
    out.insert(QStringLiteral("msg"), why);
    return out;
}

} // namespace

QByteArray RequestDispatcher::replyBody(const JsonValue &result)
{
    JsonValue root = JsonValue::object();
    root.insert(QStringLiteral("result"), JsonValue::array().append(result));
    return JsonWriter::write(root);
}

QByteArray RequestDispatcher::takeReplyBody(JsonValue &result)
{
    QByteArray body = JsonWriter::writeAroundLargest(result, R"({"result":[)", "]}");
    // A large payload's block comes back to this thread for its next one once the reply is
    // sent: the next large read writes into pages already had.
    PayloadBlocks::keep(body);
    return body;
}

RequestDispatcher::RequestDispatcher(const ServerSettings &settings, SessionStore &sessions)
    : m_settings(settings), m_sessions(sessions)
{
}

RequestDispatcher::~RequestDispatcher()
{
    m_endpoints.reset();
    m_limits.reset();
    m_authorizer.reset();
    m_db.reset();
}

QString RequestDispatcher::sessionExpired()
{
    return QStringLiteral("登录已失效，请重新登录！");
}

RequestDispatcher::Reply RequestDispatcher::message(const QString &msg, int status)
{
    return Reply{replyBody(JsonValue::object().insert(QStringLiteral("msg"), msg)), status, {}};
}

bool RequestDispatcher::open(QString *error)
{
    m_db = std::make_unique<ServerDatabase>(m_settings.databaseFile);
    // A writer waits for another as long as that one may run.
    if (!m_db->open(error, m_settings.timeBudgetMs + 5000))
        return false;
    std::optional<SqlTranslator::Schema> schema = SqlTranslator::readSchema(
        m_db->database(), error, [this](const QString &source) { return m_db->declaredTypes(source); });
    if (!schema)
        return false;
    // Fragments may name only what clients may see.
    const QSet<QString> known = m_db->sources();
    schema->removeIf([&](const auto &it) { return !known.contains(it.key()); });
    m_sql.setSchema(*schema);
    m_sql.setServerOwnedTables(WritePolicy::serverOwnedTables());
    m_sql.setNewRowKeys(WritePolicy::newRowKeys());
    m_sql.setColumnCaptions(SqlTranslator::defaultColumnCaptions());
    const QSet<QString> billColumns = {QStringLiteral("billstate"), QStringLiteral("emp_date"),
                                       QStringLiteral("zf_date"), QStringLiteral("printqty")};
    m_sql.setServerSetColumns(
        {{QStringLiteral("ss_sale"), billColumns}, {QStringLiteral("ss_charge"), billColumns}});
    QSet<QString> tables;
    for (const SqlTranslator::Source &source : std::as_const(*schema))
        if (!source.view)
            tables.insert(source.name);
    // A table the write policy does not name would be open to nobody but unknown to it.
    const QStringList unnamed = WritePolicy::tablesWithoutEntry(WritePolicy::schemaKeys(m_db->database()));
    if (!unnamed.isEmpty()) {
        if (error)
            *error = QStringLiteral("The write policy names no rule for the tables: ") +
                     unnamed.join(QStringLiteral(", "));
        return false;
    }
    m_authorizer = std::make_unique<SqlAuthorizer>();
    m_authorizer->setReadableTables(known);
    m_authorizer->setWritableTables(tables);
    m_authorizer->setCascades(WritePolicy::schemaCascades(m_db->database()));
    if (!m_authorizer->install(m_db->database(), error))
        return false;
    // The write policy's rules on who writes which rows, on this connection.
    for (const QString &statement : WritePolicy::callerTriggers()) {
        QSqlQuery trigger(m_db->database());
        if (!trigger.exec(statement)) {
            if (error)
                *error = QStringLiteral("Cannot install the write policy: ") + trigger.lastError().text();
            return false;
        }
    }
    // Views that would show a confidential file's name, as each caller may see them.
    const std::optional<QStringList> shadows = AttachmentGuard::shadowViews(m_db->database(), error);
    if (!shadows)
        return false;
    for (const QString &statement : *shadows) {
        QSqlQuery view(m_db->database());
        if (!view.exec(statement)) {
            if (error)
                *error = QStringLiteral("Cannot shadow a view: ") + view.lastError().text();
            return false;
        }
    }
    m_authorizer->setShadowViews(AttachmentGuard::shadowedViewNames());
    m_limits = std::make_unique<RequestLimits>(m_settings.timeBudgetMs, m_settings.maxResultRows,
                                               m_settings.maxReplyBytes);
    if (!m_limits->install(m_db->database(), error))
        return false;
    m_endpoints = std::make_unique<ServerEndpoints>(*m_db, m_sql, *m_authorizer, m_settings);
    return true;
}

QStringList RequestDispatcher::endpoints() const
{
    return m_endpoints ? m_endpoints->names() : QStringList();
}

bool RequestDispatcher::readsOnly(const QString &endpoint) const
{
    const EndpointHandler *handler = m_endpoints ? m_endpoints->find(endpoint) : nullptr;
    return handler && handler->isReadOnly();
}

bool RequestDispatcher::deferLogSync(QString *error)
{
    return m_db && m_db->deferLogSync(error);
}

bool RequestDispatcher::syncLog(QString *error)
{
    return m_db && m_db->syncLog(error);
}

bool RequestDispatcher::answersAtOnce(const QString &endpoint) const
{
    const EndpointHandler *handler = m_endpoints ? m_endpoints->find(endpoint) : nullptr;
    return handler && handler->isImmediate();
}

RequestDispatcher::Reply RequestDispatcher::dispatch(const Request &request)
{
    const EndpointHandler *handler = m_endpoints ? m_endpoints->find(request.endpoint) : nullptr;
    if (request.endpoint.isEmpty() || request.endpoint.contains(u'/') || !handler)
        return message(QStringLiteral("未知的服务接口！"), 404);
    if (!request.post)
        return message(QStringLiteral("服务接口只接受 POST 请求！"), 405);

    // The session is known before the body is read: without one only the public
    // endpoints are served, and nothing of the body is parsed for the others.
    const std::optional<SessionStore::Login> login = m_sessions.find(request.sessionToken);
    if (handler->access() != EndpointHandler::Access::Public && !login)
        return message(sessionExpired(), 401);

    QByteArrayView text(request.body);
    if (text.startsWith("\xEF\xBB\xBF"))
        text = text.sliced(3);
    QString parseError;
    const std::optional<JsonValue> json = JsonReader::parseUtf8(text, &parseError);
    if (!json)
        return message(JsonReader::isTextError(parseError) ? kDispatchBadText : kDispatchBadRequest, 400);
    if (!json->isObject())
        return message(kDispatchBadRequest, 400);
    const QString badMember = badlyTypedMember(*json, handler->arrayKeys());
    if (!badMember.isEmpty())
        return message(QStringLiteral("请求格式错误：“%1”的内容类型不对！").arg(badMember), 400);

    // Who is asking.
    EndpointContext &context = m_endpoints->context();
    EndpointContext::Caller caller;
    if (login)
        caller = EndpointContext::Caller{login->accountId, login->opId, login->loginGuid};
    if (handler->access() != EndpointHandler::Access::Public) {
        if (!login)
            return message(sessionExpired(), 401);
        // The operator keys a request names are all the session's own.
        if (!sameIdOrAbsent(*json, "accountid", login->accountId) ||
            !sameIdOrAbsent(*json, "opid", login->opId) || !sameIdOrAbsent(*json, "oldopid", login->opId))
            return message(sessionExpired(), 401);
    }

    QSqlDatabase db = m_db->database();
    QSqlQuery begin(db);
    if (!begin.exec(handler->isReadOnly() ? QStringLiteral("begin") : QStringLiteral("begin immediate")))
        return message(kDispatchBusy);
    begin.finish();
    // The caller's flag and rights as this transaction sees the database.
    context.beginRequest(caller, request.endpoint);
    context.setPeer(request.peer);
    m_limits->begin(request.since);
    EndpointOutcome outcome;
    if (handler->access() == EndpointHandler::Access::Administrator && !context.policyCaller().administrator)
        outcome = EndpointContext::message(EndpointContext::administratorOnly(), false);
    else
        outcome = (*handler)(*json);
    m_limits->end();
    if (m_limits->breach() != RequestLimits::Breach::None) {
        outcome.result = limitedResult(outcome.result, m_limits->refusal());
        outcome.ok = false;
    }
    // What the reply would carry is known before anything is kept. Nothing after this reads
    // the payload: a refusal below empties it anyway.
    QByteArray body = takeReplyBody(outcome.result);
    if (m_settings.maxReplyBytes > 0 && body.size() > m_settings.maxReplyBytes) {
        outcome.result =
            limitedResult(outcome.result, QStringLiteral("返回的数据太多，请缩小查询范围后重试！"));
        outcome.ok = false;
        body = replyBody(outcome.result);
    }
    if (!outcome.ok) {
        db.rollback();
    } else if (!db.commit()) {
        qWarning("delivery-server: commit failed: %s", qPrintable(db.lastError().text()));
        db.rollback();
        outcome.result.insert(QStringLiteral("msg"), QStringLiteral("数据库写入失败！"));
        outcome.ok = false;
        body = replyBody(outcome.result);
    }

    Reply reply;
    reply.body = std::move(body);
    reply.committedWrite = outcome.ok && !handler->isReadOnly();
    // A stopped operator, or one whose password changed, keeps no other session.
    const QList<qint64> ended = m_authorizer->takeEndedSessions();
    if (outcome.ok)
        for (const qint64 opId : ended)
            m_sessions.closeOperator(opId,
                                     login && login->opId == opId ? request.sessionToken : QByteArray());
    const EndpointContext::SessionChange change = context.takeSessionChange();
    if (outcome.ok && change.kind == EndpointContext::SessionChange::Kind::Start) {
        if (login)
            m_sessions.close(request.sessionToken);
        const QByteArray token =
            m_sessions.open({change.login.accountId, change.login.opId, change.login.loginGuid});
        reply.setCookie = SessionStore::setCookieHeader(token);
    } else if (outcome.ok && change.kind == EndpointContext::SessionChange::Kind::End) {
        if (login)
            m_sessions.close(request.sessionToken);
        reply.setCookie = SessionStore::clearCookieHeader();
    }
    return reply;
}
