#pragma once

#include "server/rules/EndpointOutcome.h"

class EndpointContext;

// Bills: the save of a delivery note or receipt with its changed lines, and of the
// system settings with their two change sets (AA_EditBill/). Only a bill in state 0
// (待审核) is saved. New bills are numbered by xt_billconfig unless the client sends a
// number. Every bill action writes a row of the operation log. The state changes are
// YesNoDelBillEndpoints'.
class BillEndpoints
{
public:
    explicit BillEndpoints(const EndpointContext &context) : m_context(context) {}
    void addTo(EndpointHandlers &handlers);

    EndpointOutcome editBill(const JsonValue &request);

    struct Kind
    {
        const char *table;
        const char *key;
        const char *detail;
        const char *billType; // its row of xt_billconfig
        const char *mark;     // the billmark when that row is missing
        int logFlag;
        const char *name;
    };
    static const Kind &saleKind();
    static const Kind &chargeKind();

private:
    EndpointOutcome saveSettings(const JsonValue &request, qint64 opId, int loginFlag);

    const EndpointContext &m_context;
};
