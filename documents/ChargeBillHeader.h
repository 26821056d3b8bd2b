#pragma once

#include "documents/BillHeaderValues.h"

// The header of a receipt as its save sends it: the shared header values, the receipt's own
// (accountant, collector, payment way, invoice) and its three amounts, taken on the UI thread
// when the save starts, so the worker that posts the receipt reads no control.
class ChargeBillHeader : public BillHeaderValues
{
public:
    QString kj_name;
    QString skr_name;
    QString skfs_name;
    QString fplb_name;
    QString invoiceno;
    double invoiceamt = 0.0;
    double discamt = 0.0;
    double factamt = 0.0;  // received
    double totalamt = 0.0; // the line sum

    // A new receipt: the column list and the value list of its header; the customer key is
    // 0 for notes without a customer.
    void insertLists(QString &fields, QString &values) const override;
    // An edited receipt: the items whose values differ from its loaded v_ss_charge row,
    // as a SET list without the trailing comma ("" when nothing differs).
    QString changeList(const MemTable &loaded) const override;
};
