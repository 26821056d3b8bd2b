/*
 * Opens the container of an .xls file, has its "Workbook" stream scanned, and then reads sheets by
 * index from that scan. Results go through m_read, so entries that point to the same records share
 * one read. The progress pointer given to open() is kept for readSheet() and must live as long as
 * sheets are read.
 */
#include "platform/sheet/XlsWorkbook.h"

#include "platform/sheet/CompoundFile.h"
#include "platform/sheet/SheetRowsBuilder.h"

bool XlsWorkbook::open(const QByteArray &bytes, const SheetLimits &limits, QString *error,
                       SheetReadProgress *progress)
{
    m_limits = limits;
    m_progress = progress;
    // The keys are offsets within one workbook's stream and would mean other sheets in the next.
    m_read.clear();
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
    // Tested after the encrypted package, which without a "Workbook" stream would otherwise be
    // reported as no workbook at all.
    if (!file.hasStream(QStringLiteral("Workbook"))) {
        if (file.hasStream(QStringLiteral("Book")))
            return fail(QStringLiteral("不支持的Excel版本：只能读取Excel 97及以后的工作簿。"));
        return fail(QStringLiteral("不是Excel工作簿（.xls或.xlsx）。"));
    }
    const std::optional<QByteArray> stream = file.stream(QStringLiteral("Workbook"), error);
    return stream && m_scan.scan(*stream, limits, error, progress);
}

QStringList XlsWorkbook::sheetNames() const
{
    QStringList names;
    for (const BiffScanner::Sheet &s : m_scan.sheets())
        names << s.name;
    return names;
}

std::optional<SheetRows> XlsWorkbook::readSheet(int index, QString *error)
{
    const auto fail = [error](const QString &why) -> std::optional<SheetRows> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    if (index < 0 || index >= m_scan.sheets().size())
        return fail(QStringLiteral("工作表不存在。"));
    return m_read.read(
        QString::number(m_scan.sheets().at(index).offset), error, m_progress, [&](QString *why) {
            SheetRowsBuilder builder(m_limits);
            // Each read has a builder and a budget of its own, and the shared strings count
            // against it first. If they alone exceed it, the builder keeps that error and its
            // set() returns false.
            builder.charge(m_scan.stringBytes());
            return m_scan.readCells(index, builder, why, m_progress) ? std::optional(builder.take())
                                                                     : std::nullopt;
        });
}
