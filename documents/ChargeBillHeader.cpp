#include "documents/ChargeBillHeader.h"

#include "core/numbers/ChineseAmount.h"
#include "core/numbers/NumberFormats.h"
#include "core/numbers/NumberText.h"
#include "core/session/SharedUtils.h"
#include "documents/BillValues.h"
#include "platform/data/MemTable.h"

namespace {

struct ChargeBillTextColumn
{
    const char *column;
    QString ChargeBillHeader::*value;
};

// The header texts in the order both lists name them.
const ChargeBillTextColumn kChargeBillTexts[] = {
    {"kh_name", &ChargeBillHeader::kh_name},
    {"linkman", &ChargeBillHeader::linkman},
    {"phone", &ChargeBillHeader::phone},
    {"adr", &ChargeBillHeader::adr},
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
    fields = QStringLiteral("billsource,billdate,op_name,billtype,companyid,");
    values = QStringLiteral("0,") + QuotedText(BillSqlDate(billdate)) + QLatin1Char(',') +
             QuotedText(op_name) + QStringLiteral(",0,") + QString::number(companyid) + QLatin1Char(',');
    for (const ChargeBillTextColumn &t : kChargeBillTexts) {
        const QString &text = this->*t.value;
        if (text.isEmpty())
            continue;
        fields += QLatin1String(t.column) + QLatin1Char(',');
        values += QuotedText(text) + QLatin1Char(',');
    }
    fields += QStringLiteral("invoiceamt,discamt,factamt,totalamt,cnamt,");
    values += NumberText::plain(invoiceamt) + QLatin1Char(',') + NumberText::plain(discamt) +
              QLatin1Char(',') + NumberText::plain(factamt) + QLatin1Char(',') + NumberText::plain(totalamt) +
              QLatin1Char(',');
    values += QuotedText(AmtToCN(factamt)) + QLatin1Char(',');
    for (int p = 0; p < kBillDigitCount; ++p) {
        fields += QLatin1String(BillDigitColumn(p)) + QLatin1String(p < 13 ? "," : "");
        values += QuotedText(AmtDigitAt(p, factamt, amtunit)) + QLatin1String(p < 13 ? "," : "");
    }
}

QString ChargeBillHeader::changeList(const MemTable &loaded) const
{
    QString list;
    const auto item = [&list](const char *column, const QString &value) {
        list += QLatin1String(column) + QLatin1Char('=') + value + QLatin1Char(',');
    };
    const auto number = [&](const char *column, double value) {
        if (value != BillLoadedValue(loaded, column).toDouble())
            item(column, NumberText::plain(value));
    };

    const QString date = BillSqlDate(billdate);
    if (date != BillLoadedText(loaded, "billdate"))
        item("billdate", QuotedText(date));
    if (billcode != BillLoadedText(loaded, "billcode"))
        item("billcode", QuotedText(billcode));
    if (companyid != BillLoadedValue(loaded, "companyid").toLongLong())
        item("companyid", QString::number(companyid));
    for (const ChargeBillTextColumn &t : kChargeBillTexts) {
        const QString &text = this->*t.value;
        if (text != BillLoadedText(loaded, t.column))
            item(t.column, QuotedText(text));
    }
    number("totalamt", totalamt);
    number("discamt", discamt);
    number("invoiceamt", invoiceamt);
    if (factamt != BillLoadedValue(loaded, "factamt").toDouble()) {
        item("factamt", NumberText::plain(factamt));
        item("cnamt", QuotedText(AmtToCN(factamt)));
        for (int p = 0; p < kBillDigitCount; ++p)
            item(BillDigitColumn(p), QuotedText(AmtDigitAt(p, factamt, amtunit)));
    }
    if (!list.isEmpty())
        list.chop(1);
    return list;
}
