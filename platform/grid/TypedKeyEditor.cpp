/*
 * Turns a key press into an edit: start() filters out keys and cells that must not open an editor,
 * opens one through the view, has selectText() select the old value, and sends the same key on to
 * the widget that returns.
 */
#include "platform/grid/TypedKeyEditor.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>

bool TypedKeyEditor::start(QAbstractItemView *view, QKeyEvent *event, bool editing)
{
    if (editing || !(view->editTriggers() & QAbstractItemView::AnyKeyPressed))
        return false;
    // Shift and the keypad still type text; Ctrl, Alt or Meta combinations are left to the caller.
    if (event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier))
        return false;
    const QString text = event->text();
    if (text.isEmpty() || !text.at(0).isPrint())
        return false;
    const QModelIndex cur = view->currentIndex();
    if (!cur.isValid() || !view->model() || !(view->model()->flags(cur) & Qt::ItemIsEditable))
        return false;
    view->edit(cur);
    QWidget *editor = view->indexWidget(cur);
    if (!editor)
        return false;
    QWidget *target = selectText(editor);
    // sendEvent delivers at once, so the key replaces the selection before start() returns.
    QCoreApplication::sendEvent(target, event);
    return true;
}

QWidget *TypedKeyEditor::selectText(QWidget *editor)
{
    QWidget *target = editor->focusProxy() ? editor->focusProxy() : editor;
    if (auto *combo = qobject_cast<QComboBox *>(target); combo && combo->lineEdit())
        target = combo->lineEdit();
    else if (!qobject_cast<QLineEdit *>(target) && !qobject_cast<QAbstractSpinBox *>(target))
        if (auto *inner = target->findChild<QLineEdit *>())
            target = inner;
    // A spin box stays the target itself, so its own key handling sees the key.
    if (auto *line = qobject_cast<QLineEdit *>(target))
        line->selectAll();
    else if (auto *spin = qobject_cast<QAbstractSpinBox *>(target))
        spin->selectAll();
    return target;
}
