#include "platform/sheet/XlsWorkbook.h"

#include "platform/sheet/CompoundFile.h"
#include "platform/sheet/SheetRowsBuilder.h"

#include <QFile>

#include <freexl.h>

XlsWorkbook::~XlsWorkbook()
{
    if (m_handle)
        freexl_close(m_handle);
}

bool XlsWorkbook::open(const QString &path, const QByteArray &bytes, const SheetLimits &limits,
                       QString *error)
{
    m_limits = limits;
    CompoundFile file;
    if (!file.open(bytes, error))
        return false;
    const auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    // A workbook saved with a password to open is an encrypted package in this container.
    if (file.hasStream(QStringLiteral("EncryptedPackage")))
        return fail(QStringLiteral("工作簿已加密，无法读取。"));
    if (!file.hasStream(QStringLiteral("Workbook"))) {
        if (file.hasStream(QStringLiteral("Book")))
            return fail(QStringLiteral("不支持的Excel版本：只能读取Excel 97及以后的工作簿。"));
        return fail(QStringLiteral("不是Excel工作簿（.xls或.xlsx）。"));
    }
    const std::optional<QByteArray> stream = file.stream(QStringLiteral("Workbook"), error);
    if (!stream || !m_scan.scan(*stream, limits, error))
        return false;
    const int rc = freexl_open(QFile::encodeName(path).constData(), &m_handle);
    if (rc != FREEXL_OK) {
        if (m_handle)
            freexl_close(m_handle);
        m_handle = nullptr;
        return fail(QStringLiteral("文件已损坏：无法读取工作簿（%1）。").arg(rc));
    }
    return true;
}

QStringList XlsWorkbook::sheetNames() const
{
    QStringList names;
    for (const BiffScanner::Sheet &s : m_scan.sheets())
        names << s.name;
    return names;
}

std::optional<SheetRows> XlsWorkbook::readSheet(int index, QString *error) const
{
    const auto fail = [error](const QString &why) -> std::optional<SheetRows> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    if (!m_handle || index < 0 || index >= m_scan.sheets().size())
        return fail(QStringLiteral("工作表不存在。"));
    const int position = m_scan.sheets().at(index).position;
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (freexl_select_active_worksheet(m_handle, quint16(position)) != FREEXL_OK ||
        freexl_worksheet_dimensions(m_handle, &rows, &columns) != FREEXL_OK)
        return fail(QStringLiteral("文件已损坏：无法读取工作表。"));
    SheetRowsBuilder builder(m_limits);
    for (unsigned int r = 0; r < rows; ++r) {
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue v;
            if (freexl_get_cell_value(m_handle, r, c, &v) != FREEXL_OK)
                continue;
            if ((v.type == FREEXL_CELL_TEXT || v.type == FREEXL_CELL_SST_TEXT) && v.value.text_value &&
                !builder.set(int(r), c, QString::fromUtf8(v.value.text_value)))
                return fail(builder.error());
        }
    }
    QString why;
    if (!m_scan.readCells(index, builder, &why))
        return fail(why);
    return builder.take();
}
