#pragma once

#include <QString>
#include <QVariant>

#include <functional>
#include <vector>

class DataGrid;

// The file formats of the grid export, numbered as the save dialog lists them.
enum class GridExportFormat
{
    Xlsx = 1,
    Xls = 2,
    Text = 3,
    Html = 4,
    Xml = 5
};

// Writes a grid's rows as the grid shows them: the visible columns in header order, the
// header captions, group rows and group footers (all groups expanded first) and the
// footer. Spreadsheets get numbers and dates as native cells in the columns' formats; the
// text export separates values with "," and adds nothing before or after a row.
class GridExporter
{
public:
    struct Options
    {
        bool checkedRowsOnly = false; // only the ticked data rows, without summaries
        QString title;                // the HTML title and the XML grid name
    };

    // One cell of the export as every writer sees it.
    struct Cell
    {
        QString text;      // as the grid shows it
        QVariant value;    // a number (double) or a date for the spreadsheets; null: text only
        QString numFormat; // the number format of a numeric value
    };
    enum class RowKind
    {
        Header,
        Data,
        Group,
        GroupFooter,
        Footer
    };
    struct Row
    {
        RowKind kind = RowKind::Data;
        int level = 0;           // group rows
        std::vector<Cell> cells; // one per exported column; a group row has one
    };

    static QString extension(GridExportFormat format); // "xlsx", "xls", "txt", "html", "xml"
    static bool formatFromIndex(int filterIndex, GridExportFormat &format);

    // Writes the file; on failure the file at the path is as it was and error says why.
    static bool exportGrid(DataGrid *grid, const QString &path, GridExportFormat format,
                           const Options &options, QString *error);

    // The rows an export writes, in order; for the writers and the tests.
    static void forEachRow(DataGrid *grid, const Options &options,
                           const std::function<void(const Row &)> &sink);
    // The same rows, but each data row goes to dataRow as its display row, for a writer
    // that reads the cells itself; the other rows go to sink as cells.
    static void forEachRow(DataGrid *grid, const Options &options,
                           const std::function<void(const Row &)> &sink,
                           const std::function<void(int displayRow)> &dataRow);
    static std::vector<int> exportedColumns(const DataGrid *grid);
    static std::vector<int> columnWidths(const DataGrid *grid); // pixels, per exported column
};
