#pragma once

#include "server/rules/EndpointOutcome.h"
#include "server/sql/SqlTranslator.h"

#include <QHash>

#include <optional>

class EndpointContext;

// The statistics reports (RE_Report/), told apart by `reportflag`:
// - 0 sales detail: one row per delivery-note line (a the line, b v_ss_sale), also the
//   editor's price history of one goods;
// - 1 sales summary: one row per value of the group expression, `condition2` its select
//   part (returned as by_name, a year-month before it as by_date), `condition3` its group by;
// - 2 receipts detail: one row per receipt line (a v_ss_chargedetail, b v_ss_charge);
// - 3 receipts summary: one row per group value over the receipt headers b.
// `condition1` is the client's filter and `sort` its order; every fragment goes through the
// translator. The date keys are unused: the period travels inside `condition1`.
class ReportEndpoints
{
public:
    explicit ReportEndpoints(const EndpointContext &context) : m_context(context) {}
    void addTo(EndpointHandlers &handlers);

    EndpointOutcome report(const JsonValue &request);

    // What a report request reads: the fragments (still to be translated) and the types of
    // the columns they name; nothing, with *why, for a request that is refused.
    struct Query
    {
        SqlTranslator::ReadFragments fragments;
        QHash<QString, QString> types;
    };
    std::optional<Query> query(const JsonValue &request, QString *why) const;

private:
    const EndpointContext &m_context;
};
