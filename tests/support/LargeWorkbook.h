#pragma once

#include <QString>

// Workbooks large enough that reading one takes many steps of the reader's progress: one
// sheet "大表" with a header row and 20,000 rows, a distinct text in each, as xlwt (.xls)
// and openpyxl (.xlsx) write it. Made once per test program, on first use.
class LargeWorkbook
{
public:
    static constexpr int kRows = 20001; // the header included

    // ".xls" or ".xlsx"; empty when the workbooks could not be made.
    static QString path(const QString &suffix);
    // Row r's second cell, as the reader gives it (r from 1).
    static QString nameOfRow(int r);
};
