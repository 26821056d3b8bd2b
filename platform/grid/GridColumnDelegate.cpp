/*
 * Paints a cell by the type of its row: group rows are left to the grid, group footer cells take
 * the group-summary style, and data cells ask the grid for theirs. Subclasses replace paintContent
 * to draw their own kind of content, while paintText is the shared way to put text into a cell.
 * Each path through paint pairs save with restore, so one cell's font or pen does not leak into
 * the next.
 */
#include "platform/grid/GridColumnDelegate.h"

#include "platform/grid/DataGrid.h"

#include <QLineEdit>
#include <QPainter>

GridColumnDelegate::GridColumnDelegate(DataGrid *grid) : QStyledItemDelegate(grid), m_grid(grid) {}

void GridColumnDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                               const QModelIndex &index) const
{
    const auto type = GridModel::RowType(index.data(GridModel::RowTypeRole).toInt());
    const bool selected = option.state & QStyle::State_Selected;
    painter->save();
    if (type == GridModel::RowType::Group) {
        // The grid draws group rows across all columns.
        painter->restore();
        return;
    }
    if (type == GridModel::RowType::GroupFooter) {
        const GridCellStyle s = m_grid->resolvedStyle(m_grid->styles().groupSummary, QPalette::Base);
        painter->fillRect(option.rect, s.background);
        paintText(painter, option.rect, index, s, index.data(Qt::DisplayRole).toString());
        painter->restore();
        return;
    }
    // The style has to be known before the fill, because the cell-drawing handler may change the
    // background too.
    const GridCellStyle s = m_grid->cellStyle(index, selected);
    painter->fillRect(option.rect, s.background);
    paintContent(painter, option.rect, index, s);
    if (option.state & QStyle::State_HasFocus) {
        painter->setPen(QPen(s.text, 1, Qt::DotLine));
        painter->setBrush(Qt::NoBrush);
        // A one-pixel outline runs one pixel past the right and bottom of its rectangle, so it is
        // drawn one smaller to stay inside the cell.
        painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
    }
    painter->restore();
}

void GridColumnDelegate::paintContent(QPainter *painter, const QRect &rect, const QModelIndex &index,
                                      const GridCellStyle &style) const
{
    paintText(painter, rect, index, style, index.data(Qt::DisplayRole).toString());
}

void GridColumnDelegate::paintText(QPainter *painter, const QRect &rect, const QModelIndex &index,
                                   const GridCellStyle &style, const QString &text) const
{
    if (text.isEmpty())
        return;
    const QVariant a = index.data(Qt::TextAlignmentRole);
    const int align = a.isValid() ? a.toInt() : int(Qt::AlignLeft | Qt::AlignVCenter);
    painter->setFont(style.font);
    painter->setPen(style.text);
    // A cell 100 pixels wide leaves 94 for the text; anything longer ends in an ellipsis.
    const QRect r = rect.adjusted(kTextMargin, 0, -kTextMargin, 0);
    const QString shown = painter->fontMetrics().elidedText(text, Qt::ElideRight, r.width());
    painter->drawText(r, align | Qt::TextSingleLine, shown);
}

QWidget *GridColumnDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                          const QModelIndex &) const
{
    auto *edit = new QLineEdit(parent);
    edit->setFrame(false);
    return edit;
}
