#pragma once

#include <QString>

#include <functional>
#include <optional>

class DataGrid;
class QWidget;

// The export command of the grids: asks for a file and writes the grid's rows to it as a
// spreadsheet (2007 or 2003), text, HTML or XML, by the filter chosen. UI thread.

// The save dialog's filter, entries 1 to 5: xlsx, xls, txt, html, xml.
QString GridExportFilter();

// What the file chooser answers: the file name as chosen and the filter entry (1 to 5).
struct GridExportChoice
{
    QString fileName;
    int filterIndex = 1;
};
// Asks for the file; nullopt when cancelled. The default is the save dialog; tests set
// their own and reset it with an empty function.
using GridExportFileChooser = std::function<std::optional<GridExportChoice>(
    QWidget *parent, const QString &proposedName, const QString &filter)>;
void SetGridExportFileChooser(GridExportFileChooser chooser);

// The proposed file name: the window's caption, "_" and the caption of the tab page the
// grid lies on directly (when it does), "_" and now as yyyyMMddhhmmss. Separators and ".."
// are taken out of the captions.
QString ProposedExportName(QWidget *window, DataGrid *grid);

// The whole command: "当前无数据！" for a grid without rows; the file chooser; the overwrite
// question "文件名已存在，是否覆盖？"; then the export with the hourglass, only the ticked rows
// when the grid shows row check boxes, all groups expanded; "导出成功！已保存到本机电脑上："
// with the file name, or "导出失败！" with the reason. True when a file was written.
bool ExportGridToFile(QWidget *window, DataGrid *grid);
