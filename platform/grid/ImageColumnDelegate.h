#pragma once

#include "platform/grid/GridColumnDelegate.h"

// A picture column: the field's bytes drawn as an image, scaled into the cell. Read-only.
class ImageColumnDelegate : public GridColumnDelegate
{
    Q_OBJECT
public:
    using GridColumnDelegate::GridColumnDelegate;

    QWidget *createEditor(QWidget *, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        return nullptr;
    }

protected:
    void paintContent(QPainter *painter, const QRect &rect, const QModelIndex &index,
                      const GridCellStyle &style) const override;
};
