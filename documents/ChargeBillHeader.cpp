#include "documents/ChargeBillHeader.h"

#include "core/ChineseAmount.h"
#include "core/NumberFormats.h"
#include "core/NumberText.h"
#include "core/SharedUtils.h"
#include "platform/data/MemTable.h"

namespace {

const char *const kChargeBillHeaderDigits[] = {"f1",  "j1",  "y1",  "s1",  "b1",  "q1",  "w1",
                                               "sw1", "bw1", "qw1", "yy1", "sy1", "by1", "qy1"};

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

QString chargeBillQuoted(const QString &text)
{
    return QLatin1Char('\'') + EscapeQuotes(text) + QLatin1Char('\'');
}

QString chargeBillDate(const QDate &date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

QVariant chargeBillLoaded(const MemTable &loaded, const char *column)
{
    const int c = loaded.isActive() ? loaded.fieldIndex(QLatin1String(column)) : -1;
    return c < 0 || loaded.isEmpty() ? QVariant() : loaded.value(0, c);
}

QString chargeBillLoadedText(const MemTable &loaded, const char *column)
{
    const QVariant v = chargeBillLoaded(loaded, column);
    if (v.isNull())
        return QString();
    if (v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime)
        return chargeBillDate(v.toDate());
    return v.toString();
}

} // namespace

void ChargeBillHeader::insertLists(QString &fields, QString &values) const
{
    fields = QStringLiteral("billsource,billdate,op_name,billtype,companyid,");
    values = QStringLiteral("0,'") + chargeBillDate(billdate) + QStringLiteral("','") +
             EscapeQuotes(op_name) + QStringLiteral("',0,") + QString::number(companyid) + QLatin1Char(',');
    for (const ChargeBillTextColumn &t : kChargeBillTexts) {
        const QString &text = this->*t.value;
        if (text.isEmpty())
            continue;
        fields += QLatin1String(t.column) + QLatin1Char(',');
        values += chargeBillQuoted(text) + QLatin1Char(',');
    }
    fields += QStringLiteral("invoiceamt,discamt,factamt,totalamt,cnamt,");
    values += NumberText::plain(invoiceamt) + QLatin1Char(',') + NumberText::plain(discamt) +
              QLatin1Char(',') + NumberText::plain(factamt) + QLatin1Char(',') + NumberText::plain(totalamt) +
              QLatin1Char(',');
    values += QLatin1Char('\'') + AmtToCN(factamt) + QStringLiteral("',");
    for (int p = 0; p < 14; ++p) {
        fields += QLatin1String(kChargeBillHeaderDigits[p]) + QLatin1String(p < 13 ? "," : "");
        values += QLatin1Char('\'') + AmtDigitAt(p, factamt, amtunit) + QLatin1String(p < 13 ? "'," : "'");
    }
}

QString ChargeBillHeader::changeList(const MemTable &loaded) const
{
    QString list;
    const auto item = [&list](const char *column, const QString &value) {
        list += QLatin1String(column) + QLatin1Char('=') + value + QLatin1Char(',');
    };
    const auto number = [&](const char *column, double value) {
        if (value != chargeBillLoaded(loaded, column).toDouble())
            item(column, NumberText::plain(value));
    };

    const QString date = chargeBillDate(billdate);
    if (date != chargeBillLoadedText(loaded, "billdate"))
        item("billdate", QLatin1Char('\'') + date + QLatin1Char('\''));
    if (billcode != chargeBillLoadedText(loaded, "billcode"))
        item("billcode", chargeBillQuoted(billcode));
    if (companyid != chargeBillLoaded(loaded, "companyid").toLongLong())
        item("companyid", QString::number(companyid));
    for (const ChargeBillTextColumn &t : kChargeBillTexts) {
        const QString &text = this->*t.value;
        if (text != chargeBillLoadedText(loaded, t.column))
            item(t.column, chargeBillQuoted(text));
    }
    number("totalamt", totalamt);
    number("discamt", discamt);
    number("invoiceamt", invoiceamt);
    if (factamt != chargeBillLoaded(loaded, "factamt").toDouble()) {
        item("factamt", NumberText::plain(factamt));
        item("cnamt", QLatin1Char('\'') + AmtToCN(factamt) + QLatin1Char('\''));
        for (int p = 0; p < 14; ++p)
            item(kChargeBillHeaderDigits[p],
                 QLatin1Char('\'') + AmtDigitAt(p, factamt, amtunit) + QLatin1Char('\''));
    }
    if (!list.isEmpty())
        list.chop(1);
    return list;
}
