#include "server/DeliveryServer.h"

#include "platform/json/JsonReader.h"
#include "platform/json/JsonWriter.h"
#include "platform/net/Base64.h"
#include "server/OfficeGuard.h"
#include "server/ServerDatabase.h"
#include "server/ServerEndpoints.h"
#include "server/SitePaths.h"
#include "server/SqlAuthorizer.h"
#include "server/SqlPayload.h"
#include "server/SqlTokenizer.h"

#include <QHttpServerRequest>
#include <QMutexLocker>
#include <QSqlError>
#include <QSqlQuery>
#include <QTcpSocket>
#include <QTimer>

#include <cmath>

namespace {
const QByteArray kJsonType = QByteArrayLiteral("application/json;charset=UTF-8");

QString textKey(const JsonValue &request, const char *key)
{
    const JsonValue *v = request.find(QLatin1String(key));
    return v ? v->text() : QString();
}

// A whole number sent as a JSON number or as a string; `fallback` when the key is
// missing or empty, nothing when it holds something else.
std::optional<qint64> intKey(const JsonValue &request, const char *key, qint64 fallback)
{
    const JsonValue *v = request.find(QLatin1String(key));
    if (!v || v->isNull())
        return fallback;
    if (!v->isNumber() && !v->isString())
        return std::nullopt;
    const QString text = v->text().trimmed();
    if (text.isEmpty())
        return fallback;
    bool ok = false;
    const qint64 n = text.toLongLong(&ok);
    if (ok)
        return n;
    const double d = text.toDouble(&ok);
    if (ok && std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9e15)
        return qint64(d);
    return std::nullopt;
}

QByteArray methodName(QHttpServerRequest::Method m)
{
    switch (m) {
    case QHttpServerRequest::Method::Get:
        return "GET";
    case QHttpServerRequest::Method::Put:
        return "PUT";
    case QHttpServerRequest::Method::Delete:
        return "DELETE";
    case QHttpServerRequest::Method::Post:
        return "POST";
    case QHttpServerRequest::Method::Head:
        return "HEAD";
    case QHttpServerRequest::Method::Options:
        return "OPTIONS";
    case QHttpServerRequest::Method::Patch:
        return "PATCH";
    case QHttpServerRequest::Method::Connect:
        return "CONNECT";
    case QHttpServerRequest::Method::Trace:
        return "TRACE";
    default:
        return "UNKNOWN";
    }
}

const QString kServerBadRequest = QStringLiteral("请求格式错误！");
} // namespace

DeliveryServer::DeliveryServer(const ServerSettings &settings, QObject *parent)
    : QAbstractHttpServer(parent), m_settings(settings)
{
}

DeliveryServer::~DeliveryServer() = default;

QString DeliveryServer::endpointPrefix()
{
    return QStringLiteral("/ZQVSrv/9.2/TServerMethods1/");
}

bool DeliveryServer::start(QString *error)
{
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    m_db = std::make_unique<ServerDatabase>(m_settings.databaseFile);
    if (!m_db->open(error))
        return false;
    if (m_settings.initDemo && !m_db->fillDemoData(error))
        return false;
    std::optional<SqlTranslator::Schema> schema = SqlTranslator::readSchema(
        m_db->database(), error, [this](const QString &source) { return m_db->declaredTypes(source); });
    if (!schema)
        return false;
    // Fragments may name only what clients may see.
    const QSet<QString> known = m_db->sources();
    schema->removeIf([&](const auto &it) { return !known.contains(it.key()); });
    m_sql.setSchema(*schema);
    m_sql.setServerOwnedTables({QStringLiteral("xt_sysinfo"), QStringLiteral("xt_userinfo"),
                                QStringLiteral("xt_viewcoltype"), QStringLiteral("xt_loginuser"),
                                QStringLiteral("xt_filestore"), QStringLiteral("xt_log")});
    QSet<QString> tables;
    for (const SqlTranslator::Source &source : std::as_const(*schema))
        if (!source.view)
            tables.insert(source.name);
    m_authorizer = std::make_unique<SqlAuthorizer>();
    m_authorizer->setReadableTables(known);
    m_authorizer->setWritableTables(tables);
    if (!m_authorizer->install(m_db->database(), error))
        return false;
    m_endpoints = std::make_unique<ServerEndpoints>(*m_db, m_sql, *m_authorizer, m_settings);

    QHostAddress address;
    if (m_settings.host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        address = QHostAddress::LocalHost;
    else if (!address.setAddress(m_settings.host))
        return fail(QStringLiteral("Bad host address: %1").arg(m_settings.host));
    if (m_settings.port < 0 || m_settings.port > 65535)
        return fail(QStringLiteral("Bad port: %1").arg(m_settings.port));
    m_port = listen(address, quint16(m_settings.port));
    if (!m_port)
        return fail(QStringLiteral("Cannot listen on %1:%2").arg(m_settings.host).arg(m_settings.port));
    return true;
}

void DeliveryServer::setStall(int count, int ms)
{
    QMutexLocker lock(&m_stallMutex);
    m_stallCount = std::max(0, count);
    m_stallMs = ms;
}

bool DeliveryServer::takeStall(int *ms)
{
    QMutexLocker lock(&m_stallMutex);
    if (m_stallCount <= 0)
        return false;
    --m_stallCount;
    *ms = m_stallMs;
    return true;
}

void DeliveryServer::setCannedReply(const QString &endpoint, const QByteArray &body, int status)
{
    QMutexLocker lock(&m_stallMutex);
    m_canned.insert(endpoint, Reply{body, Status(status)});
}

bool DeliveryServer::takeCanned(const QString &endpoint, Reply *reply)
{
    QMutexLocker lock(&m_stallMutex);
    auto it = m_canned.find(endpoint);
    if (it == m_canned.end())
        return false;
    *reply = it.value();
    m_canned.erase(it);
    return true;
}

bool DeliveryServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    RequestJournal::Entry entry;
    entry.method = methodName(request.method());
    entry.path = request.url().path();
    entry.headers = request.headers();
    entry.body = request.body();
    const QString endpoint = entry.endpoint();
    m_journal.record(std::move(entry));

    Reply r;
    if (SitePaths::handles(request)) {
        const SitePaths::Reply site = SitePaths(m_settings).answer(request);
        r = Reply{site.body, Status(site.status), site.contentType};
    } else if (!takeCanned(endpoint, &r)) {
        r = answer(request);
    }
    QHttpServerResponder responder = makeResponder(request, socket);
    int ms = 0;
    if (takeStall(&ms))
        hold(std::move(responder), socket, std::move(r), ms);
    else
        responder.write(r.body, r.type.isEmpty() ? kJsonType : r.type, r.status);
    return true;
}

