#pragma once

#include "attachments/AttachmentFileViewer.h"

#include <QBuffer>

class QPdfDocument;
class QPdfView;

// "浏览PDF文件": a PDF attachment in Qt's PDF view, opened at 100 %.
class TFrm_Clt_PicFilePDF : public AttachmentFileViewer
{
    Q_OBJECT
public:
    explicit TFrm_Clt_PicFilePDF(QWidget *owner = nullptr);
    ~TFrm_Clt_PicFilePDF() override;

    QPdfView *dxPDFViewer1() const { return m_view; }
    QPdfDocument *document() const { return m_document; }

    void dxPDFViewer1DocumentLoaded();

protected:
    void emptyControl() override;
    QString loadBytes(const QByteArray &bytes) override;

private:
    QPdfView *m_view;
    QPdfDocument *m_document;
    QBuffer m_buffer;
};
