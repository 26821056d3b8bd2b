/*
 * Reads the msg text out of a reply body, and probes a server with a link request that carries no
 * session, looking for the ok status in the raw reply.
 */
#include "tests/support/ServerCheck.h"

#include "core/protocol/ServerReply.h"
#include "tests/support/TestServer.h"

QString ServerCheck::msgOf(const HttpClient::Result &r)
{
    ServerReply reply = ServerReply::fromBody(r.body);
    QString msg;
    return reply.readText(QStringLiteral("msg"), msg) ? msg : QStringLiteral("<no msg>");
}

bool ServerCheck::answers(const TestServer &server)
{
    return server
        .postWithoutSession(QStringLiteral("AA_LinkSrv/"), R"({"loginflag":"0","cltpwd":"test-code"})")
        .body.contains("\"linkstatus\":\"ok\"");
}
