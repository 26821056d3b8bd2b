#pragma once

#include "platform/sheet/BiffScanner.h"
#include "platform/sheet/SheetLimits.h"
#include "platform/sheet/SheetReadCache.h"
#include "platform/sheet/SheetRows.h"

#include <QByteArray>
#include <QStringList>

#include <optional>

class SheetReadProgress;

// An Excel 97–2003 workbook, read by our own scan of its records: the container, then the
// workbook stream's records, each checked against the file's size and the limits. A
// progress given to open() is told how far the walks of open() and readSheet() have come.
class XlsWorkbook
{
public:
    // bytes: the whole file.
    bool open(const QByteArray &bytes, const SheetLimits &limits, QString *error,
              SheetReadProgress *progress = nullptr);
    QStringList sheetNames() const;
    std::optional<SheetRows> readSheet(int index, QString *error);

private:
    BiffScanner m_scan;
    SheetLimits m_limits;
    SheetReadProgress *m_progress = nullptr;
    SheetReadCache m_read; // by the offset of the sheet's records
};
