/*
 * Turns a customer's price level into the unit price of a goods row. Levels 0 to 5 are answered
 * from the goods table in memory, while 6 to 8 differ only in source, sort and condition and share
 * one read that asks for a single row. The outcome keeps a failed request apart from an empty
 * result, since both carry the price 0.
 */
#include "core/sales/PriceForLevel.h"

#include "core/sales/GoodsPriceReader.h"
#include "core/protocol/RecordRequests.h"
#include "core/session/SharedUtils.h"

namespace {

// A missing column or a negative row gives an invalid QVariant, which converts to 0 or an empty
// text.
QVariant priceForLevelGoods(const MemTable &goods, int row, const QString &field)
{
    const int c = goods.fieldIndex(field);
    return c < 0 || row < 0 ? QVariant() : goods.value(row, c);
}

LevelPrice priceForLevelRead(GoodsPriceReader &reader, const QString &tablename, const QString &sort,
                             const QString &condition)
{
    MemTable &t = reader.FDM_GoodsPrice;
    SrvGetPackData(t, reader.NHP_GoodsPrice, 0, tablename, QStringLiteral("top 1 price"), sort, 1, condition);
    // Tested before the row count, so that a failed read is not reported as NoRow.
    if (!t.isActive())
        return {LevelPrice::Outcome::Failed, 0.0};
    const int c = t.fieldIndex(QStringLiteral("price"));
    if (t.isEmpty() || c < 0)
        return {LevelPrice::Outcome::NoRow, 0.0};
    return {LevelPrice::Outcome::Price, t.value(0, c).toDouble()};
}

} // namespace

LevelPrice PriceForLevel(int level, const MemTable &goods, int goodsRow, qint64 customerId,
                         GoodsPriceReader &reader)
{
    const QString saleLines = QStringLiteral("ss_saledetail a left join ss_sale b on a.saleid=b.saleid");
    // Called by levels 6 and 8 alone; the code stands between single quotes in their conditions,
    // hence EscapeQuotes.
    const auto code = [&] {
        return EscapeQuotes(priceForLevelGoods(goods, goodsRow, QStringLiteral("tablecode")).toString());
    };
    switch (level) {
    case 0:
        return {LevelPrice::Outcome::Price,
                priceForLevelGoods(goods, goodsRow, QStringLiteral("price")).toDouble()};
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
        // The column number is one above the level: level 3 reads price4.
        return {LevelPrice::Outcome::Price,
                priceForLevelGoods(goods, goodsRow, QStringLiteral("price%1").arg(level + 1)).toDouble()};
    case 6:
        return priceForLevelRead(reader, saleLines, QStringLiteral("saledetailid desc"),
                                 QStringLiteral(" a.tablecode='") + code() + QLatin1Char('\''));
    case 7:
        // Ascending order with top 1 takes the row with the lowest goodspriceid, whereas the
        // delivery-note reads take the highest saledetailid.
        return priceForLevelRead(
            reader, QStringLiteral("v_aa_goodsprice a"), QStringLiteral("goodspriceid asc"),
            QStringLiteral(" goodsid=") +
                QString::number(priceForLevelGoods(goods, goodsRow, QStringLiteral("goodsid")).toLongLong()) +
                QStringLiteral(" and companyid=") + QString::number(customerId));
    case 8:
        return priceForLevelRead(reader, saleLines, QStringLiteral("saledetailid desc"),
                                 QStringLiteral(" a.tablecode='") + code() +
                                     QStringLiteral("' and b.companyid=") + QString::number(customerId));
    default:
        return {LevelPrice::Outcome::Price, 0.0};
    }
}
