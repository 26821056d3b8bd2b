#pragma once

#include "platform/sheet/SheetLimits.h"
#include "platform/sheet/SheetReadProgress.h"
#include "platform/sheet/SheetRows.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QFile;
class XlsWorkbook;
class XlsxWorkbook;

// Reads the sheets of an .xls or .xlsx workbook as rows of cell texts (see SheetCellText
// for the rules, SheetRows for the shape). The kind is told by the file's first bytes, not
// by its name. Every failure is a message in error(), in the words shown to the user after
// the caller's own text; a damaged or hostile file never crashes the reader or makes it
// take more than its limits. One reader serves one thread at a time.
class SpreadsheetReader
{
public:
    explicit SpreadsheetReader(const SheetLimits &limits = {});
    ~SpreadsheetReader();
    SpreadsheetReader(const SpreadsheetReader &) = delete;
    SpreadsheetReader &operator=(const SpreadsheetReader &) = delete;

    // The error of an OpenDocument sheet (.ods), which is not read.
    static const QString kOpenDocumentRefused;

    // Opens the workbook, closing the one before. False with error() when it cannot be read.
    bool open(const QString &path);
    void close();
    bool isOpen() const;
    const QString &path() const { return m_path; }
    const QString &error() const { return m_error; }

    // Told, on the reading thread, how far open() or readSheet() has come between chunks
    // and records of the part in hand (its bytes read so far and its size, 0 when unknown);
    // a false answer stops the read, which then fails with cancelled() set.
    void setProgress(SheetReadProgress::Hook hook) { m_progress.setHook(std::move(hook)); }
    // The last open() or readSheet() was stopped by the progress.
    bool cancelled() const { return m_progress.stopped(); }

    // The worksheets' names in the workbook's order (chart sheets are left out).
    QStringList sheetNames() const;
    // One sheet's rows; nothing, with error(), when the sheet cannot be read.
    std::optional<SheetRows> readSheet(int index);
    std::optional<SheetRows> readSheet(const QString &name);

private:
    std::optional<QByteArray> readWhole(QFile &file);

    SheetLimits m_limits;
    SheetReadProgress m_progress;
    QString m_path;
    QString m_error;
    std::unique_ptr<XlsWorkbook> m_xls;
    std::unique_ptr<XlsxWorkbook> m_xlsx;
};
