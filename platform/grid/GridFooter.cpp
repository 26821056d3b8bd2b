/*
 * Paints a grid's footer row in a single paintEvent, from the grid's own state read afresh each
 * time: styles, header geometry, scroll position and summary texts. The background goes first,
 * then the indicator's cell, which a handler set on the grid may draw in place of the plain fill.
 * The column cells follow, clipped to the viewport, and the top line comes last. Nothing is cached
 * here, so a change in the grid shows only after a repaint.
 */
#include "platform/grid/GridFooter.h"

#include "platform/grid/DataGrid.h"
#include "platform/grid/GridColumnDelegate.h"

#include <QHeaderView>
#include <QPainter>

GridFooter::GridFooter(DataGrid *grid) : QWidget(grid), m_grid(grid)
{
    // Qt no longer erases the widget before painting, so paintEvent has to cover the whole rect
    // itself, which its first fillRect does.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void GridFooter::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const GridCellStyle style = m_grid->resolvedStyle(m_grid->styles().footer, QPalette::Base);
    p.fillRect(rect(), style.background);
    const QColor line = palette().color(QPalette::Mid);

    // The indicator's footer cell.
    const QHeaderView *vh = m_grid->verticalHeader();
    if (m_grid->isIndicatorVisible()) {
        const QRect cell(vh->x() - x(), 0, vh->width(), height());
        const GridCellStyle hs = m_grid->resolvedStyle(m_grid->styles().header, QPalette::Button);
        // The handler gets the header's brush and font, since DrawRowNumberIndicator fills with
        // the canvas's brush; save and restore keep its changes away from the columns.
        p.save();
        p.setBrush(hs.background);
        p.setPen(Qt::NoPen);
        p.setFont(hs.font);
        bool done = false;
        if (m_grid->indicatorDrawHandler()) {
            GridIndicatorCell ic;
            ic.kind = GridIndicatorCell::Kind::Footer;
            ic.bounds = cell;
            m_grid->indicatorDrawHandler()(m_grid, &p, ic, done);
        }
        if (!done)
            p.fillRect(cell, hs.background);
        p.restore();
        p.setPen(line);
        p.drawLine(cell.topRight(), cell.bottomRight());
    }

    const QHeaderView *hh = m_grid->horizontalHeader();
    // Viewport and footer are both placed in the grid's coordinates; the difference converts to
    // the footer's. With left 40 and a column scrolled to -30, the cell starts at 10 and the clip
    // hides its first 30 pixels.
    const int left = m_grid->viewport()->x() - x();
    const int right = m_grid->viewport()->x() + m_grid->viewport()->width() - x();
    p.setClipRect(QRect(left, 0, right - left, height()));
    p.setFont(style.font);
    const GridModel *model = m_grid->gridModel();
    for (int c = 0; c < model->columnCount(); ++c) {
        if (hh->isSectionHidden(c))
            continue;
        const QRect cell(left + hh->sectionViewportPosition(c), 0, hh->sectionSize(c), height());
        if (cell.right() < left || cell.left() > right)
            continue;
        const QString text = model->footerText(c);
        // The separator is drawn before the empty-text check, so columns without a summary keep
        // theirs.
        p.setPen(line);
        p.drawLine(cell.topRight(), cell.bottomRight());
        if (text.isEmpty())
            continue;
        // Row 0 stands for the whole column; without a valid answer the text stays left-aligned.
        const QVariant align = model->data(model->index(0, c), Qt::TextAlignmentRole);
        Qt::Alignment a = Qt::AlignVCenter | Qt::AlignLeft;
        if (align.isValid() && (Qt::Alignment(align.toInt()) & Qt::AlignRight))
            a = Qt::AlignVCenter | Qt::AlignRight;
        p.setPen(style.text);
        const int m = GridColumnDelegate::kTextMargin;
        p.drawText(cell.adjusted(m, 0, -m, 0), int(a), text);
    }
    // The clip must go first, or the top line would stop short of the indicator cell.
    p.setClipping(false);
    p.setPen(line);
    p.drawLine(0, 0, width(), 0);
}
