#pragma once

#include "platform/sheet/SheetCellText.h"
#include "platform/sheet/SheetLimits.h"
#include "platform/sheet/SheetReadCache.h"
#include "platform/sheet/SheetRows.h"

#include <QStringList>
#include <QVector>

#include <memory>
#include <optional>

class SheetReadProgress;
class SheetRowsBuilder;
class ZipArchive;

// An Excel 2007 and later workbook: a zip package of XML parts read through minizip as
// they are unpacked, the worksheets by XlsxSheetScanner, the other parts by
// QXmlStreamReader. The workbook part names the sheets, the styles give each cell's number
// format, the shared strings the texts. A progress given to open() is told of every chunk
// unpacked, by open() and each readSheet(); a stop ends the read.
class XlsxWorkbook
{
public:
    XlsxWorkbook();
    ~XlsxWorkbook();
    XlsxWorkbook(const XlsxWorkbook &) = delete;
    XlsxWorkbook &operator=(const XlsxWorkbook &) = delete;

    bool open(const QString &path, const SheetLimits &limits, QString *error,
              SheetReadProgress *progress = nullptr);
    QStringList sheetNames() const;
    std::optional<SheetRows> readSheet(int index, QString *error);

private:
    struct Sheet
    {
        QString name;
        QString part;
    };

    bool readWorkbook(QString *error);
    bool readStyles(const QString &part, QString *error);
    bool readStrings(const QString &part, QString *error);
    bool readCells(const QString &part, SheetRowsBuilder &builder, QString *error);
    SheetCellText::Kind kindOfStyle(int style) const;

    std::unique_ptr<ZipArchive> m_zip;
    SheetLimits m_limits;
    qint64 m_fileBytes = 0;
    SheetReadProgress *m_progress = nullptr;
    QVector<Sheet> m_sheets;
    SheetReadCache m_read; // by part name in lower case
    QStringList m_strings;
    qint64 m_stringBytes = 0;
    QVector<SheetCellText::Kind> m_styleKinds; // cellXfs in order: the kind of their number format
    bool m_date1904 = false;
};