void DeliveryServer::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket)
{
    const Reply r = message(QStringLiteral("未知的服务接口！"), Status::NotFound);
    makeResponder(request, socket).write(r.body, kJsonType, r.status);
}

// The responder writes straight to the socket; it is kept until the timer fires or the
// client goes away, whichever comes first.
void DeliveryServer::hold(QHttpServerResponder &&responder, QTcpSocket *socket, Reply r, int ms)
{
    const quint64 id = ++m_lastHeld;
    m_held.emplace(id, HeldReply{std::move(responder), QPointer<QTcpSocket>(socket), std::move(r)});
    connect(socket, &QTcpSocket::disconnected, this, [this, id] { m_held.erase(id); });
    if (ms < 0)
        return;
    QTimer::singleShot(ms, this, [this, id] {
        auto it = m_held.find(id);
        if (it == m_held.end())
            return;
        HeldReply &held = it->second;
        if (held.socket && held.socket->state() == QAbstractSocket::ConnectedState)
            held.responder.write(held.reply.body, held.reply.type.isEmpty() ? kJsonType : held.reply.type,
                                 held.reply.status);
        m_held.erase(it);
    });
}

DeliveryServer::Reply DeliveryServer::reply(const JsonValue &result, Status status)
{
    JsonValue root = JsonValue::object();
    root.insert(QStringLiteral("result"), JsonValue::array().append(result));
    return Reply{JsonWriter::write(root), status};
}

DeliveryServer::Reply DeliveryServer::message(const QString &msg, Status status)
{
    return reply(JsonValue::object().insert(QStringLiteral("msg"), msg), status);
}

DeliveryServer::Reply DeliveryServer::answer(const QHttpServerRequest &request)
{
    static const QHash<QString, Handler> handlers = {
        {QStringLiteral("AA_LinkSrv"), &DeliveryServer::linkServer},
        {QStringLiteral("AA_GetPackData"), &DeliveryServer::getPackData},
    };
    const QString path = request.url().path();
    const QString prefix = endpointPrefix();
    QString endpoint = path.startsWith(prefix) ? path.mid(prefix.size()) : QString();
    if (endpoint.endsWith(u'/'))
        endpoint.chop(1);
    const auto handler = handlers.constFind(endpoint);
    const EndpointHandler *grouped = m_endpoints ? m_endpoints->find(endpoint) : nullptr;
    if (endpoint.isEmpty() || endpoint.contains(u'/') || (handler == handlers.cend() && !grouped))
        return message(QStringLiteral("未知的服务接口！"), Status::NotFound);
    if (request.method() != QHttpServerRequest::Method::Post)
        return message(QStringLiteral("服务接口只接受 POST 请求！"), Status::MethodNotAllowed);

    QByteArray body = request.body();
    if (body.startsWith("\xEF\xBB\xBF"))
        body.remove(0, 3);
    const std::optional<JsonValue> json = JsonReader::parse(QString::fromUtf8(body));
    if (!json || !json->isObject())
        return message(kServerBadRequest, Status::BadRequest);
    return reply((handler != handlers.cend() ? run(*handler, *json) : run(*grouped, *json)).result);
}

DeliveryServer::Outcome DeliveryServer::run(Handler handler, const JsonValue &request)
{
    return run(EndpointHandler([this, handler](const JsonValue &r) { return (this->*handler)(r); }), request);
}

