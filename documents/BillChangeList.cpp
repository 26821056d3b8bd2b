/*
 * Collects column=value items, each followed by a comma, and cuts the last comma when the list is
 * read. Texts and numbers are first compared with the loaded row, which is held by reference and
 * must outlive this object.
 */
#include "documents/BillChangeList.h"

#include "core/numbers/ChineseAmount.h"
#include "core/numbers/NumberFormats.h"
#include "core/numbers/NumberText.h"
#include "core/session/SharedUtils.h"
#include "documents/BillValues.h"

void BillChangeList::text(const char *column, const QString &value)
{
    if (value != BillLoadedText(m_loaded, column))
        item(column, QuotedText(value));
}

void BillChangeList::number(const char *column, double value)
{
    if (differs(column, value))
        item(column, NumberText::plain(value));
}

bool BillChangeList::differs(const char *column, double value) const
{
    // Compared exactly, so even a tiny rounding difference counts as a change.
    return value != BillLoadedValue(m_loaded, column).toDouble();
}

void BillChangeList::item(const char *column, const QString &value)
{
    m_list += QLatin1String(column) + QLatin1Char('=') + value + QLatin1Char(',');
}

void BillChangeList::amountInWords(double amount, const QString &amtunit)
{
    // Written without a comparison, so the words and all digit boxes go out together.
    item("cnamt", QuotedText(AmtToCN(amount)));
    for (int p = 0; p < kBillDigitCount; ++p)
        item(BillDigitColumn(p), QuotedText(AmtDigitAt(p, amount, amtunit)));
}

QString BillChangeList::list() const
{
    // chopped needs at least one character, hence the test for an empty list.
    return m_list.isEmpty() ? m_list : m_list.chopped(1);
}
