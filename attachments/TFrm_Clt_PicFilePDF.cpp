/*
 * Shows the bytes of a PDF in a QPdfView and drives its zoom from a button bar and from shortcuts.
 * loadBytes puts the bytes into m_buffer, m_document reads from that buffer and the view draws
 * from the document, so they have to be released in the reverse order. The view's own zoom mode
 * and factor are the only zoom state; whatever changes them here calls showZoom afterwards to
 * bring the label into line.
 */
#include "attachments/TFrm_Clt_PicFilePDF.h"

#include "attachments/AttachmentToolBar.h"

#include <QAction>
#include <QKeySequence>
#include <QLabel>
#include <QLayout>
#include <QPdfDocument>
#include <QPdfView>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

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

    auto *host = new QWidget(this);
    auto *layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new AttachmentToolBar(host);
    bar->setObjectName(QStringLiteral("PL_Zoom"));
    m_fitPage = bar->addButton("BtnFitPage", QStringLiteral("适合页面"));
    m_fitWidth = bar->addButton("BtnFitWidth", QStringLiteral("适合宽度"));
    m_zoomOut = bar->addButton("BtnZoomOut", QStringLiteral("缩小"));
    m_zoomIn = bar->addButton("BtnZoomIn", QStringLiteral("放大"));
    bar->addSpacing(8);
    m_zoomText = new QLabel(bar);
    m_zoomText->setObjectName(QStringLiteral("LB_Zoom"));
    bar->layout()->addWidget(m_zoomText);
    bar->addStretch();
    layout->addWidget(bar);
    layout->addWidget(m_view, 1);
    setControl(host);

    // In the two fitted modes the view works out the factor itself, so setting the mode is enough.
    const auto fit = [this](QPdfView::ZoomMode mode) {
        m_view->setZoomMode(mode);
        showZoom();
    };
    connect(m_fitPage, &QToolButton::clicked, this, [fit] { fit(QPdfView::ZoomMode::FitInView); });
    connect(m_fitWidth, &QToolButton::clicked, this, [fit] { fit(QPdfView::ZoomMode::FitToWidth); });
    // 1.25 and 0.8 are reciprocals: a step in and a step out lead from 100 % to 125 % and back,
    // unless the clamp in zoomBy cut one short.
    connect(m_zoomIn, &QToolButton::clicked, this, [this] { zoomBy(1.25); });
    connect(m_zoomOut, &QToolButton::clicked, this, [this] { zoomBy(0.8); });
    // The first key of each list is the one named in the tooltip, so the order within a list
    // matters.
    const struct
    {
        QToolButton *button;
        QList<QKeySequence> keys;
    } keys[] = {
        {m_fitPage, {QKeySequence(Qt::CTRL | Qt::Key_0)}},
        {m_fitWidth, {QKeySequence(Qt::CTRL | Qt::Key_9)}},
        {m_zoomIn, {QKeySequence::ZoomIn, QKeySequence(Qt::CTRL | Qt::Key_Equal)}},
        {m_zoomOut, {QKeySequence::ZoomOut}},
    };
    for (const auto &k : keys) {
        auto *action = new QAction(k.button->text(), this);
        action->setShortcuts(k.keys);
        // The shortcut goes through the button's click, so it does nothing while the button is
        // disabled.
        connect(action, &QAction::triggered, k.button, &QToolButton::click);
        addAction(action);
        k.button->setToolTip(k.button->text() + QStringLiteral(" (") +
                             k.keys.first().toString(QKeySequence::NativeText) + u')');
    }
    showZoom();
}

void TFrm_Clt_PicFilePDF::zoomBy(double factor)
{
    // From a fitted page the zoom goes on from the size it shows.
    const double now =
        m_view->zoomMode() == QPdfView::ZoomMode::Custom ? m_view->zoomFactor() : fittedFactor();
    // The mode may change only after the present factor is read, since fittedFactor depends on it.
    // The clamp holds the result between 10 % and 800 %: 700 % times 1.25 would be 875 % and ends
    // at 800 %.
    m_view->setZoomMode(QPdfView::ZoomMode::Custom);
    m_view->setZoomFactor(std::clamp(now * factor, 0.1, 8.0));
    showZoom();
}

double TFrm_Clt_PicFilePDF::fittedFactor() const
{
    // Without a page, or with an empty page or viewport, 1.0 stands in, which also avoids a
    // division by zero below. Only the first page is measured.
    if (m_document->pageCount() < 1)
        return 1.0;
    // The page's size at 100 % is its size in points at the screen's resolution.
    const QSizeF points = m_document->pagePointSize(0);
    const double dpi = logicalDpiX() > 0 ? logicalDpiX() : 96;
    const QSizeF pixels = points * dpi / 72.0;
    const QSize room = m_view->viewport()->size();
    if (pixels.isEmpty() || room.isEmpty())
        return 1.0;
    // A page of 600 × 800 points at 96 dpi is 800 × 1066.7 pixels. In a viewport of 1000 × 800 the
    // width allows 1.25 and the height 0.75: FitToWidth gives 1.25, FitInView the smaller 0.75.
    const double width = room.width() / pixels.width();
    return m_view->zoomMode() == QPdfView::ZoomMode::FitToWidth
               ? width
               : std::min(width, room.height() / pixels.height());
}

void TFrm_Clt_PicFilePDF::showZoom()
{
    switch (m_view->zoomMode()) {
    case QPdfView::ZoomMode::FitInView:
        m_zoomText->setText(QStringLiteral("适合页面"));
        break;
    case QPdfView::ZoomMode::FitToWidth:
        m_zoomText->setText(QStringLiteral("适合宽度"));
        break;
    default:
        m_zoomText->setText(QString::number(qRound(m_view->zoomFactor() * 100)) + u'%');
    }
}

TFrm_Clt_PicFilePDF::~TFrm_Clt_PicFilePDF()
{
    // m_buffer is destroyed right after this body, while the document, a child object, is deleted
    // later by the base class. The view has to let go of the document before that.
    m_view->setDocument(nullptr);
}

void TFrm_Clt_PicFilePDF::emptyControl()
{
    // The document is closed before the buffer it reads from, and the buffer before its data is
    // replaced, because QBuffer ignores setData while open.
    m_document->close();
    m_buffer.close();
    m_buffer.setData(QByteArray());
    m_view->setZoomMode(QPdfView::ZoomMode::FitInView);
    showZoom();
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
        // A file without pages counts as damaged too. The opening notice is not hidden on this
        // path; the returned text tells the caller of the failure, an empty one of success.
        m_document->close();
        return kPdfDamaged;
    }
    hideNotice();
    dxPDFViewer1DocumentLoaded();
    return QString();
}

void TFrm_Clt_PicFilePDF::dxPDFViewer1DocumentLoaded()
{
    // Replaces the fitted mode that emptyControl set; after a failed load that mode stays.
    m_view->setZoomMode(QPdfView::ZoomMode::Custom);
    m_view->setZoomFactor(1.0);
    m_view->setPageMode(QPdfView::PageMode::MultiPage);
    showZoom();
}
