/*
 * A read-only line edit that turns Down, Return, Enter and left clicks into signals, leaving the
 * popup list and the next step to whoever is connected.
 */
#include "shell/LoginPickBox.h"

#include <QKeyEvent>
#include <QMouseEvent>

LoginPickBox::LoginPickBox(QWidget *parent) : QLineEdit(parent)
{
    setReadOnly(true);
}

void LoginPickBox::setPick(int id, const QString &name)
{
    m_tag = id;
    setText(name);
}

void LoginPickBox::keyPressEvent(QKeyEvent *event)
{
    // Accepting the event keeps the key from travelling on to the parent dialog, where Return
    // could press the default button.
    if (event->key() == Qt::Key_Down) {
        emit popupRequested();
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        emit enterPressed();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void LoginPickBox::mousePressEvent(QMouseEvent *event)
{
    // The base class handles the press first, so its own mouse handling is done before a popup
    // opens.
    QLineEdit::mousePressEvent(event);
    if (event->button() == Qt::LeftButton && isEnabled())
        emit popupRequested();
}
