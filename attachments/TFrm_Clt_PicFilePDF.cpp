#include "attachments/TFrm_Clt_PicFilePDF.h"

#include <QPdfDocument>
#include <QPdfView>

namespace {
const QString kPdfOpening = QStringLiteral("正在打开文件，请稍候.......");
const QString kPdfDamaged = QStringLiteral("PDF 文件已损坏或格式无法识别，无法显示！");
} // namespace

TFrm_Clt_PicFilePDF::TFrm_Clt_PicFilePDF(QWidget *owner)
    : AttachmentFileViewer(owner), m_view(new QPdfView(this)), m_document(new QPdfDocument(this))
{
    setObjectName(QStringLiteral("TFrm_Clt_PicFilePDF"));
    setWindowTitle(QStringLiteral("浏览PDF文件"));
    m_view->setObjectName(QStringLiteral("dxPDFViewer1"));
    m_view->setPageMode(QPdfView::PageMode::MultiPage);
    m_view->setZoomMode(QPdfView::ZoomMode::FitInView);
    m_view->setDocument(m_document);
    setControl(m_view);
}

TFrm_Clt_PicFilePDF::~TFrm_Clt_PicFilePDF()
{
    m_view->setDocument(nullptr);
}

void TFrm_Clt_PicFilePDF::emptyControl()
{
    m_document->close();
    m_buffer.close();
    m_buffer.setData(QByteArray());
    m_view->setZoomMode(QPdfView::ZoomMode::FitInView);
}

QString TFrm_Clt_PicFilePDF::loadBytes(const QByteArray &bytes)
{
    emptyControl();
    showNotice(kPdfOpening);
    m_buffer.setData(bytes);
    m_buffer.open(QIODevice::ReadOnly);
    m_document->load(&m_buffer);
    // Qt loads a buffer at once; the status tells whether it could be read.
    if (m_document->status() != QPdfDocument::Status::Ready || m_document->pageCount() < 1) {
        m_document->close();
        return kPdfDamaged;
    }
    hideNotice();
    dxPDFViewer1DocumentLoaded();
    return QString();
}

void TFrm_Clt_PicFilePDF::dxPDFViewer1DocumentLoaded()
{
    m_view->setZoomMode(QPdfView::ZoomMode::Custom);
    m_view->setZoomFactor(1.0);
    m_view->setPageMode(QPdfView::PageMode::MultiPage);
}
