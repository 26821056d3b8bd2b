#include "documents/SaleBillHeader.h"

#include "core/numbers/NumberText.h"
#include "documents/BillChangeList.h"

namespace {

struct SaleBillTextColumn
{
    const char *column;
    QString SaleBillHeader::*value;
};

// The header texts after the customer's, in the order both lists name them.
const SaleBillTextColumn kSaleBillTexts[] = {
    {"pactno", &SaleBillHeader::pactno},       {"m_orderno", &SaleBillHeader::m_orderno},
    {"shph_name", &SaleBillHeader::shph_name}, {"jhfs_name", &SaleBillHeader::jhfs_name},
    {"shch_name", &SaleBillHeader::shch_name}, {"zg_name", &SaleBillHeader::zg_name},
    {"ywy_name", &SaleBillHeader::ywy_name},   {"department_name", &SaleBillHeader::department_name},
    {"m_remark", &SaleBillHeader::m_remark},
};

struct SaleBillSumColumn
{
    const char *column;
    SaleBillHeader::Total total;
};

// The ten sums in the order of a new note's lists.
const SaleBillSumColumn kSaleBillSums[] = {
    {"totalqty", SaleBillHeader::TotalQty},        {"totalmarea", SaleBillHeader::TotalMarea},
    {"totalweight", SaleBillHeader::TotalWeight},  {"totaltaxamt", SaleBillHeader::TotalTaxAmt},
    {"totalamt", SaleBillHeader::TotalAmt},        {"totalcostamt", SaleBillHeader::TotalCostAmt},
    {"totalprofit", SaleBillHeader::TotalProfit},  {"m_t_fuserdef1", SaleBillHeader::TotalUser1},
    {"m_t_fuserdef2", SaleBillHeader::TotalUser2}, {"m_t_fuserdef3", SaleBillHeader::TotalUser3},
};

} // namespace

void SaleBillHeader::insertLists(QString &fields, QString &values) const
{
    beginInsertLists(fields, values, true);
    for (const SaleBillTextColumn &t : kSaleBillTexts)
        addInsertText(fields, values, t.column, this->*t.value);
    // What the note owes at first is its actual amount.
    const double fact = totals[FactAmt];
    addInsertNumber(fields, values, "discamt", totals[DiscAmt]);
    addInsertNumber(fields, values, "factamt", fact);
    addInsertNumber(fields, values, "d_rveamt", fact);
    for (const SaleBillSumColumn &s : kSaleBillSums)
        addInsertNumber(fields, values, s.column, totals[s.total]);
    endInsertLists(fields, values, fact);
}

QString SaleBillHeader::changeList(const MemTable &loaded) const
{
    BillChangeList list(loaded);
    beginChangeList(list, true);
    for (const SaleBillTextColumn &t : kSaleBillTexts)
        list.text(t.column, this->*t.value);
    // The sums up to the amount, the discount, the actual amount with what follows it, then
    // the cost sums.
    const auto sums = [&](bool costs) {
        for (const SaleBillSumColumn &s : kSaleBillSums)
            if ((s.total >= TotalCostAmt) == costs)
                list.number(s.column, totals[s.total]);
    };
    sums(false);
    list.number("discamt", totals[DiscAmt]);
    const double fact = totals[FactAmt];
    if (list.differs("factamt", fact)) {
        list.item("factamt", NumberText::plain(fact));
        list.item("d_rveamt", NumberText::plain(fact));
        list.amountInWords(fact, amtunit);
    }
    sums(true);
    return list.list();
}
