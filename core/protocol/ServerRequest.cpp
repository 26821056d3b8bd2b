/*
 * Builds a JSON body key by key and posts it, giving back a ServerReply. The constructor puts the
 * envelope first, the chained adders append the endpoint's keys, and postTo serializes the body,
 * sends it and parses the answer. When the answer says that the login has lapsed, postTo can have
 * the login recovered and send the same body once more.
 */
#include "core/protocol/ServerRequest.h"

#include "core/protocol/Endpoints.h"
#include "core/protocol/LoginLapse.h"
#include "core/session/Session.h"
#include "platform/json/JsonWriter.h"
#include "platform/net/HttpClient.h"

#include <exception>

JsonValue &AddJsonText(JsonValue &object, const QString &key, const QString &text)
{
    return object.insert(key, JsonValue(text));
}

ServerRequest::ServerRequest(const QString &endpoint, Envelope envelope) : m_endpoint(endpoint)
{
    // The flag goes out as the JSON string "0", whereas the ids added through number() are JSON
    // numbers.
    AddJsonText(m_body, QStringLiteral("loginflag"), QStringLiteral("0"));
    // The ids are copied now, so a request built before a change of session keeps the old ones.
    const Session &s = session();
    if (envelope == Envelope::Standard || envelope == Envelope::Operator)
        number(QStringLiteral("accountid"), s.AccountID);
    if (envelope == Envelope::Standard)
        number(QStringLiteral("opid"), s.OpID);
}

ServerRequest::ServerRequest(const QString &endpoint, qint64 accountId, qint64 opId) : m_endpoint(endpoint)
{
    AddJsonText(m_body, QStringLiteral("loginflag"), QStringLiteral("0"));
    number(QStringLiteral("accountid"), accountId);
    number(QStringLiteral("opid"), opId);
}

ServerRequest &ServerRequest::text(const QString &key, const QString &value)
{
    AddJsonText(m_body, key, value);
    return *this;
}

ServerRequest &ServerRequest::number(const QString &key, qint64 value)
{
    m_body.insert(key, JsonValue::number(value));
    return *this;
}

// An empty list still adds the key, with an empty array.
ServerRequest &ServerRequest::strings(const QString &key, const QStringList &values)
{
    JsonValue a = JsonValue::array();
    for (const QString &v : values)
        a.append(JsonValue(v));
    m_body.insert(key, a);
    return *this;
}

QByteArray ServerRequest::serialize() const
{
    return JsonWriter::write(m_body);
}

ServerReply ServerRequest::post(HttpClient &client) const
{
    return postTo(client, session().SrvBaseUrl);
}

ServerReply ServerRequest::postTo(HttpClient &client, const QString &baseUrl) const
{
    try {
        if (baseUrl.isEmpty())
            return ServerReply::failed(QStringLiteral("No server address"));
        // The login's own requests (the logout at the stop among them) never bring up the
        // login dialog.
        const bool mayRecover = m_endpoint != Endpoint::XT_LoginUser && m_endpoint != Endpoint::AA_LinkSrv;
        // At most two posts: the second answer is returned whatever it says, so a login that keeps
        // lapsing cannot loop.
        for (int attempt = 0;; ++attempt) {
            // Taken before the post, so that recover gets the generation the request was sent
            // under and not one reached while it was under way.
            const quint64 sentAt = LoginLapse::generation();
            const HttpClient::Result r = client.post(baseUrl + m_endpoint, serialize());
            if (!r.ok)
                return ServerReply::failed(r.error);
            ServerReply reply = ServerReply::fromBody(r.body);
            const JsonValue *msg = reply.result() ? reply.result()->find(QStringLiteral("msg")) : nullptr;
            const bool lapsed = msg && msg->text() == LoginLapse::text();
            // The order matters: recover is called only for a lapsed first answer of an endpoint
            // that may recover. If it returns false, the caller gets the lapse reply itself.
            if (!lapsed || !mayRecover || attempt > 0 || !LoginLapse::recover(sentAt))
                return reply;
        }
    } catch (const std::exception &e) {
        return ServerReply::failed(QString::fromUtf8(e.what()));
    } catch (...) {
        return ServerReply::failed(QStringLiteral("request failed"));
    }
}

QString ServerRequest::postForMessage(HttpClient &client, const QString &failure) const
{
    QString message = failure;
    ServerReply reply = post(client);
    // readText leaves message alone when the request failed or the reply has no usable msg, so the
    // preset failure text remains; the reply's own error text is not passed on.
    reply.readText(QStringLiteral("msg"), message);
    return message;
}
