#pragma once

#include <QtGlobal>

// How much of a workbook a reader takes in before it refuses the file: a damaged or hostile
// file (a zip bomb, a claimed sheet size of millions of cells, strings without end) gets a
// message, never an allocation it asks for. The defaults hold any sheet an import or a
// viewer has a use for.
struct SheetLimits
{
    qint64 maxFileBytes = 256ll << 20;     // the .xls file, read whole
    qint64 maxSheetXmlBytes = 256ll << 20; // one .xlsx worksheet part, unpacked
    // The .xlsx shared strings, unpacked: LibreOffice writes a name of Chinese and Latin
    // text as runs of rich text, some 1.3 KB a row, so a sheet of the format's 1,048,576
    // rows of them needs about 1.4 GB. What the strings hold is bounded by maxTextBytes.
    qint64 maxStringsXmlBytes = 1536ll << 20;
    // Beyond their first 128 MB the shared strings unpack to no more than this many times
    // the file's own size: LibreOffice packs them some 30 to 1, a zip bomb 1,000 to 1, and
    // a small file must not keep the reader at work for a minute.
    int stringsXmlPerFileByte = 64;
    qint64 maxOtherXmlBytes = 16ll << 20; // workbook, relations and styles, unpacked
    qint64 maxCells = 4ll << 20;          // rows × columns of one sheet as read
    qint64 maxTextBytes = 256ll << 20;    // texts held at once, as stored
    int maxSheets = 1024;
};
