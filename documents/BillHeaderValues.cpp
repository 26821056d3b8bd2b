/*
 * Builds the common parts of a bill header's SQL lists. For a new bill, beginInsertLists starts
 * both strings, the add helpers append column and value together, and endInsertLists closes them.
 * Changes to a saved bill go through a BillChangeList instead.
 */
#include "documents/BillHeaderValues.h"

#include "core/numbers/ChineseAmount.h"
#include "core/numbers/NumberFormats.h"
#include "core/numbers/NumberText.h"
#include "core/session/SharedUtils.h"
#include "documents/BillChangeList.h"
#include "documents/BillValues.h"
#include "platform/data/MemTable.h"

#include <QStringList>

namespace {

// Key 0 gives NULL or 0 depending on the flag; key 57 gives 57 either way.
QString billHeaderCustomerKey(qint64 companyid, bool nullWhenNoCustomer)
{
    return companyid == 0 && nullWhenNoCustomer ? QStringLiteral("NULL") : QString::number(companyid);
}

} // namespace

void BillHeaderValues::beginInsertLists(QString &fields, QString &values, bool nullWhenNoCustomer) const
{
    // Assignment discards earlier content, so this call comes first. The values below must keep
    // this column order.
    fields = QStringLiteral("billsource,billdate,op_name,billtype,companyid,");
    values = QStringLiteral("0,") + QuotedText(BillSqlDate(billdate)) + QLatin1Char(',') +
             QuotedText(op_name) + QStringLiteral(",0,") +
             billHeaderCustomerKey(companyid, nullWhenNoCustomer) + QLatin1Char(',');
    addInsertText(fields, values, "kh_name", kh_name);
    addInsertText(fields, values, "linkman", linkman);
    addInsertText(fields, values, "phone", phone);
    addInsertText(fields, values, "adr", adr);
}

void BillHeaderValues::addInsertText(QString &fields, QString &values, const char *column,
                                     const QString &text)
{
    // Column and value are skipped together, which keeps the two lists in step.
    if (text.isEmpty())
        return;
    fields += QLatin1String(column) + QLatin1Char(',');
    values += QuotedText(text) + QLatin1Char(',');
}

// Unlike an empty text, a zero is written too.
void BillHeaderValues::addInsertNumber(QString &fields, QString &values, const char *column, double value)
{
    fields += QLatin1String(column) + QLatin1Char(',');
    values += NumberText::plain(value) + QLatin1Char(',');
}

void BillHeaderValues::endInsertLists(QString &fields, QString &values, double amount) const
{
    fields += QStringLiteral("cnamt,");
    values += QuotedText(AmtToCN(amount)) + QLatin1Char(',');
    QStringList digitFields;
    QStringList digitValues;
    for (int p = 0; p < kBillDigitCount; ++p) {
        digitFields << QLatin1String(BillDigitColumn(p));
        digitValues << QuotedText(AmtDigitAt(p, amount, amtunit));
    }
    // The joined parts end without a comma, so nothing can be appended after this call.
    fields += digitFields.join(QLatin1Char(','));
    values += digitValues.join(QLatin1Char(','));
}

void BillHeaderValues::beginChangeList(BillChangeList &list, bool nullWhenNoCustomer) const
{
    list.text("billdate", BillSqlDate(billdate));
    list.text("billcode", billcode);
    // A loaded value that does not convert to a number counts as 0, so it matches a bill with no
    // customer and adds no item.
    if (companyid != BillLoadedValue(list.loaded(), "companyid").toLongLong())
        list.item("companyid", billHeaderCustomerKey(companyid, nullWhenNoCustomer));
    list.text("kh_name", kh_name);
    list.text("linkman", linkman);
    list.text("phone", phone);
    list.text("adr", adr);
}
