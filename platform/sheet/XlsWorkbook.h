#pragma once

#include "platform/sheet/BiffScanner.h"
#include "platform/sheet/SheetLimits.h"
#include "platform/sheet/SheetRows.h"

#include <QByteArray>
#include <QStringList>

#include <optional>

// An Excel 97–2003 workbook, read by our own scan of its records: the container, then the
// workbook stream's records, each checked against the file's size and the limits.
class XlsWorkbook
{
public:
    // bytes: the whole file.
    bool open(const QByteArray &bytes, const SheetLimits &limits, QString *error);
    QStringList sheetNames() const;
    std::optional<SheetRows> readSheet(int index, QString *error) const;

private:
    BiffScanner m_scan;
    SheetLimits m_limits;
};
