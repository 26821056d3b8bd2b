#pragma once

#include "platform/sheet/BiffScanner.h"
#include "platform/sheet/SheetLimits.h"
#include "platform/sheet/SheetRows.h"

#include <QByteArray>
#include <QStringList>

#include <optional>

// An Excel 97–2003 workbook: our own scan of its records checks the file and reads the
// values it holds directly; freexl reads the texts of the shared-string table. freexl only
// sees a file the scan has passed.
class XlsWorkbook
{
public:
    XlsWorkbook() = default;
    ~XlsWorkbook();
    XlsWorkbook(const XlsWorkbook &) = delete;
    XlsWorkbook &operator=(const XlsWorkbook &) = delete;

    // bytes: the whole file, already read from path.
    bool open(const QString &path, const QByteArray &bytes, const SheetLimits &limits, QString *error);
    QStringList sheetNames() const;
    std::optional<SheetRows> readSheet(int index, QString *error) const;

private:
    BiffScanner m_scan;
    SheetLimits m_limits;
    const void *m_handle = nullptr; // freexl's
};
