#pragma once

#include <QStyledItemDelegate>

// Paints the cells of the thumbnail view: the check box, the picture centred in its
// square, the info text and the red bottom text, and the selection frame; ticks the
// check box when it is clicked.
class ThumbnailDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static constexpr int kMargin = 6;
    static constexpr int kFrameWidth = 3;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // The square the picture is fitted into, in a cell.
    static QRect pictureRect(const QRect &cell);

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
};
