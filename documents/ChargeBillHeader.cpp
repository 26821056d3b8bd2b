/*
 * Turns a receipt's header into SQL fragments: a column list with its value list for a new
 * receipt, and a list of changed items for an edited one. Both methods loop over one table of
 * column names and member pointers, so a text column added there reaches both results. The amounts
 * follow the texts, between or after the helpers that handle the shared header values.
 */
#include "documents/ChargeBillHeader.h"

#include "core/numbers/NumberText.h"
#include "documents/BillChangeList.h"

namespace {

struct ChargeBillTextColumn
{
    const char *column;
    // A pointer to a member rather than a value, so one constant table serves each header object;
    // it is read with this->*.
    QString ChargeBillHeader::*value;
};

// The header texts after the customer's, in the order both lists name them.
const ChargeBillTextColumn kChargeBillTexts[] = {
    {"zg_name", &ChargeBillHeader::zg_name},
    {"kj_name", &ChargeBillHeader::kj_name},
    {"skr_name", &ChargeBillHeader::skr_name},
    {"ywy_name", &ChargeBillHeader::ywy_name},
    {"department_name", &ChargeBillHeader::department_name},
    {"skfs_name", &ChargeBillHeader::skfs_name},
    {"fplb_name", &ChargeBillHeader::fplb_name},
    {"invoiceno", &ChargeBillHeader::invoiceno},
    {"m_remark", &ChargeBillHeader::m_remark},
};

} // namespace

void ChargeBillHeader::insertLists(QString &fields, QString &values) const
{
    beginInsertLists(fields, values, false);
    for (const ChargeBillTextColumn &t : kChargeBillTexts)
        addInsertText(fields, values, t.column, this->*t.value);
    addInsertNumber(fields, values, "invoiceamt", invoiceamt);
    addInsertNumber(fields, values, "discamt", discamt);
    addInsertNumber(fields, values, "factamt", factamt);
    addInsertNumber(fields, values, "totalamt", totalamt);
    endInsertLists(fields, values, factamt);
}

QString ChargeBillHeader::changeList(const MemTable &loaded) const
{
    BillChangeList list(loaded);
    beginChangeList(list, false);
    for (const ChargeBillTextColumn &t : kChargeBillTexts)
        list.text(t.column, this->*t.value);
    list.number("totalamt", totalamt);
    list.number("discamt", discamt);
    list.number("invoiceamt", invoiceamt);
    // Tested by hand instead of through number(), because a changed received amount must also
    // renew its wording; an unchanged one leaves both out.
    if (list.differs("factamt", factamt)) {
        list.item("factamt", NumberText::plain(factamt));
        list.amountInWords(factamt, amtunit);
    }
    return list.list();
}
