#pragma once

#include "attachments/AttachmentFileViewer.h"
#include "platform/sheet/SheetRows.h"

#include <QStringList>
#include <QVector>

class QTabWidget;
class QToolButton;

// "浏览Excel文件": the sheets of an .xls or .xlsx attachment, read by the shared
// spreadsheet reader, one tab each, with buttons to the first, prior, next and last sheet.
class TFrm_Clt_PicFileExcel : public AttachmentFileViewer
{
    Q_OBJECT
public:
    explicit TFrm_Clt_PicFileExcel(QWidget *owner = nullptr);

    QTabWidget *dxSpreadSheet1() const { return m_tabs; }
    QToolButton *sheetButton(int which) const { return m_sheetButtons.value(which); } // 0 first .. 3 last

protected:
    void emptyControl() override;
    void beginControlUpdate() override;
    void endControlUpdate() override;
    QByteArray prepareBytes(const QByteArray &bytes, QString *notice) override;
    QString loadBytes(const QByteArray &bytes) override;

private:
    void updateSheetButtons();

    QTabWidget *m_tabs;
    QVector<QToolButton *> m_sheetButtons;
    // Read on the worker while the window is busy, shown by the UI step.
    QStringList m_sheetNames;
    QVector<SheetRows> m_sheets;
};
