#pragma once

#include <QString>
#include <QVector>

#include <map>
#include <utility>
#include <variant>

// Writes an Excel 97–2003 workbook (.xls): a compound document holding one "Workbook"
// stream. Cells carry text or numbers in a normal or a bold font; columns take widths,
// rows heights. A new writer has one sheet, "Sheet1"; addSheet() adds more, and the
// cell calls act on the current sheet. Cells outside the format's grid (65536 rows,
// 256 columns) are refused. An empty text is a blank cell that keeps its font.
class XlsWriter
{
public:
    static constexpr int kMaxRows = 65536;
    static constexpr int kMaxColumns = 256;
    static constexpr int kMaxTextLength = 32767; // longer text is cut there, as Excel does

    XlsWriter();

    int addSheet(const QString &name); // makes it current; the name is cut to 31 characters
    void setCurrentSheet(int index);
    int currentSheet() const { return m_current; }
    int sheetCount() const { return int(m_sheets.size()); }

    bool setColumnWidth(int col, double widthInCharacters);
    bool setRowHeight(int row, double points);
    bool writeText(int row, int col, const QString &text, bool bold = false);
    bool writeNumber(int row, int col, double value, bool bold = false);
    // The first cell keeps the value; the range shows as one cell.
    bool mergeCells(int firstRow, int firstCol, int lastRow, int lastCol);
    bool addRowBreak(int row); // a page break above this row
    void setGridLinesShown(bool shown);

    bool save(const QString &path, QString *error) const;
    QByteArray workbookStream() const; // the BIFF records alone, for inspection

private:
    struct Cell
    {
        std::variant<QString, double> value;
        bool bold = false;
    };
    struct Range
    {
        int firstRow, firstCol, lastRow, lastCol;
    };
    struct Sheet
    {
        QString name;
        std::map<std::pair<int, int>, Cell> cells; // (row, column) → cell, in writing order
        std::map<int, double> widths;              // column → characters
        std::map<int, double> heights;             // row → points
        QVector<Range> merges;
        QVector<int> rowBreaks;
        bool gridLines = true;
    };

    static bool inGrid(int row, int col)
    {
        return row >= 0 && row < kMaxRows && col >= 0 && col < kMaxColumns;
    }

    QVector<Sheet> m_sheets;
    int m_current = 0;
};
