#pragma once

#include <QString>
#include <QtGlobal>

class GoodsPriceReader;
class MemTable;

// What a new line's price is when the read of levels 6 to 8 finds no row: the goods pick
// takes 0, the multi-select and the scan copy the read price as text and leave it empty.
enum class NoRowPrice
{
    Zero,
    Empty
};

// The text that says a price read failed, for the caller's own message.
QString GoodsPriceReadFailedText(); // "读取产品价格失败"

// Fills the line being edited or inserted in `lines` from visible row `goodsRow` of `goods`:
// the goods' description, the price of PriceForLevel at `level` for the customer, barcode
// count 1, stock, packing and cost fields, the unit weight, the discount factor `disc`,
// the account set's tax rate and the user fields. The caller sets qty and posts.
//
// False when the price read failed: the fill stops there (the fields before the price are
// set) and the line is left to the caller, who cancels it or says so.
bool FillGoodsLine(MemTable &lines, const MemTable &goods, int goodsRow, int level, double disc,
                   qint64 customerId, GoodsPriceReader &reader, NoRowPrice noRow = NoRowPrice::Zero);
