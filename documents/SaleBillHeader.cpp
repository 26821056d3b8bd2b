#include "documents/SaleBillHeader.h"

#include "core/numbers/ChineseAmount.h"
#include "core/numbers/NumberFormats.h"
#include "core/numbers/NumberText.h"
#include "core/session/SharedUtils.h"
#include "documents/BillValues.h"
#include "platform/data/MemTable.h"

namespace {

struct SaleBillTextColumn
{
    const char *column;
    QString SaleBillHeader::*value;
};

// The header texts of the delivery data, in the order both lists name them.
const SaleBillTextColumn kSaleBillTexts[] = {
    {"linkman", &SaleBillHeader::linkman},
    {"phone", &SaleBillHeader::phone},
    {"adr", &SaleBillHeader::adr},
    {"pactno", &SaleBillHeader::pactno},
    {"m_orderno", &SaleBillHeader::m_orderno},
    {"shph_name", &SaleBillHeader::shph_name},
    {"jhfs_name", &SaleBillHeader::jhfs_name},
    {"shch_name", &SaleBillHeader::shch_name},
    {"zg_name", &SaleBillHeader::zg_name},
    {"ywy_name", &SaleBillHeader::ywy_name},
    {"department_name", &SaleBillHeader::department_name},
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
    fields = QStringLiteral("billsource,billdate,op_name,billtype,");
    values = QStringLiteral("0,") + QuotedText(BillSqlDate(billdate)) + QLatin1Char(',') +
             QuotedText(op_name) + QStringLiteral(",0,");
    fields += QStringLiteral("companyid,");
    values += companyid != 0 ? QString::number(companyid) + QLatin1Char(',') : QStringLiteral("NULL,");
    if (!kh_name.isEmpty()) {
        fields += QStringLiteral("kh_name,");
        values += QuotedText(kh_name) + QLatin1Char(',');
    }
    for (const SaleBillTextColumn &t : kSaleBillTexts) {
        const QString &text = this->*t.value;
        if (text.isEmpty())
            continue;
        fields += QLatin1String(t.column) + QLatin1Char(',');
        values += QuotedText(text) + QLatin1Char(',');
    }
    const double fact = totals[FactAmt];
    fields += QStringLiteral("discamt,factamt,d_rveamt,");
    values += NumberText::plain(totals[DiscAmt]) + QLatin1Char(',') + NumberText::plain(fact) +
              QLatin1Char(',') + NumberText::plain(fact) + QLatin1Char(',');
    for (const SaleBillSumColumn &s : kSaleBillSums) {
        fields += QLatin1String(s.column) + QLatin1Char(',');
        values += NumberText::plain(totals[s.total]) + QLatin1Char(',');
    }
    fields += QStringLiteral("cnamt,");
    values += QuotedText(AmtToCN(fact)) + QLatin1Char(',');
    QStringList digitValues;
    QStringList digitFields;
    for (int p = 0; p < kBillDigitCount; ++p) {
        digitFields << QLatin1String(BillDigitColumn(p));
        digitValues << QuotedText(AmtDigitAt(p, fact, amtunit));
    }
    fields += digitFields.join(QLatin1Char(','));
    values += digitValues.join(QLatin1Char(','));
}

QString SaleBillHeader::changeList(const MemTable &loaded) const
{
    QString list;
    const auto item = [&list](const char *column, const QString &value) {
        list += QLatin1String(column) + QLatin1Char('=') + value + QLatin1Char(',');
    };
    const auto text = [&](const char *column, const QString &value) {
        if (value != BillLoadedText(loaded, column))
            item(column, QuotedText(value));
    };
    const auto number = [&](const char *column, double value) {
        if (value != BillLoadedValue(loaded, column).toDouble())
            item(column, NumberText::plain(value));
    };

    text("billdate", BillSqlDate(billdate));
    text("billcode", billcode);
    if (companyid != BillLoadedValue(loaded, "companyid").toLongLong())
        item("companyid", companyid != 0 ? QString::number(companyid) : QStringLiteral("NULL"));
    text("kh_name", kh_name);
    for (const SaleBillTextColumn &t : kSaleBillTexts)
        text(t.column, this->*t.value);
    for (const SaleBillSumColumn &s : kSaleBillSums) {
        if (s.total == TotalCostAmt)
            break;
        number(s.column, totals[s.total]);
    }
    number("discamt", totals[DiscAmt]);
    const double fact = totals[FactAmt];
    if (fact != BillLoadedValue(loaded, "factamt").toDouble()) {
        item("factamt", NumberText::plain(fact));
        item("d_rveamt", NumberText::plain(fact));
        item("cnamt", QuotedText(AmtToCN(fact)));
        for (int p = 0; p < kBillDigitCount; ++p)
            item(BillDigitColumn(p), QuotedText(AmtDigitAt(p, fact, amtunit)));
    }
    bool after = false;
    for (const SaleBillSumColumn &s : kSaleBillSums) {
        after = after || s.total == TotalCostAmt;
        if (after)
            number(s.column, totals[s.total]);
    }
    if (!list.isEmpty())
        list.chop(1);
    return list;
}
