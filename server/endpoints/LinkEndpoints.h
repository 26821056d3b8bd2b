#pragma once

#include "server/rules/EndpointOutcome.h"

class EndpointContext;

// The link test (AA_LinkSrv/), public: whether the access code is right, and the
// server's build and database versions.
class LinkEndpoints
{
public:
    explicit LinkEndpoints(const EndpointContext &context) : m_context(context) {}
    void addTo(EndpointHandlers &handlers);

    EndpointOutcome linkServer(const JsonValue &request);

private:
    const EndpointContext &m_context;
};
