/*
 * Draws a check box for the cell's check state and flips that state in place, without an editor
 * widget. Both painting and toggling read Qt::CheckStateRole from the model, and the new state is
 * written back through the same role.
 */
#include "platform/grid/CheckColumnDelegate.h"

#include "platform/grid/DataGrid.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>

void CheckColumnDelegate::paintContent(QPainter *painter, const QRect &rect, const QModelIndex &index,
                                       const GridCellStyle &) const
{
    QStyleOptionButton opt;
    opt.initFrom(grid());
    // Replaces the state initFrom copied from the grid, so the grid's own focus or hover does not
    // show in the box.
    opt.state = QStyle::State_Enabled;
    opt.state |= index.data(Qt::CheckStateRole).toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off;
    QStyle *st = grid()->style();
    const QSize ind(st->pixelMetric(QStyle::PM_IndicatorWidth, &opt, grid()),
                    st->pixelMetric(QStyle::PM_IndicatorHeight, &opt, grid()));
    opt.rect = QRect(rect.center() - QPoint(ind.width() / 2, ind.height() / 2), ind);
    st->drawPrimitive(QStyle::PE_IndicatorCheckBox, &opt, painter, grid());
}

bool CheckColumnDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &,
                                      const QModelIndex &index)
{
    // The model decides per cell whether it may be toggled.
    if (!(index.flags() & Qt::ItemIsUserCheckable))
        return false;
    bool toggle = false;
    if (event->type() == QEvent::MouseButtonRelease)
        toggle = static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton;
    else if (event->type() == QEvent::MouseButtonDblClick)
        return true; // the press and release already toggled
    else if (event->type() == QEvent::KeyPress)
        toggle = static_cast<QKeyEvent *>(event)->key() == Qt::Key_Space;
    if (!toggle)
        return false;
    const bool on = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    // A state other than Checked, partly checked included, becomes Checked. A write the model
    // refuses is reported as an event not handled.
    return model->setData(index, on ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
}
