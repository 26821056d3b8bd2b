/*
 * Draws a cell as an icon followed by its text, and edits it through a combo box filled from the
 * column's items. Each entry carries its item's value as user data: setEditorData finds the entry
 * by that value, and setModelData writes it back to the model.
 */
#include "platform/grid/ImageComboColumnDelegate.h"

#include "platform/grid/DataGrid.h"

#include <QComboBox>
#include <QPainter>

#include <algorithm>

void ImageComboColumnDelegate::paintContent(QPainter *painter, const QRect &rect, const QModelIndex &index,
                                            const GridCellStyle &style) const
{
    QRect r = rect;
    const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
    if (!icon.isNull()) {
        // The icon is a square limited by the row height, and the text's left edge moves past it.
        const int side = std::min(rect.height() - 2, kMaxIconSide);
        icon.paint(painter, QRect(r.x() + 2, r.y() + (r.height() - side) / 2, side, side));
        r.setLeft(r.left() + side + kIconGap);
    }
    paintText(painter, r, index, style, index.data(Qt::DisplayRole).toString());
}

QWidget *ImageComboColumnDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                                const QModelIndex &index) const
{
    auto *box = new QComboBox(parent);
    for (const GridComboItem &item : grid()->gridColumn(index.column()).imageItems)
        box->addItem(item.image, item.description, item.value);
    return box;
}

void ImageComboColumnDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *box = static_cast<QComboBox *>(editor);
    // Values are compared as text, so a stored integer 1 matches an item holding "1". The first
    // match wins.
    const QString v = index.data(GridModel::RawValueRole).toString();
    for (int i = 0; i < box->count(); ++i)
        if (box->itemData(i).toString() == v) {
            box->setCurrentIndex(i);
            return;
        }
    // A value with no item leaves nothing selected; setModelData then writes nothing, so the
    // stored value survives.
    box->setCurrentIndex(-1);
}

void ImageComboColumnDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                            const QModelIndex &index) const
{
    auto *box = static_cast<QComboBox *>(editor);
    if (box->currentIndex() >= 0)
        model->setData(index, box->currentData(), Qt::EditRole);
}
