/*
 * Shows the report's pages stacked in one widget and paints those that meet the exposed area. The
 * size hint and the page rectangles work out the same stack separately, so gaps and rounding must
 * stay alike in both. The report is held by reference: it must outlive the view, and a change to
 * it needs a reload to resize and repaint.
 */
#include "platform/report/PreviewPageView.h"

#include "platform/report/PageRenderer.h"

#include <QPaintEvent>
#include <QPainter>

#include <cmath>

PreviewPageView::PreviewPageView(const PreparedReport &report, QWidget *parent)
    : QWidget(parent), m_report(report)
{
    setObjectName(QStringLiteral("previewPages"));
    // Qt no longer clears the background, so paintEvent has to fill the whole exposed area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    reload();
}

void PreviewPageView::reload()
{
    resize(sizeHint());
    update();
}

QSize PreviewPageView::sizeHint() const
{
    // Two pages 1123 high at zoom 0.5 take 562 each, rounded up, plus three gaps of 12: 1160.
    int w = 0, h = kGap;
    for (const PreparedPage &p : m_report.pages()) {
        w = qMax(w, int(std::ceil(p.size.width() * m_zoom)));
        h += int(std::ceil(p.size.height() * m_zoom)) + kGap;
    }
    return QSize(w + 2 * kGap, h);
}

void PreviewPageView::setZoom(double zoom)
{
    // The lower bound also keeps the zoom above zero, as the highlight's pen width is divided by
    // it.
    m_zoom = qBound(0.1, zoom, 8.0);
    reload();
}

QRect PreviewPageView::pageRect(int page) const
{
    int y = kGap;
    const int width = sizeHint().width();
    for (int i = 0; i < m_report.pageCount(); ++i) {
        const QSize s(int(std::ceil(m_report.page(i).size.width() * m_zoom)),
                      int(std::ceil(m_report.page(i).size.height() * m_zoom)));
        // Centres in the actual width when the widget is wider than its hint. A page number out of
        // range yields a null rectangle.
        if (i == page)
            return QRect(QPoint((qMax(width, this->width()) - s.width()) / 2, y), s);
        y += s.height() + kGap;
    }
    return {};
}

// Positions above the first page give 0 and those below the last give the last page; an empty
// report also gives 0.
int PreviewPageView::pageAt(int y) const
{
    for (int i = 0; i < m_report.pageCount(); ++i)
        if (y < pageRect(i).bottom() + kGap)
            return i;
    return qMax(0, m_report.pageCount() - 1);
}

void PreviewPageView::setHighlight(int page, const QRectF &rect)
{
    m_highlightPage = page;
    m_highlight = rect;
    update();
}

void PreviewPageView::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    p.fillRect(event->rect(), palette().color(QPalette::Dark));
    p.setRenderHint(QPainter::TextAntialiasing, true);
    for (int i = 0; i < m_report.pageCount(); ++i) {
        const QRect r = pageRect(i);
        if (!r.intersects(event->rect()))
            continue;
        p.fillRect(r.translated(3, 3), QColor(0, 0, 0, 60));
        p.fillRect(r, Qt::white);
        p.save();
        p.setClipRect(r);
        p.translate(r.topLeft());
        p.scale(m_zoom, m_zoom);
        PageRenderer::render(p, m_report.page(i));
        if (i == m_highlightPage && !m_highlight.isEmpty()) {
            // The painter is scaled here, so the width is divided by the zoom to stay 2 screen
            // pixels: at zoom 4 it is 0.5 units.
            p.setPen(QPen(QColor(255, 140, 0), 2 / m_zoom));
            p.setBrush(QColor(255, 200, 0, 70));
            p.drawRect(m_highlight);
        }
        p.restore();
    }
}
