/*
 * Fills a new sale line from a goods row in three stages: description, price, then the remaining
 * stock, packing, cost and user fields. The price stage may call the reader and can stop the fill;
 * the line is never posted here.
 */
#include "core/sales/FillGoodsLine.h"

#include "core/session/AccountSettings.h"
#include "core/sales/PriceForLevel.h"
#include "platform/data/MemTable.h"

namespace {

// Copies the goods field of the same name, when the goods rows carry it.
void fillGoodsLineCopy(MemTable &lines, const MemTable &goods, int row,
                       std::initializer_list<const char *> fields)
{
    for (const char *name : fields) {
        const QString field = QLatin1String(name);
        const int c = goods.fieldIndex(field);
        // A field the goods rows lack is skipped, so the line keeps whatever value it had there.
        if (c >= 0)
            lines.setFieldValue(field, goods.value(row, c));
    }
}

} // namespace

QString GoodsPriceReadFailedText()
{
    return QStringLiteral("读取产品价格失败");
}

bool FillGoodsLine(MemTable &lines, const MemTable &goods, int goodsRow, int level, double disc,
                   qint64 customerId, GoodsPriceReader &reader, NoRowPrice noRow)
{
    fillGoodsLineCopy(lines, goods, goodsRow,
                      {"goodsid", "tablecode", "name", "goodsmodal", "texture_name", "parea_name",
                       "unit_name", "brand_name", "color_name"});
    const LevelPrice price = PriceForLevel(level, goods, goodsRow, customerId, reader);
    switch (price.outcome) {
    case LevelPrice::Outcome::Failed:
        // Barcode, discount, tax rate and the later fields are still unset at this point.
        return false;
    case LevelPrice::Outcome::NoRow:
        // A missing row is not a failure: the fill goes on with 0 or an empty price, as the caller
        // chose.
        lines.setFieldValue(QStringLiteral("price"), noRow == NoRowPrice::Zero ? QVariant(0.0) : QVariant());
        break;
    case LevelPrice::Outcome::Price:
        lines.setFieldValue(QStringLiteral("price"), price.price);
        break;
    }
    fillGoodsLineCopy(lines, goods, goodsRow, {"barcode"});
    lines.setFieldValue(QStringLiteral("barcodecnt"), 1);
    fillGoodsLineCopy(lines, goods, goodsRow,
                      {"store_name", "packingtype_name", "approvalno_name", "pdays", "costprice"});
    // Copied by hand because the names differ: weight in the goods, d_weight in the line.
    if (const int c = goods.fieldIndex(QStringLiteral("weight")); c >= 0)
        lines.setFieldValue(QStringLiteral("d_weight"), goods.value(goodsRow, c));
    // The discount is stored beside the price, not multiplied in; CalcSaleLine applies it, so
    // doing so here would discount twice.
    lines.setFieldValue(QStringLiteral("disc"), disc);
    lines.setFieldValue(QStringLiteral("taxrate"), accountSettings().taxrate);
    fillGoodsLineCopy(lines, goods, goodsRow,
                      {"suserdef1", "suserdef2", "suserdef3", "suserdef4", "suserdef5", "suserdef6",
                       "fuserdef1", "fuserdef2", "fuserdef3", "fuserdef4", "fuserdef5", "fuserdef6"});
    return true;
}
