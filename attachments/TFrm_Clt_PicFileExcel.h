#pragma once

#include "attachments/AttachmentFileViewer.h"
#include "attachments/SheetTabWidget.h"
#include "platform/sheet/SheetRows.h"

#include <QStringList>
#include <QVector>

#include <memory>
#include <optional>

class QTableView;
class QTemporaryFile;
class QToolButton;
class SpreadsheetReader;

// "浏览Excel文件": the sheets of an .xls or .xlsx attachment, read by the shared
// spreadsheet reader, one tab each, with buttons to the first, prior, next and last sheet.
// Only the sheet shown is read and kept: the first with the file, any other when its tab
// is chosen (on a worker, under the wait window), the one shown before being let go. A
// workbook of many sheets, or of many entries naming one sheet, costs no more than its
// largest sheet.
class TFrm_Clt_PicFileExcel : public AttachmentFileViewer
{
    Q_OBJECT
public:
    explicit TFrm_Clt_PicFileExcel(QWidget *owner = nullptr);

    QTabWidget *dxSpreadSheet1() const { return m_tabs; }
    // The tab whose sheet is read and shown; -1 while none is.
    int shownSheet() const { return m_shownSheet; }
    QToolButton *sheetButton(int which) const { return m_sheetButtons.value(which); } // 0 first .. 3 last

protected:
    void emptyControl() override;
    void beginControlUpdate() override;
    void endControlUpdate() override;
    QByteArray prepareBytes(const QByteArray &bytes, QString *notice) override;
    QString loadBytes(const QByteArray &bytes) override;

private:
    void updateSheetButtons();
    void sheetChosen(int index);
    void showSheet(int index, SheetRows rows);
    void releaseShownSheet();

    SheetTabWidget *m_tabs;
    QTableView *m_view;
    QVector<QToolButton *> m_sheetButtons;
    // The workbook stays open while the viewer shows it, for the sheets still to be read.
    std::shared_ptr<QTemporaryFile> m_file;
    std::shared_ptr<SpreadsheetReader> m_reader;
    // Read on the worker while the window is busy, shown by the UI step.
    QStringList m_sheetNames;
    std::optional<SheetRows> m_firstSheet;
    int m_shownSheet = -1;
    bool m_sheetReading = false;
};
