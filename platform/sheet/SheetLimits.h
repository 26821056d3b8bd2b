#pragma once

#include <QtGlobal>

// How much of a workbook a reader takes in before it refuses the file: a damaged or hostile
// file (a zip bomb, a claimed sheet size of millions of cells, strings without end) gets a
// message, never an allocation it asks for. The defaults hold any sheet an import or a
// viewer has a use for.
struct SheetLimits
{
    qint64 maxFileBytes = 256ll << 20;       // the .xls file, read whole
    qint64 maxSheetXmlBytes = 256ll << 20;   // one .xlsx worksheet part, unpacked
    qint64 maxStringsXmlBytes = 128ll << 20; // the .xlsx shared strings, unpacked
    qint64 maxOtherXmlBytes = 16ll << 20;    // workbook, relations and styles, unpacked
    qint64 maxCells = 4ll << 20;             // rows × columns of one sheet as read
    qint64 maxTextBytes = 256ll << 20;       // texts held at once, as stored
    int maxSheets = 1024;
};
