#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

// The customer statement (对账单) of the sales detail report as an .xlsx workbook: per sheet
// the title and period rows, the header, one line per report row, a totals row of its own,
// the sign-off, three account lines, the contact line and the issuer line, laid out in
// 宋体 with borders, merges, text columns, widths, number formats and, for kind 0, the
// amount column's formulas. Every formula carries its computed value, for viewers that do
// not recalculate. Pure: no widgets, safe on a worker.
class StatementWorkbook
{
public:
    struct Column
    {
        QString caption;
        int width = 0; // pixels
        QString field; // the report field it shows; empty when unknown
    };
    // Where the figures stand among the columns (0-based, -1 when absent): found by their
    // fields wherever the column settings put them, else by their usual captions.
    struct Figures
    {
        int qty = -1;
        int price = -1; // the price the amount is made of: after discount where shown
        int disc = -1;  // only when no price after discount is shown
        int tax = -1;
        int amount = -1;
        QVector<int> totals; // the amount columns the totals row sums, in column order
    };
    static Figures FindFigures(const QVector<Column> &columns);
    // The texts the statement carries besides the report data (config.ini [Statement]).
    struct Texts
    {
        QString IssuerName;
        QStringList AccountLines; // three
        QString ContactLine;
    };
    struct Data
    {
        QVector<Column> columns;
        QVector<QStringList> rows; // each row's values as text, one per column
        QString title;             // the 备注 box
        QDate from;                // the date span the report was filtered by; null when none
        QDate to;
        QDate today;
        QString opName;
        Texts texts;
        int kind = 0; // 0 定制导出1 (formulas in the amount column), 1 定制导出2
    };

    static constexpr int SheetRowLimit = 1048576;
    // The rows a sheet holds besides its data lines: title, period, header, totals, six
    // footer lines.
    static constexpr int kFixedRows = 10;

    // 1 "A" .. 26 "Z", 27 "AA", 703 "AAA"; "" below 1.
    static QString ExcelColumnName(int n);
    // "2026年12月01日"
    static QString DayText(const QDate &date);
    // The header cell of each column: "[ID]" for a first column captioned exactly "ID".
    static QStringList HeaderCaptions(const QVector<Column> &columns);
    // Whether a caption marks a text column (号, 名称, 条码, 规格, 备注, ...).
    static bool IsTextColumn(const QString &caption);
    // The sheets the rows need when a sheet holds at most sheetRowLimit rows.
    static int SheetCount(int rows, int sheetRowLimit = SheetRowLimit);

    // Writes the file; false with the reason. progress gets the texts of the steps.
    static bool Write(const Data &data, const QString &fileName, QString *error,
                      const std::function<void(const QString &)> &progress = {},
                      int sheetRowLimit = SheetRowLimit);
};