DeliveryServer::Outcome DeliveryServer::run(const EndpointHandler &handler, const JsonValue &request)
{
    QSqlDatabase db = m_db->database();
    if (!db.transaction())
        return {JsonValue::object().insert(QStringLiteral("msg"), QStringLiteral("数据库忙，请稍后再试！")),
                false};
    Outcome outcome = handler(request);
    if (!outcome.ok) {
        db.rollback();
    } else if (!db.commit()) {
        db.rollback();
        outcome.result.insert(QStringLiteral("msg"), QStringLiteral("数据库写入失败！"));
        outcome.ok = false;
    }
    return outcome;
}

DeliveryServer::Outcome DeliveryServer::linkServer(const JsonValue &request)
{
    const bool codeRight = textKey(request, "cltpwd") == m_settings.accessCode;
    JsonValue r = JsonValue::object();
    r.insert(QStringLiteral("linkstatus"), QStringLiteral("ok"))
        .insert(QStringLiteral("srv_version"), JsonValue::number(m_settings.buildNumber))
        .insert(QStringLiteral("srv_sys_dbver"), JsonValue::number(m_settings.systemDbVersion))
        .insert(QStringLiteral("srv_act_dbver"), JsonValue::number(m_settings.accountDbVersion))
        .insert(QStringLiteral("srv_status"), QStringLiteral("1"))
        .insert(QStringLiteral("srv_pwd"), codeRight ? QStringLiteral("1") : QStringLiteral("0"));
    return {r, true};
}

DeliveryServer::Outcome DeliveryServer::getPackData(const JsonValue &request)
{
    auto refuse = [](const QString &msg) {
        JsonValue r = JsonValue::object();
        r.insert(QStringLiteral("datacontent"), QString())
            .insert(QStringLiteral("datapage"), JsonValue::number(0))
            .insert(QStringLiteral("datacount"), JsonValue::number(0))
            .insert(QStringLiteral("msg"), msg);
        return Outcome{r, false};
    };

    const std::optional<qint64> flag = intKey(request, "flag", 0);
    const std::optional<qint64> curpage = intKey(request, "curpage", 1);
    if (!flag || !curpage)
        return refuse(kServerBadRequest);
    if (*flag != 0 && *flag != 1 && *flag != 3)
        return refuse(QStringLiteral("不支持的读取方式：%1！").arg(*flag));

    QString why;
    const SqlTranslator::ReadFragments fragments{textKey(request, "tablename"), textKey(request, "fldname"),
                                                 textKey(request, "condition"), textKey(request, "sort")};
    std::optional<SqlTranslator::Read> read = m_sql.translateRead(fragments, &why);
    if (!read)
        return refuse(why);
    // Another operator's private notes never leave the server.
    if (!OfficeGuard::filterRead(fragments, *read, intKey(request, "opid", 0).value_or(0), &why))
        return refuse(why);
    const qint64 top = read->top;
    const QString rows = read->rows();
    const QString &source = read->source;
    const int pageSize = m_settings.pageSize;

    // SQLite itself lets these statements only read.
    SqlAuthorizer::Scope readOnly(*m_authorizer, SqlAuthorizer::Mode::Read);
    QSqlQuery q(m_db->database());
    const auto failed = [&] {
        return refuse(readOnly.refused() ? QStringLiteral("查询语句中有不允许的操作！")
                                         : QStringLiteral("读取数据失败：") + q.lastError().text());
    };
    // Counting the rows of the same select keeps "top" and "distinct" honest.
    if (!q.prepare(QStringLiteral("select count(*) from (") + rows + QStringLiteral(" limit ?)")))
        return failed();
    q.addBindValue(top);
    if (!q.exec() || !q.next())
        return failed();
    const qint64 count = q.value(0).toLongLong();

    qint64 limit = top;
    qint64 offset = 0;
    qint64 pages = count > 0 ? 1 : 0;
    if (*flag == 1) {
        const qint64 page = std::clamp<qint64>(*curpage, 1, 1'000'000'000); // no offset overflow
        offset = (page - 1) * pageSize;
        limit = top < 0 ? pageSize : std::clamp<qint64>(top - offset, 0, pageSize);
        pages = (count + pageSize - 1) / pageSize;
    }
    if (!q.prepare(rows +
                   (read->orderBy.isEmpty() ? QString() : QStringLiteral(" order by ") + read->orderBy) +
                   QStringLiteral(" limit ? offset ?")))
        return failed();
    q.addBindValue(limit);
    q.addBindValue(offset);
    if (!q.exec())
        return failed();
    const QByteArray payload = SqlPayload::fromQuery(q, source, m_db->declaredTypes(source));

    JsonValue r = JsonValue::object();
    r.insert(QStringLiteral("datacontent"), QString::fromLatin1(Base64::encode(payload)))
        .insert(QStringLiteral("datapage"), JsonValue::number(pages))
        .insert(QStringLiteral("datacount"), JsonValue::number(count))
        .insert(QStringLiteral("msg"), QString());
    return {r, true};
}
