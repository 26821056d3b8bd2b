/*
 * Opens a workbook by its first bytes and passes later calls to the object that reads its kind.
 * open() closes the former workbook first and stores the new one only when it has opened, so at
 * most one of m_xls and m_xlsx is set, and isOpen() is false after a failure. open() and
 * readSheet() both clear the error and the progress's stop before they begin.
 */
#include "platform/sheet/SpreadsheetReader.h"

#include "platform/sheet/CompoundFile.h"
#include "platform/sheet/XlsWorkbook.h"
#include "platform/sheet/XlsxWorkbook.h"

#include <QFile>
#include <QFileInfo>

SpreadsheetReader::SpreadsheetReader(const SheetLimits &limits) : m_limits(limits) {}

// Defined here, where XlsWorkbook and XlsxWorkbook are complete types, as the unique_ptr members
// need for deleting them.
SpreadsheetReader::~SpreadsheetReader() = default;

void SpreadsheetReader::close()
{
    m_xls.reset();
    m_xlsx.reset();
    m_path.clear();
}

bool SpreadsheetReader::isOpen() const
{
    return m_xls || m_xlsx;
}

const QString SpreadsheetReader::kOpenDocumentRefused =
    QStringLiteral("不能读取OpenDocument表格（.ods），请在表格程序中另存为.xls或.xlsx后再选择。");

bool SpreadsheetReader::open(const QString &path)
{
    close();
    m_error.clear();
    m_progress.reset();
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        m_error = QFileInfo::exists(path) ? QStringLiteral("无法打开文件：%1").arg(file.errorString())
                                          : QStringLiteral("文件不存在。");
        return false;
    }
    // peek() leaves the file position at the start, so readWhole() still gets every byte.
    const QByteArray head = file.peek(8);
    // An OpenDocument sheet is a zip too, and would be taken for a workbook without sheets:
    // it is told apart by its stored mimetype entry (or its name) before anything is read.
    if (path.endsWith(QStringLiteral(".ods"), Qt::CaseInsensitive) ||
        file.peek(128).contains("mimetypeapplication/vnd.oasis.opendocument")) {
        m_error = kOpenDocumentRefused;
        return false;
    }
    if (CompoundFile::hasSignature(head)) {
        // Tested before readWhole(), which allocates the file's whole size at once.
        if (file.size() > m_limits.maxFileBytes) {
            m_error = QStringLiteral("文件内容过大，超出可读取的范围。");
            return false;
        }
        const std::optional<QByteArray> bytes = readWhole(file);
        file.close();
        // Nothing comes back only when the progress said stop; readWhole() has set the error by
        // then.
        if (!bytes)
            return false;
        auto xls = std::make_unique<XlsWorkbook>();
        if (!xls->open(*bytes, m_limits, &m_error, &m_progress))
            return false;
        m_xls = std::move(xls);
    } else if (head.startsWith("PK\x03\x04")) {
        file.close();
        auto xlsx = std::make_unique<XlsxWorkbook>();
        if (!xlsx->open(path, m_limits, &m_error, &m_progress))
            return false;
        m_xlsx = std::move(xlsx);
    } else {
        m_error = QStringLiteral("不是Excel工作簿（.xls或.xlsx）。");
        return false;
    }
    m_path = path;
    return true;
}

QStringList SpreadsheetReader::sheetNames() const
{
    if (m_xls)
        return m_xls->sheetNames();
    if (m_xlsx)
        return m_xlsx->sheetNames();
    return {};
}

std::optional<QByteArray> SpreadsheetReader::readWhole(QFile &file)
{
    constexpr qint64 chunk = 1 << 20;
    const qint64 size = file.size();
    QByteArray bytes(size, Qt::Uninitialized);
    qint64 at = 0;
    // A read may give less than was asked, so `at` moves by what came. With full reads a file of
    // 2.5 MiB takes three, and the progress is asked after each.
    while (at < size) {
        const qint64 got = file.read(bytes.data() + at, qMin(chunk, size - at));
        if (got <= 0)
            break;
        at += got;
        if (!m_progress.step(at, size)) {
            m_error = SheetReadProgress::stoppedText();
            return std::nullopt;
        }
    }
    // When the reading ended early, this cuts off the part of the array that was never filled.
    bytes.truncate(at);
    return bytes;
}

std::optional<SheetRows> SpreadsheetReader::readSheet(int index)
{
    m_error.clear();
    m_progress.reset();
    std::optional<SheetRows> rows;
    if (m_xls)
        rows = m_xls->readSheet(index, &m_error);
    else if (m_xlsx)
        rows = m_xlsx->readSheet(index, &m_error);
    else
        m_error = QStringLiteral("工作表不存在。");
    return rows;
}

std::optional<SheetRows> SpreadsheetReader::readSheet(const QString &name)
{
    // An unknown name gives index -1, which with no workbook open ends in the same error as any
    // other index. Of two sheets with the same name the first is read.
    return readSheet(int(sheetNames().indexOf(name)));
}
