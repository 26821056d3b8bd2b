/*
 * Paints the vertical header of a grid row by row and turns a left press on a check box into a
 * tick change. Painting and hit testing share checkRect(), so the area that reacts is the area the
 * box is drawn in. No row state is kept here: row types come from the grid's model, and styles,
 * selection and ticks from the grid, so m_grid must be set. A section index is taken as a display
 * row, and tableRow() turns it into the table row that ticks go by.
 */
#include "platform/grid/GridIndicatorHeader.h"

#include "platform/grid/DataGrid.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>

GridIndicatorHeader::GridIndicatorHeader(DataGrid *grid) : QHeaderView(Qt::Vertical, grid), m_grid(grid)
{
    setSectionResizeMode(QHeaderView::Fixed);
    setDefaultSectionSize(22);
    setMinimumSectionSize(16);
    setHighlightSections(false);
    setSectionsClickable(true);
}

QRect GridIndicatorHeader::numberRect(const QRect &section) const
{
    if (!m_grid->rowCheckBoxesVisible())
        return section;
    return section.adjusted(0, 0, -kCheckWidth, 0);
}

// QRect::right() is the last pixel inside the rectangle, hence the + 1. For a section covering x 0
// to 59 the box area covers 40 to 59, and numberRect() ends at 39.
QRect GridIndicatorHeader::checkRect(const QRect &section) const
{
    return QRect(section.right() - kCheckWidth + 1, section.top(), kCheckWidth, section.height());
}

QSize GridIndicatorHeader::sizeHint() const
{
    // The width is the grid's to set; the rows are all of one height.
    return QSize(width(), defaultSectionSize());
}

void GridIndicatorHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    const GridModel *model = m_grid->gridModel();
    const bool dataRow = model->rowType(logicalIndex) == GridModel::RowType::Data;
    const GridCellStyle hs = m_grid->resolvedStyle(m_grid->styles().header, QPalette::Button);
    painter->save();
    painter->setBrush(hs.background);
    painter->setPen(Qt::NoPen);
    painter->setFont(hs.font);
    const QRect cellRect = numberRect(rect);
    bool done = false;
    // The handler gets the painter with brush, pen and font already set, and the save and restore
    // around it undo whatever it changes. If it leaves done false, or there is no handler, the
    // default drawing below fills the cell.
    if (m_grid->indicatorDrawHandler()) {
        GridIndicatorCell cell;
        cell.kind = GridIndicatorCell::Kind::Row;
        cell.displayRow = logicalIndex;
        cell.bounds = cellRect;
        m_grid->indicatorDrawHandler()(m_grid, painter, cell, done);
    }
    painter->restore();
    if (!done) {
        painter->save();
        painter->fillRect(cellRect, hs.background);
        painter->setPen(hs.text);
        painter->setFont(hs.font);
        if (m_grid->isDisplayRowSelected(logicalIndex) && dataRow)
            painter->drawText(cellRect.adjusted(2, 0, -2, 0), Qt::AlignCenter, QStringLiteral("▶"));
        painter->restore();
    }
    painter->save();
    painter->setPen(palette().color(QPalette::Mid));
    painter->drawLine(rect.topRight(), rect.bottomRight());
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());
    painter->restore();

    if (m_grid->rowCheckBoxesVisible() && dataRow) {
        QStyleOptionButton opt;
        opt.initFrom(this);
        const int tr = model->tableRow(logicalIndex);
        opt.state |= m_grid->isRowChecked(tr) ? QStyle::State_On : QStyle::State_Off;
        opt.state |= QStyle::State_Enabled;
        const QSize ind(style()->pixelMetric(QStyle::PM_IndicatorWidth, &opt, this),
                        style()->pixelMetric(QStyle::PM_IndicatorHeight, &opt, this));
        const QRect box = checkRect(rect);
        opt.rect = QRect(box.center() - QPoint(ind.width() / 2, ind.height() / 2), ind);
        style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &opt, painter, this);
    }
}

void GridIndicatorHeader::mousePressEvent(QMouseEvent *event)
{
    if (m_grid->rowCheckBoxesVisible() && event->button() == Qt::LeftButton) {
        const int row = logicalIndexAt(event->position().toPoint());
        const GridModel *model = m_grid->gridModel();
        if (row >= 0 && model->rowType(row) == GridModel::RowType::Data) {
            const QRect section(0, sectionViewportPosition(row), width(), sectionSize(row));
            if (checkRect(section).contains(event->position().toPoint())) {
                const int tr = model->tableRow(row);
                m_grid->setRowChecked(tr, !m_grid->isRowChecked(tr));
                event->accept();
                // Returning here keeps the base class from taking the press as a section click, so
                // ticking a box does not go through row selection.
                return;
            }
        }
    }
    QHeaderView::mousePressEvent(event);
}
