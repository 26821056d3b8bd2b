#include "documents/SaleBillHeader.h"

#include "core/ChineseAmount.h"
#include "core/NumberFormats.h"
#include "core/NumberText.h"
#include "core/SharedUtils.h"
#include "platform/data/MemTable.h"

namespace {

const char *const kSaleBillHeaderDigits[] = {"f1",  "j1",  "y1",  "s1",  "b1",  "q1",  "w1",
                                             "sw1", "bw1", "qw1", "yy1", "sy1", "by1", "qy1"};

QString saleBillQuoted(const QString &text)
{
    return QLatin1Char('\'') + EscapeQuotes(text) + QLatin1Char('\'');
}

QString saleBillNumber(double value)
{
    return NumberText::plain(value);
}

QString saleBillDate(const QDate &date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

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

QVariant saleBillLoaded(const MemTable &loaded, const char *column)
{
    const int c = loaded.fieldIndex(QLatin1String(column));
    return c < 0 || loaded.isEmpty() ? QVariant() : loaded.value(0, c);
}

QString saleBillLoadedText(const MemTable &loaded, const char *column)
{
    const QVariant v = saleBillLoaded(loaded, column);
    if (v.isNull())
        return QString();
    if (v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime)
        return saleBillDate(v.toDate());
    return v.toString();
}

} // namespace

void SaleBillHeader::insertLists(QString &fields, QString &values) const
{
    fields = QStringLiteral("billsource,billdate,op_name,billtype,");
    values = QStringLiteral("0,") + saleBillQuoted(saleBillDate(billdate)) + QLatin1Char(',') +
             saleBillQuoted(op_name) + QStringLiteral(",0,");
    fields += QStringLiteral("companyid,");
    values += companyid != 0 ? QString::number(companyid) + QLatin1Char(',') : QStringLiteral("NULL,");
    if (!kh_name.isEmpty()) {
        fields += QStringLiteral("kh_name,");
        values += saleBillQuoted(kh_name) + QLatin1Char(',');
    }
    for (const SaleBillTextColumn &t : kSaleBillTexts) {
        const QString &text = this->*t.value;
        if (text.isEmpty())
            continue;
        fields += QLatin1String(t.column) + QLatin1Char(',');
        values += saleBillQuoted(text) + QLatin1Char(',');
    }
    const double fact = totals[FactAmt];
    fields += QStringLiteral("discamt,factamt,d_rveamt,");
    values += saleBillNumber(totals[DiscAmt]) + QLatin1Char(',') + saleBillNumber(fact) + QLatin1Char(',') +
              saleBillNumber(fact) + QLatin1Char(',');
    for (const SaleBillSumColumn &s : kSaleBillSums) {
        fields += QLatin1String(s.column) + QLatin1Char(',');
        values += saleBillNumber(totals[s.total]) + QLatin1Char(',');
    }
    fields += QStringLiteral("cnamt,");
    values += saleBillQuoted(AmtToCN(fact)) + QLatin1Char(',');
    QStringList digitValues;
    QStringList digitFields;
    for (int p = 0; p < 14; ++p) {
        digitFields << QLatin1String(kSaleBillHeaderDigits[p]);
        digitValues << saleBillQuoted(AmtDigitAt(p, fact, amtunit));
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
        if (value != saleBillLoadedText(loaded, column))
            item(column, saleBillQuoted(value));
    };
    const auto number = [&](const char *column, double value) {
        if (value != saleBillLoaded(loaded, column).toDouble())
            item(column, saleBillNumber(value));
    };

    text("billdate", saleBillDate(billdate));
    text("billcode", billcode);
    if (companyid != saleBillLoaded(loaded, "companyid").toLongLong())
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
    if (fact != saleBillLoaded(loaded, "factamt").toDouble()) {
        item("factamt", saleBillNumber(fact));
        item("d_rveamt", saleBillNumber(fact));
        item("cnamt", saleBillQuoted(AmtToCN(fact)));
        for (int p = 0; p < 14; ++p)
            item(kSaleBillHeaderDigits[p], saleBillQuoted(AmtDigitAt(p, fact, amtunit)));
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
