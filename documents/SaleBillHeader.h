#pragma once

#include "documents/BillHeaderValues.h"

// The header of a delivery note as its save sends it: the shared header values, the note's
// delivery data and the sums over its lines, taken on the UI thread when the save starts, so
// the worker that posts the note reads no control.
class SaleBillHeader : public BillHeaderValues
{
public:
    // The positions of the editor's SaleTotals.
    enum Total
    {
        TotalQty,
        TotalMarea,
        TotalWeight,
        TotalTaxAmt,
        TotalAmt,
        TotalCostAmt,
        TotalProfit,
        TotalUser1,
        TotalUser2,
        TotalUser3,
        FactAmt,
        DiscAmt,
        TotalCount
    };

    QString pactno;
    QString m_orderno;
    QString shph_name;
    QString jhfs_name;
    QString shch_name;
    double totals[TotalCount] = {};

    // A new note: the column list and the value list of its header.
    void insertLists(QString &fields, QString &values) const override;
    // A saved note: the columns whose values differ from its loaded v_ss_sale row, as a SET
    // list ("" when nothing differs).
    QString changeList(const MemTable &loaded) const override;
};
