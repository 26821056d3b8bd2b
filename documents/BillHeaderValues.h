#pragma once

#include <QDate>
#include <QString>

class BillChangeList;
class MemTable;

// The header values both bills send alike, taken from the editor's controls on the UI thread
// when a save starts: the date and number, the customer with his contact, the supervisor,
// salesman, department and remark, the operator and the currency sign of the amount digits.
// A bill's own header adds its values and writes its two lists in its own column order, from
// the pieces here.
class BillHeaderValues
{
public:
    virtual ~BillHeaderValues() = default;

    QDate billdate;
    QString billcode;
    qint64 companyid = 0; // 0: no customer picked
    QString kh_name;
    QString linkman;
    QString phone;
    QString adr;
    QString zg_name;
    QString ywy_name;
    QString department_name;
    QString m_remark;
    QString op_name;
    QString amtunit;

    // A new bill: the column list and the value list of its header.
    virtual void insertLists(QString &fields, QString &values) const = 0;
    // A saved bill: the items whose values differ from its loaded row, as a SET list without
    // the trailing comma ("" when nothing differs).
    virtual QString changeList(const MemTable &loaded) const = 0;

protected:
    // The lists of a new bill up to the customer's address: source, date, operator, type,
    // the customer key (NULL for none where nullWhenNoCustomer, else 0) and the customer's
    // texts that are not empty.
    void beginInsertLists(QString &fields, QString &values, bool nullWhenNoCustomer) const;
    // A text column, left out when the text is empty.
    static void addInsertText(QString &fields, QString &values, const char *column, const QString &text);
    static void addInsertNumber(QString &fields, QString &values, const char *column, double value);
    // The end of a new bill's lists: the amount in words and its digit boxes.
    void endInsertLists(QString &fields, QString &values, double amount) const;

    // The SET list up to the customer's address: date, number, customer key and texts.
    void beginChangeList(BillChangeList &list, bool nullWhenNoCustomer) const;
};
