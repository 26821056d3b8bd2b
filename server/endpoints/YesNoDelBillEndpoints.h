#pragma once

#include "server/rules/BillStateRules.h"
#include "server/rules/EndpointOutcome.h"

class EndpointContext;

// AA_YesNoDelBill/: audit, undo audit, void, undo void and delete of one bill, by the rules
// of its kind, which `billflag` names: 0 a delivery note (-100 too: the query voids and
// restores notes with it), 1 a receipt. Every change writes a row of the operation log;
// every refusal is a message for the operator.
class YesNoDelBillEndpoints
{
public:
    explicit YesNoDelBillEndpoints(const EndpointContext &context);
    void addTo(EndpointHandlers &handlers);

    EndpointOutcome yesNoDelBill(const JsonValue &request);

private:
    const EndpointContext &m_context;
    QHash<qint64, BillStateRules> m_rules; // by billflag
};
