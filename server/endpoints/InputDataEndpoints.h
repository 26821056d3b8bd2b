#pragma once

#include "server/rules/EndpointOutcome.h"

#include <QString>

class EndpointContext;

// The spreadsheet import of goods and customers (AA_InputData/): one sheet row a request,
// its cells under the captions of the import's fields ("*产品编号", "单价1", "联系人").
// Each caption names one column of a fixed map; the values are bound, never spliced into
// the statement. inflag 0 adds goods and refuses a code that exists, 1 adds goods or
// changes the goods of that code, 2 adds customers and refuses a code that exists. A
// refused row has its reason in msg.
class InputDataEndpoints
{
public:
    explicit InputDataEndpoints(const EndpointContext &context) : m_context(context) {}
    void addTo(EndpointHandlers &handlers);

    EndpointOutcome inputData(const JsonValue &request);

private:
    const EndpointContext &m_context;
};
