#pragma once

#include <QDate>
#include <QString>

class MemTable;

// The header of a receipt as its save sends it: the values of the receipt editor's header
// controls and the three amounts, taken on the UI thread when the save starts, so the
// worker that posts the receipt reads no control.
class ChargeBillHeader
{
public:
    QDate billdate;
    QString billcode;
    qint64 companyid = 0; // the customer's key; 0 for notes without one
    QString kh_name;
    QString linkman;
    QString phone;
    QString adr;
    QString zg_name;
    QString kj_name;
    QString skr_name;
    QString ywy_name;
    QString department_name;
    QString skfs_name;
    QString fplb_name;
    QString invoiceno;
    QString m_remark;
    QString op_name; // the session's operator, not the box
    QString amtunit; // the currency sign of the amount digit boxes
    double invoiceamt = 0.0;
    double discamt = 0.0;
    double factamt = 0.0;  // received
    double totalamt = 0.0; // the line sum

    // A new receipt: the column list and the value list of its header.
    void insertLists(QString &fields, QString &values) const;
    // An edited receipt: the items whose values differ from its loaded v_ss_charge row,
    // as a SET list without the trailing comma ("" when nothing differs).
    QString changeList(const MemTable &loaded) const;
};
