#pragma once

#include "server/rules/EndpointOutcome.h"

class EndpointContext;

// Printing: the print datasets of a bill kind (PR_Print/), the upload of a print style
// with its template (PR_File/) and the server's list of styles (PR_Warn/).
//
// Datasets by bill kind (`flag1`) and index (`flag2`), the bill by `tbid`:
// - 0 delivery note and 2 delivery label: 0 the note's header (v_ss_sale, with
//   "单据编号", "送货日期" and "客户名称"), 1 its lines, 2 the registered company, 3 the
//   customer, 4 the receipt lines against the note.
// - 3 receipt: 0 the header (v_ss_charge, with "单据编号", "收款日期", "客户名称"), 1 its
//   lines, 2 the company, 3 the customer.
// - 1 customer statement, by the report's condition (b the note, a its line): 0 the
//   customer ("客户名称", linkman, phone, adr) with the totals, 1 the lines with their
//   notes' number and date, 2 the company.
// Every dataset comes with its columns, also without rows (tbid 0: designing a style).
// Serving dataset 0 of a bill counts one print of it.
class PrintEndpoints
{
public:
    explicit PrintEndpoints(const EndpointContext &context) : m_context(context) {}
    void addTo(EndpointHandlers &handlers);

    EndpointOutcome print(const JsonValue &request);
    EndpointOutcome uploadStyle(const JsonValue &request);
    EndpointOutcome styleList(const JsonValue &request);

private:
    const EndpointContext &m_context;
};
