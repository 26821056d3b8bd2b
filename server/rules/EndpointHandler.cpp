/*
 * Runs an endpoint's wrapped callable, or refuses when there is none, since calling an empty
 * std::function throws.
 */
#include "server/rules/EndpointHandler.h"

#include "server/rules/EndpointOutcome.h"

EndpointOutcome EndpointHandler::operator()(const JsonValue &request) const
{
    if (!m_function)
        return {JsonValue::object().insert(QStringLiteral("msg"), QStringLiteral("未知的服务接口！")), false};
    return m_function(request);
}
