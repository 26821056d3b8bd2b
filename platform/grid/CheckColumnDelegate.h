#pragma once

#include "platform/grid/GridColumnDelegate.h"

// A check-box column: a click or the space bar toggles the value in place.
class CheckColumnDelegate : public GridColumnDelegate
{
    Q_OBJECT
public:
    using GridColumnDelegate::GridColumnDelegate;

    QWidget *createEditor(QWidget *, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        return nullptr;
    }
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

protected:
    void paintContent(QPainter *painter, const QRect &rect, const QModelIndex &index,
                      const GridCellStyle &style) const override;
};
