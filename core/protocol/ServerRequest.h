#pragma once

#include "core/protocol/ServerReply.h"
#include "platform/json/JsonValue.h"

#include <QStringList>

class HttpClient;

// Adds key -> text as a JSON string and returns the object.
JsonValue &AddJsonText(JsonValue &object, const QString &key, const QString &text);

// One request to the server: the envelope that opens its body, the endpoint's own keys in
// the order they are added, the post on a client the caller owns, and the reply's result
// object. Every failure ends in the reply, never in an exception.
class ServerRequest
{
public:
    enum class Envelope {
        Standard, // loginflag, accountid, opid
        LinkSrv,  // loginflag only; the endpoint adds cltpwd
        LoginOnly, // loginflag only
        Operator, // loginflag, accountid; the endpoint adds its operator keys
    };

    explicit ServerRequest(const QString &endpoint, Envelope envelope = Envelope::Standard);
    // The standard envelope with ids other than the session's (the login dialog's lists).
    ServerRequest(const QString &endpoint, qint64 accountId, qint64 opId);

    ServerRequest &text(const QString &key, const QString &value);
    ServerRequest &number(const QString &key, qint64 value);
    ServerRequest &strings(const QString &key, const QStringList &values);

    const QString &endpoint() const { return m_endpoint; }
    const JsonValue &body() const { return m_body; }
    JsonValue &body() { return m_body; }
    QByteArray serialize() const;

    // Posts to the session's SrvBaseUrl, or to the base URL given (the link test).
    ServerReply post(HttpClient &client) const;
    ServerReply postTo(HttpClient &client, const QString &baseUrl) const;
    // For the writing and command endpoints: the reply's msg, or the failure text when
    // the request failed.
    QString postForMessage(HttpClient &client, const QString &failure) const;

private:
    QString m_endpoint;
    JsonValue m_body = JsonValue::object();
};
