/*
 * Shows message boxes from any thread and returns the user's answer. information and question fill
 * in a Box and call show, which moves to the UI thread through Synchronize; showOnUiThread then
 * asks the handler, if one is set, or opens a QMessageBox. The helpers above them translate icons,
 * buttons and answers into Qt's terms. Where no box can be shown, the answer is the one that
 * closing it would give.
 */
#include "core/runtime/MessageSink.h"

#include "core/runtime/SyncProcedure.h"

#include <QApplication>
#include <QMessageBox>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QPushButton>

namespace {
// Guards m_handler, which may be set on one thread while a box is being shown on another.
QMutex g_handlerMutex;

QMessageBox::Icon boxIcon(MessageSink::Icon icon)
{
    switch (icon) {
    case MessageSink::Icon::Question:
        return QMessageBox::Question;
    case MessageSink::Icon::Warning:
        return QMessageBox::Warning;
    case MessageSink::Icon::Critical:
        return QMessageBox::Critical;
    case MessageSink::Icon::Information:
        break;
    }
    return QMessageBox::Information;
}

QList<MessageSink::Answer> answersOf(MessageSink::Buttons buttons)
{
    using A = MessageSink::Answer;
    switch (buttons) {
    case MessageSink::Buttons::OkCancel:
        return {A::Ok, A::Cancel};
    case MessageSink::Buttons::YesNo:
        return {A::Yes, A::No};
    case MessageSink::Buttons::YesNoCancel:
        return {A::Yes, A::No, A::Cancel};
    case MessageSink::Buttons::Ok:
        break;
    }
    return {A::Ok};
}

// The captions of the system's own boxes on a Chinese desktop.
QString caption(MessageSink::Answer answer)
{
    switch (answer) {
    case MessageSink::Answer::Cancel:
        return QStringLiteral("取消");
    case MessageSink::Answer::Yes:
        return QStringLiteral("是(&Y)");
    case MessageSink::Answer::No:
        return QStringLiteral("否(&N)");
    case MessageSink::Answer::Ok:
        break;
    }
    return QStringLiteral("确定");
}

QMessageBox::ButtonRole role(MessageSink::Answer answer)
{
    switch (answer) {
    case MessageSink::Answer::Cancel:
        return QMessageBox::RejectRole;
    case MessageSink::Answer::Yes:
        return QMessageBox::YesRole;
    case MessageSink::Answer::No:
        return QMessageBox::NoRole;
    case MessageSink::Answer::Ok:
        break;
    }
    return QMessageBox::AcceptRole;
}

// What closing the box without a button (Esc, the title bar's close) means.
MessageSink::Answer escapeAnswer(MessageSink::Buttons buttons)
{
    switch (buttons) {
    case MessageSink::Buttons::OkCancel:
    case MessageSink::Buttons::YesNoCancel:
        return MessageSink::Answer::Cancel;
    case MessageSink::Buttons::YesNo:
        return MessageSink::Answer::No;
    case MessageSink::Buttons::Ok:
        break;
    }
    return MessageSink::Answer::Ok;
}
} // namespace

MessageSink &MessageSink::instance()
{
    static MessageSink sink;
    return sink;
}

QString MessageSink::informationTitle()
{
    return QStringLiteral("提示");
}

QString MessageSink::questionTitle()
{
    return QStringLiteral("询问");
}

void MessageSink::information(const QString &text, QWidget *parent)
{
    show(Box{Icon::Information, Buttons::Ok, informationTitle(), text, Answer::Ok}, parent);
}

// Closing the box counts as No and so gives false; defaultAnswer only picks the button that Enter
// presses.
bool MessageSink::question(const QString &text, QWidget *parent, Answer defaultAnswer)
{
    return show(Box{Icon::Question, Buttons::YesNo, questionTitle(), text, defaultAnswer}, parent) ==
           Answer::Yes;
}

MessageSink::Answer MessageSink::show(const Box &box, QWidget *parent)
{
    // Preset, so that a defined answer is returned even if the step below does not get to set it.
    Answer answer = escapeAnswer(box.buttons);
    // The parent may be destroyed while a worker waits for the UI thread; data() is read inside
    // the step and then gives nullptr.
    QPointer<QWidget> guardedParent(parent);
    Synchronize([&] { answer = showOnUiThread(box, guardedParent.data()); });
    return answer;
}

MessageSink::Answer MessageSink::showOnUiThread(const Box &box, QWidget *parent)
{
    Handler handler;
    {
        // The handler is copied and called outside the lock, so it may call setHandler or
        // clearHandler without deadlocking.
        QMutexLocker lock(&g_handlerMutex);
        handler = m_handler;
    }
    if (handler)
        return handler(box);
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return escapeAnswer(box.buttons); // no desktop to show it on

    QMessageBox mb(boxIcon(box.icon), box.title, box.text, QMessageBox::NoButton,
                   parent ? parent : QApplication::activeWindow());
    // The buttons are custom ones, so the answer is found by the button's pointer and not by
    // exec's return value.
    QHash<QAbstractButton *, Answer> answers;
    for (Answer a : answersOf(box.buttons)) {
        QPushButton *b = mb.addButton(caption(a), role(a));
        answers.insert(b, a);
        if (a == box.defaultAnswer)
            mb.setDefaultButton(b);
        // Esc and the title bar's close then count as a click on this button. In a box with only
        // Ok, it is both the default and the escape button.
        if (a == escapeAnswer(box.buttons))
            mb.setEscapeButton(b);
    }
    mb.exec();
    // The fallback covers a box that ended without a clicked button.
    return answers.value(mb.clickedButton(), escapeAnswer(box.buttons));
}

void MessageSink::setHandler(Handler handler)
{
    QMutexLocker lock(&g_handlerMutex);
    m_handler = std::move(handler);
}

void MessageSink::clearHandler()
{
    // An empty handler tests false in showOnUiThread, which brings the real boxes back.
    setHandler({});
}
