/*
 * Keeps the gallery in a QListWidget, with each cell's picture or notice, record, bottom text and
 * tick held in item roles that ThumbnailDelegate paints from. An index is a row number. A cell
 * comes into being in appendThumbnail; setThumbTexts and setThumbRecord then complete it by index.
 * For an index out of range item() returns null, so the getters give empty values and the setters
 * do nothing. Selecting and opening leave the view as signals.
 */
#include "attachments/ThumbnailView.h"

#include "attachments/PictureDecoder.h"
#include "attachments/ThumbnailDelegate.h"

#include <QKeyEvent>
#include <QMouseEvent>

ThumbnailView::ThumbnailView(QWidget *parent) : QListWidget(parent)
{
    setViewMode(QListView::IconMode);
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    setWrapping(true);
    // Lets the view measure one cell for all, which holds because sizeHint depends on constants
    // and the font, not on the item.
    setUniformItemSizes(true);
    setSpacing(4);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // setItemDelegate takes no ownership; the parent deletes the delegate.
    setItemDelegate(new ThumbnailDelegate(this));
    connect(this, &QListWidget::currentRowChanged, this, [this](int row) {
        // The row is -1 when no item is current, for example after the list is cleared; that is
        // not reported as a selection.
        if (row >= 0)
            emit thumbnailSelected(row);
    });
}

QRect ThumbnailView::checkBoxRect(const QRect &cell)
{
    return QRect(cell.left() + ThumbnailDelegate::kMargin + 2, cell.top() + ThumbnailDelegate::kMargin + 2,
                 16, 16);
}

QImage ThumbnailView::thumbnailOf(const QByteArray &bytes)
{
    // A null image has width and height 0, so it skips the scaling and is returned as null. A
    // picture of 1024 × 512 becomes 256 × 128, a smaller one keeps its size.
    QImage picture = PictureDecoder::decode(bytes);
    // Only the thumbnail's size is kept.
    if (picture.width() > kThumbEdge || picture.height() > kThumbEdge)
        picture = picture.scaled(kThumbEdge, kThumbEdge, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return picture;
}

bool ThumbnailView::appendThumbnail(const QImage &picture, const QString &notice)
{
    // A cell stores either a picture or a notice, not both: with a picture, a notice passed along
    // is dropped and notice() stays empty.
    if (picture.isNull() && notice.isEmpty())
        return false;
    auto *item = new QListWidgetItem;
    if (picture.isNull())
        item->setData(kNoticeRole, notice);
    else
        item->setData(kPictureRole, picture);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
    // The list takes ownership of the item and puts it last, so its index is count() - 1.
    addItem(item);
    return true;
}

void ThumbnailView::setThumbTexts(int index, const QString &infoText, const QString &bottomText)
{
    if (QListWidgetItem *it = item(index)) {
        it->setText(infoText);
        it->setData(kBottomTextRole, bottomText);
        it->setToolTip(QString());
    }
}

void ThumbnailView::setThumbRecord(int index, const ThumbRecord &record)
{
    if (QListWidgetItem *it = item(index))
        it->setData(kRecordRole, QVariant::fromValue(record));
}

ThumbRecord ThumbnailView::thumbRecord(int index) const
{
    const QListWidgetItem *it = item(index);
    // The default record has empty texts, so its isPicture() is false.
    return it ? it->data(kRecordRole).value<ThumbRecord>() : ThumbRecord();
}

QString ThumbnailView::infoText(int index) const
{
    const QListWidgetItem *it = item(index);
    return it ? it->text() : QString();
}

QString ThumbnailView::notice(int index) const
{
    const QListWidgetItem *it = item(index);
    return it ? it->data(kNoticeRole).toString() : QString();
}

QString ThumbnailView::bottomText(int index) const
{
    const QListWidgetItem *it = item(index);
    return it ? it->data(kBottomTextRole).toString() : QString();
}

bool ThumbnailView::isChecked(int index) const
{
    const QListWidgetItem *it = item(index);
    return it && it->checkState() == Qt::Checked;
}

void ThumbnailView::setChecked(int index, bool checked)
{
    if (QListWidgetItem *it = item(index))
        it->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

void ThumbnailView::setAllChecked(bool checked)
{
    for (int i = 0; i < count(); ++i)
        setChecked(i, checked);
}

QList<int> ThumbnailView::checkedIndexes() const
{
    QList<int> out;
    for (int i = 0; i < count(); ++i)
        if (isChecked(i))
            out.append(i);
    return out;
}

int ThumbnailView::selectedIndex() const
{
    // Goes by the selection, not the current row, because clearSelection leaves the current row
    // set.
    const QList<QListWidgetItem *> items = selectedItems();
    return items.isEmpty() ? -1 : row(items.first());
}

void ThumbnailView::selectThumbnail(int index)
{
    if (index < 0 || index >= count()) {
        clearSelection();
        return;
    }
    // If the row is already current it is selected again, but thumbnailSelected is not emitted, as
    // currentRowChanged fires only on a change.
    setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
    scrollToItem(item(index));
}

void ThumbnailView::keyPressEvent(QKeyEvent *event)
{
    const int index = selectedIndex();
    // Other keys, and keys pressed with a modifier or without a selected cell, go on to
    // QListWidget, which handles the arrows.
    if (event->modifiers() == Qt::NoModifier && index >= 0) {
        if (event->key() == Qt::Key_Space) {
            setChecked(index, !isChecked(index));
            return;
        }
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            emit thumbnailActivated(index);
            return;
        }
    }
    QListWidget::keyPressEvent(event);
}

void ThumbnailView::mouseDoubleClickEvent(QMouseEvent *event)
{
    QListWidget::mouseDoubleClickEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    // The index is invalid between cells. The check box is left out because a double click there
    // must not open the attachment.
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && !checkBoxRect(visualRect(index)).contains(event->position().toPoint()))
        emit thumbnailActivated(index.row());
}
