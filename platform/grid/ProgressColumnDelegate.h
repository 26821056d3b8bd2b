#pragma once

#include "platform/grid/GridColumnDelegate.h"

// A progress column: the value (0 to 100) drawn as a bar. Read-only.
class ProgressColumnDelegate : public GridColumnDelegate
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
