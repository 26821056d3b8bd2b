#pragma once

#include "attachments/AttachmentFileViewer.h"

#include <QBuffer>

class QLabel;
class QPdfDocument;
class QPdfView;
class QToolButton;

// "浏览PDF文件": a PDF attachment in Qt's PDF view, opened at 100 %, with a bar above it to
// fit the page or its width into the window and to zoom in and out (also Ctrl+0, Ctrl+9,
// Ctrl++ and Ctrl+-), so that a page larger than the window can be seen whole.
class TFrm_Clt_PicFilePDF : public AttachmentFileViewer
{
    Q_OBJECT
public:
    explicit TFrm_Clt_PicFilePDF(QWidget *owner = nullptr);
    ~TFrm_Clt_PicFilePDF() override;

    QPdfView *dxPDFViewer1() const { return m_view; }
    QToolButton *BtnFitPage() const { return m_fitPage; }
    QToolButton *BtnFitWidth() const { return m_fitWidth; }
    QToolButton *BtnZoomIn() const { return m_zoomIn; }
    QToolButton *BtnZoomOut() const { return m_zoomOut; }
    // The zoom as the bar shows it ("100%", "适合页面", "适合宽度").
    QLabel *LB_Zoom() const { return m_zoomText; }
    QPdfDocument *document() const { return m_document; }

    void dxPDFViewer1DocumentLoaded();

protected:
    void emptyControl() override;
    QString loadBytes(const QByteArray &bytes) override;

private:
    void zoomBy(double factor);
    double fittedFactor() const; // the factor a fitted page is shown at
    void showZoom();

    QPdfView *m_view;
    QToolButton *m_fitPage;
    QToolButton *m_fitWidth;
    QToolButton *m_zoomIn;
    QToolButton *m_zoomOut;
    QLabel *m_zoomText;
    QPdfDocument *m_document;
    QBuffer m_buffer;
};
