/*
 * Moves one delivery-note line between the current row of a table and a plain value. inputsOf
 * fills the inputs, a calculation elsewhere sets the figures, and writeFigures puts only those
 * figures back, so the inputs in the row stay as they were. Columns are looked up by name on each
 * access, which lets tables with different column sets use the same code.
 */
#include "core/sales/SaleLine.h"

#include "platform/data/MemTable.h"

namespace {

// A missing column gives 0.0, the same as an empty value, so the caller cannot tell the two apart.
double saleLineNumber(const MemTable &table, const QString &field)
{
    const int c = table.fieldIndex(field);
    return c < 0 ? 0.0 : table.fieldValue(c).toDouble();
}

// The index is checked because a table need not carry every figure column.
void saleLineWrite(MemTable &table, const QString &field, const QVariant &value)
{
    const int c = table.fieldIndex(field);
    if (c >= 0)
        table.setFieldValue(c, value);
}

} // namespace

// The order is the contract with the digits array: position p here names the column that digits[p]
// is written to.
const std::array<QString, 14> &SaleLine::digitFields()
{
    static const std::array<QString, 14> fields = {
        QStringLiteral("f1"),  QStringLiteral("j1"),  QStringLiteral("y1"),  QStringLiteral("s1"),
        QStringLiteral("b1"),  QStringLiteral("q1"),  QStringLiteral("w1"),  QStringLiteral("sw1"),
        QStringLiteral("bw1"), QStringLiteral("qw1"), QStringLiteral("yy1"), QStringLiteral("sy1"),
        QStringLiteral("by1"), QStringLiteral("qy1")};
    return fields;
}

SaleLine SaleLine::inputsOf(const MemTable &table)
{
    SaleLine l;
    l.qty = saleLineNumber(table, QStringLiteral("qty"));
    l.price = saleLineNumber(table, QStringLiteral("price"));
    l.disc = saleLineNumber(table, QStringLiteral("disc"));
    l.taxrate = saleLineNumber(table, QStringLiteral("taxrate"));
    l.d_weight = saleLineNumber(table, QStringLiteral("d_weight"));
    l.costprice = saleLineNumber(table, QStringLiteral("costprice"));
    const int spec = table.fieldIndex(QStringLiteral("goodsmodal"));
    l.goodsmodal = spec < 0 ? QString() : table.fieldValue(spec).toString();
    // The array counts from 0 and the columns from 1: k = 0 reads fuserdef1, k = 5 reads
    // fuserdef6.
    for (int k = 0; k < 6; ++k)
        l.fuserdef[size_t(k)] = saleLineNumber(table, QStringLiteral("fuserdef%1").arg(k + 1));
    return l;
}

void SaleLine::writeFigures(MemTable &table) const
{
    saleLineWrite(table, QStringLiteral("newprice"), newprice);
    saleLineWrite(table, QStringLiteral("t_weight"), t_weight);
    saleLineWrite(table, QStringLiteral("d_t_fuserdef1"), d_t_fuserdef1);
    saleLineWrite(table, QStringLiteral("d_t_fuserdef2"), d_t_fuserdef2);
    saleLineWrite(table, QStringLiteral("d_t_fuserdef3"), d_t_fuserdef3);
    saleLineWrite(table, QStringLiteral("d_marea"), d_marea);
    saleLineWrite(table, QStringLiteral("t_marea"), t_marea);
    saleLineWrite(table, QStringLiteral("taxamt"), taxamt);
    saleLineWrite(table, QStringLiteral("amt"), amt);
    // digits[0] goes to f1 and digits[13] to qy1.
    for (size_t p = 0; p < digits.size(); ++p)
        saleLineWrite(table, digitFields()[p], digits[p]);
    saleLineWrite(table, QStringLiteral("costamt"), costamt);
    saleLineWrite(table, QStringLiteral("profit"), profit);
}
