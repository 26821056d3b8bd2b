/*
 * Answers the link test with the server's build and database versions from the settings and tells
 * the client whether its access code is right. No session is needed, and nothing is written.
 */
#include "server/endpoints/LinkEndpoints.h"

#include "server/endpoints/EndpointContext.h"
#include "server/store/ServerSettings.h"

void LinkEndpoints::addTo(EndpointHandlers &handlers)
{
    handlers.insert(QStringLiteral("AA_LinkSrv"),
                    EndpointHandler([this](const JsonValue &r) { return linkServer(r); })
                        .publicAccess()
                        .readOnly()
                        .immediate());
}

EndpointOutcome LinkEndpoints::linkServer(const JsonValue &request)
{
    const ServerSettings &settings = m_context.settings();
    // The comparison is exact, with case and spaces counting.
    const bool codeRight = EndpointContext::text(request, "cltpwd") == settings.accessCode;
    JsonValue r = JsonValue::object();
    r.insert(QStringLiteral("linkstatus"), QStringLiteral("ok"))
        .insert(QStringLiteral("srv_version"), JsonValue::number(settings.buildNumber))
        .insert(QStringLiteral("srv_sys_dbver"), JsonValue::number(settings.systemDbVersion))
        .insert(QStringLiteral("srv_act_dbver"), JsonValue::number(settings.accountDbVersion))
        .insert(QStringLiteral("srv_status"), QStringLiteral("1"))
        .insert(QStringLiteral("srv_pwd"), codeRight ? QStringLiteral("1") : QStringLiteral("0"));
    // The reply counts as successful even when the code is wrong; the client learns of that only
    // from srv_pwd being "0".
    return {r, true};
}
