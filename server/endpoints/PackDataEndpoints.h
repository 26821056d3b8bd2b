#pragma once

#include "server/rules/EndpointOutcome.h"

class EndpointContext;

// The paged read of the shared request helpers (AA_GetPackData/): the rows of a table
// or view that the client's fragments select, one page or all, with the page and row
// counts. SQLite's authorizer lets its statements only read.
class PackDataEndpoints
{
public:
    explicit PackDataEndpoints(const EndpointContext &context) : m_context(context) {}
    void addTo(EndpointHandlers &handlers);

    EndpointOutcome getPackData(const JsonValue &request);

private:
    const EndpointContext &m_context;
};
