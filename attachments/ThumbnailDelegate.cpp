/*
 * Draws a thumbnail cell from the item's data roles and turns a click on its check box into a new
 * check state. ThumbnailView fills the roles; the delegate keeps no state of its own. sizeHint and
 * paint rest on the same margin, edge and line height, so a change to the layout has to be made in
 * both. Painting and hit testing take the box from ThumbnailView::checkBoxRect, which keeps the
 * drawn box and the clickable one the same.
 */
#include "attachments/ThumbnailDelegate.h"

#include "attachments/ThumbnailView.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

namespace {
int thumbnailDelegateLineHeight(const QStyleOptionViewItem &option)
{
    return option.fontMetrics.height() + 2;
}
} // namespace

QRect ThumbnailDelegate::pictureRect(const QRect &cell)
{
    return QRect(cell.left() + kMargin, cell.top() + kMargin, ThumbnailView::kThumbEdge,
                 ThumbnailView::kThumbEdge);
}

QSize ThumbnailDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    // With a font 16 pixels high a line takes 18, so a cell is 256 + 12 = 268 wide and 268 + 36 =
    // 304 high.
    return QSize(ThumbnailView::kThumbEdge + 2 * kMargin,
                 ThumbnailView::kThumbEdge + 2 * kMargin + 2 * thumbnailDelegateLineHeight(option));
}

void ThumbnailDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const
{
    // The view uses one painter for its cells, so pen, brush and render hints are put back at the
    // end.
    painter->save();
    const QRect cell = option.rect.adjusted(1, 1, -1, -1);
    painter->fillRect(cell, option.palette.base());
    painter->setPen(QColor(0xd0, 0xd0, 0xd0));
    // A rectangle drawn with a one-pixel pen reaches one pixel further right and down than its
    // size, hence the -1.
    painter->drawRect(cell.adjusted(0, 0, -1, -1));

    const QRect square = pictureRect(option.rect);
    const QImage picture = index.data(ThumbnailView::kPictureRole).value<QImage>();
    if (!picture.isNull()) {
        // Larger pictures shrink in proportion, 512 × 256 to 256 × 128; smaller ones keep their
        // size.
        QSize fitted = picture.size();
        if (fitted.width() > square.width() || fitted.height() > square.height())
            fitted.scale(square.size(), Qt::KeepAspectRatio);
        // QRect::center rounds down: for a square starting at 0 it is 127, so a full-width picture
        // starts at 127 - 128 + 1 = 0.
        const QRect target(square.center().x() - fitted.width() / 2 + 1,
                           square.center().y() - fitted.height() / 2 + 1, fitted.width(), fitted.height());
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->drawImage(target, picture);
    } else if (const QString notice = index.data(ThumbnailView::kNoticeRole).toString(); !notice.isEmpty()) {
        // The picture's place, with the reason it is empty.
        const QRect place = square.adjusted(24, 24, -24, -24);
        painter->fillRect(place, QColor(0xf2, 0xf2, 0xf2));
        painter->setPen(QColor(0x50, 0x50, 0x50));
        painter->drawText(place.adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap, notice);
    }

    const int line = thumbnailDelegateLineHeight(option);
    const QRect infoRect(cell.left() + kMargin, square.bottom() + 2, square.width(), line);
    const QRect bottomRect = infoRect.translated(0, line);
    painter->setPen(option.palette.color(QPalette::Text));
    painter->drawText(infoRect, Qt::AlignCenter | Qt::TextSingleLine,
                      option.fontMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight,
                                                    infoRect.width()));
    const auto *view = qobject_cast<const ThumbnailView *>(option.widget);
    painter->setPen(view ? view->bottomTextColour() : QColor(Qt::red));
    painter->drawText(bottomRect, Qt::AlignCenter | Qt::TextSingleLine,
                      option.fontMetrics.elidedText(index.data(ThumbnailView::kBottomTextRole).toString(),
                                                    Qt::ElideRight, bottomRect.width()));

    // Drawn after the picture, whose corner it can overlap, so that the box stays visible.
    QStyleOptionButton check;
    check.rect = ThumbnailView::checkBoxRect(option.rect);
    check.state =
        QStyle::State_Enabled |
        (index.data(Qt::CheckStateRole).toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off);
    QStyle *style = option.widget ? option.widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &check, painter, option.widget);

    // A pen straddles its line, so the rectangle moves in by 3 / 2 + 1 = 2 pixels to keep the
    // whole frame inside the cell. Without NoBrush a brush could fill over the picture.
    if (option.state & QStyle::State_Selected) {
        QPen frame(Qt::red, kFrameWidth);
        frame.setJoinStyle(Qt::MiterJoin);
        painter->setPen(frame);
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(option.rect.adjusted(kFrameWidth / 2 + 1, kFrameWidth / 2 + 1, -kFrameWidth / 2 - 1,
                                               -kFrameWidth / 2 - 1));
    }
    painter->restore();
}

bool ThumbnailDelegate::editorEvent(QEvent *event, QAbstractItemModel *model,
                                    const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (event->type() != QEvent::MouseButtonRelease && event->type() != QEvent::MouseButtonDblClick)
        return false;
    const auto *mouse = static_cast<QMouseEvent *>(event);
    // Returning false leaves clicks outside the box to the view, for selecting and opening.
    if (mouse->button() != Qt::LeftButton ||
        !ThumbnailView::checkBoxRect(option.rect).contains(mouse->position().toPoint()))
        return false;
    // Only the release toggles; a double click on the box is consumed without changing the state.
    if (event->type() == QEvent::MouseButtonRelease) {
        const bool checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        model->setData(index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    }
    return true; // a double click on the box is no open
}
