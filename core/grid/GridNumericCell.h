#pragma once

#include "platform/grid/GridCell.h"

#include <QString>

// The cell painter of the grids that show quantities, prices and amounts: a non-zero qty,
// price, costprice or amt in bold and the session colour of its kind (ColorQty,
// ColorPrice, ColorCostPrice, ColorAmt); the value "0" of a known number field in grey,
// the font style as it was. Field names compare exactly. Bind it with
// DataGrid::setCellDrawHandler.
void DrawNumericCell(GridCellStyle &canvas, const GridDataCell &cell);

// The value of a cell as the painter compares it: "" for null, numbers in their general
// form (0.0 is "0").
QString NumericCellText(const QVariant &value);
