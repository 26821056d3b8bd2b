/*
 * Creates a popup editor for a cell and decides where its typed text goes. createEditor wires the
 * drop-down to the handlers, setEditorData refreshes the text until the operator changes it, and
 * setModelData passes changed text to the typed handler or to the model. That choice rests on a
 * property set on the editor when its popup is initialised, so it is kept per editor while the
 * handlers are shared.
 */
#include "platform/grid/PopupColumnDelegate.h"

#include "platform/widgets/PopupEdit.h"

#include <QLineEdit>
#include <QPersistentModelIndex>
#include <QTimer>

namespace {
const char *const kDroppedDown = "popupColumnDroppedDown";
} // namespace

PopupColumnDelegate::PopupColumnDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

QWidget *PopupColumnDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                           const QModelIndex &index) const
{
    auto *editor = new PopupEdit(parent);
    editor->setObjectName(QStringLiteral("PopupColumnEditor"));
    editor->setPopupControl(m_panel);
    // The persistent index follows the cell when rows move while the editor is open, and turns
    // invalid if its row is removed.
    const QPersistentModelIndex cell(index);
    connect(editor, &PopupEdit::initPopup, this, [this, editor, cell] {
        editor->setProperty(kDroppedDown, true);
        if (m_init)
            m_init(cell, editor);
        Q_EMIT const_cast<PopupColumnDelegate *>(this)->initPopup(cell, editor);
    });
    // The zero timer waits for the event loop, so the view can place and fill the editor first;
    // with the editor as context, the call is dropped if it is destroyed earlier.
    if (m_dropDownOnOpen)
        QTimer::singleShot(0, editor, &PopupEdit::showPopup);
    return editor;
}

void PopupColumnDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    if (auto *popup = qobject_cast<PopupEdit *>(editor)) {
        // The picker may have written the row while the editor stayed open.
        if (!popup->isModified())
            popup->setText(index.data(Qt::EditRole).toString());
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

void PopupColumnDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                       const QModelIndex &index) const
{
    auto *popup = qobject_cast<PopupEdit *>(editor);
    if (!popup) {
        QStyledItemDelegate::setModelData(editor, model, index);
        return;
    }
    if (!popup->isModified())
        return;
    // Once the drop-down was open, the picker has done with the row what it does.
    if (m_typed && !popup->property(kDroppedDown).toBool())
        m_typed(index, popup->text());
    else
        model->setData(index, popup->text(), Qt::EditRole);
}

void PopupColumnDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                               const QModelIndex &) const
{
    editor->setGeometry(option.rect);
}
