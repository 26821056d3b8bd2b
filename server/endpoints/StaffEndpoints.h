#pragma once

#include "server/rules/EndpointOutcome.h"

class EndpointContext;

// The rights copy (XT_RightCopy/): every target staff member's rights replaced by those of
// the source, in the request's one transaction.
class StaffEndpoints
{
public:
    explicit StaffEndpoints(const EndpointContext &context) : m_context(context) {}
    void addTo(EndpointHandlers &handlers);

    EndpointOutcome rightCopy(const JsonValue &request);

private:
    const EndpointContext &m_context;
};
