#pragma once

struct SaleLine;
struct SaleLineSettings;
class MemTable;

// The delivery-note line calculation: from the line's quantity, price, discount, tax rate,
// unit weight, specification, cost price and user parameters, under the settings, the net
// price, total weight, user figures, unit and total area, tax, amount (net amount rounded
// to point_amt plus the unrounded tax), its digit boxes, cost amount and profit. Failing
// formulas give 0, the area formula 1. Pure: it reads nothing but its arguments, so any
// thread may run it.
void CalcSaleLine(SaleLine &line, const SaleLineSettings &settings);

// The same on the current row of a line table in edit or insert state: reads its inputs,
// writes its figures. Bound as the table's before-post handler, with the settings as they
// stand at each post.
void CalcSaleLine(MemTable &table, const SaleLineSettings &settings);
void BindSaleLineCalc(MemTable &table);
