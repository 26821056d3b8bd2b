/*
 * Turns one server call into one result text, so callers test a string instead of handling
 * transport, parse and exception cases apart.
 */
#include "import/ImportRequest.h"

#include "core/protocol/ServerRequest.h"
#include "core/session/Session.h"
#include "platform/net/HttpClient.h"

QString ImportRequest::post(HttpClient &client, const ServerRequest &request)
{
    // Set first, so it stands unless a msg is read over it.
    QString message = failedText();
    try {
        const HttpClient::Result r =
            client.post(session().SrvBaseUrl + request.endpoint(), request.serialize());
        if (!r.ok)
            return r.error;
        ServerReply reply = ServerReply::fromBody(r.body);
        if (reply.ok())
            reply.readText(QStringLiteral("msg"), message);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
    return message;
}
