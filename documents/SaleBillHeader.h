#pragma once

#include <QDate>
#include <QString>

class MemTable;

// The header of a delivery note as its save sends it: the values of the editor's header
// controls and the sums over its lines, taken on the UI thread when the save starts, so
// the worker that posts the note reads no control.
class SaleBillHeader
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

    QDate billdate;
    QString billcode;
    qint64 companyid = 0; // 0: typed, not picked
    QString kh_name;
    QString linkman;
    QString phone;
    QString adr;
    QString pactno;
    QString m_orderno;
    QString shph_name;
    QString jhfs_name;
    QString shch_name;
    QString zg_name;
    QString ywy_name;
    QString department_name;
    QString m_remark;
    QString op_name;
    QString amtunit; // the currency sign of the amount digit boxes
    double totals[TotalCount] = {};

    // A new note: the column list and the value list of its header.
    void insertLists(QString &fields, QString &values) const;
    // A saved note: the columns whose values differ from its loaded v_ss_sale row, as a SET
    // list ("" when nothing differs).
    QString changeList(const MemTable &loaded) const;
};
