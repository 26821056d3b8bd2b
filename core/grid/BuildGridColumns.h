#pragma once

#include "core/grid/GridBuildOptions.h"
#include "core/grid/GridColumnsBuild.h"

#include <QStringList>

#include <functional>

class DataGrid;
class HttpClient;
class MemTable;
class PopupColumnDelegate;

// The grids whose columns come from the operator's column settings (GridColumnCfg rows as
// LoadGridColumns left them, shown rows only, by m_colno).

// The grid the rows describe, row by row: a column bound to s_truecolname with caption
// m_colcaption, width m_colwidth, a centred header, the editor of d_colproperties and
// read-only d_readonly, then the kind's settings the options ask for; the field list is
// the key fields, then "," + s_truecolname and, when s_bycolname is not empty,
// "," + s_bycolname for each row. With footer totals, a d_footer row gets a footer summary
// (kind d_totalfooterkind, position d_totalfooterposition, format of d_coldisplayformat),
// and the label row, when it has none of its own, a count shown as "合计". lineRemarks are
// the items of the d_remark combo column. Columns of the local defaults may be widened to
// their values by the grid; those of an operator's own rows keep his widths. No rows (or a
// closed table): no columns and the key fields alone. Reads the table only; the value
// lists make icons, so UI thread.
GridColumnsBuild BuildGridColumns(const MemTable &settings, const GridBuildOptions &options,
                                  const QStringList &lineRemarks = {});

// Gives a popup column (by its grid column) its picker panel and opening handler.
using GridPopupBinder =
    std::function<void(int column, const GridColumn &spec, PopupColumnDelegate *delegate)>;

// Replaces the grid's columns, summaries and group columns by the build's, and lets the
// binder set up each popup column. UI thread; the caller keeps the grid in update mode.
void ApplyGridColumns(DataGrid *grid, const GridColumnsBuild &build, const GridPopupBinder &bindPopup = {});

// The fixed value lists of image-combo columns.
QVector<GridComboItem> BillStateItems(int count = 3); // 0 待审核, 1 已审核, 2 已作废, with their pictures
QVector<GridComboItem> PrintQtyItems();               // 0 待打印 with its picture
QVector<GridComboItem> BillSourceItems();             // 0 电脑端, 1 手机端 with their pictures
QVector<GridComboItem> PriceLevelItems();             // 0 单价1 .. 8 客户最新历史价, no pictures

// The names of the remark dictionary entries in use, header remarks (typeflag 0) or line
// remarks (1), as the bill editors list them; read into the table. Worker thread.
QStringList ReadRemarkNames(MemTable &table, HttpClient &client, int typeflag);
