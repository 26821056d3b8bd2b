/*
 * Turns the choice of DrawRightsGridCell into painter calls. A cell marked GridOwn goes to the
 * base class; for the others the delegate fills the rectangle and draws the text itself.
 */
#include "core/grid/RightsGridDelegate.h"

#include "core/grid/RightsGridCell.h"

#include <QPainter>

void RightsGridDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                               const QModelIndex &index) const
{
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    const RightsCellPaint cell =
        DrawRightsGridCell(index.column(), index.row(), index.data(Qt::DisplayRole).toString(), selected);
    if (cell.fill == RightsCellPaint::Fill::GridOwn) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // CurrentBrush names no colour, so the default case below needs to know whether this is a
    // header cell.
    const bool header = index.row() == 0 || index.column() == 0;
    QColor background;
    switch (cell.fill) {
    case RightsCellPaint::Fill::Window:
        background = option.palette.color(QPalette::Base);
        break;
    case RightsCellPaint::Fill::ButtonFace:
        background = option.palette.color(QPalette::Button);
        break;
    default:
        background = option.palette.color(header ? QPalette::Button : QPalette::Base);
        break;
    }
    // The view uses the same painter for its other cells, so the font and pen set here must be
    // undone.
    painter->save();
    painter->fillRect(option.rect, background);
    QFont font = option.font;
    font.setBold(cell.bold);
    painter->setFont(font);
    painter->setPen(cell.textColor.isValid() ? cell.textColor : option.palette.color(QPalette::Text));
    const Qt::Alignment align = Qt::AlignVCenter | (cell.centred ? Qt::AlignHCenter : Qt::AlignLeft);
    // Leaves two pixels free on each side: a cell 100 wide has 96 for its text.
    painter->drawText(option.rect.adjusted(2, 0, -2, 0), int(align) | Qt::TextSingleLine, cell.text);
    painter->restore();
}
