#pragma once

#include "server/rules/EndpointOutcome.h"

class EndpointContext;

// The maintenance and settings endpoints: the maintenance commands (XT_Refresh/), the
// navigation page's figures (XT_Warn/) and an operator's column settings, saved
// (XT_ColCfg/) and copied to other operators (XT_ColCopy/).
class SettingsEndpoints
{
public:
    explicit SettingsEndpoints(const EndpointContext &context) : m_context(context) {}
    void addTo(EndpointHandlers &handlers);

    EndpointOutcome refresh(const JsonValue &request);
    EndpointOutcome warn(const JsonValue &request);
    EndpointOutcome columnConfig(const JsonValue &request);
    EndpointOutcome columnCopy(const JsonValue &request);

private:
    const EndpointContext &m_context;
};
