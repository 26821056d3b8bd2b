#pragma once

#include <QString>

#include <functional>

class QWidget;

// Every message box of the program goes through here, so that the boxes look alike and
// tests can see and answer them. information() is the "提示" box with OK, question() the
// "询问" box with Yes and No. A box asked for on a worker thread is shown by the UI thread
// while the worker waits.
class MessageSink
{
public:
    enum class Icon
    {
        Information,
        Question,
        Warning,
        Critical
    };
    enum class Buttons
    {
        Ok,
        OkCancel,
        YesNo,
        YesNoCancel
    };
    enum class Answer
    {
        Ok,
        Cancel,
        Yes,
        No
    };
    struct Box
    {
        Icon icon = Icon::Information;
        Buttons buttons = Buttons::Ok;
        QString title;
        QString text;
        Answer defaultAnswer = Answer::Ok; // the button that has the focus
    };
    // Sees a box instead of the user and gives its answer.
    using Handler = std::function<Answer(const Box &box)>;

    static MessageSink &instance();

    static QString informationTitle(); // "提示"
    static QString questionTitle();    // "询问"

    void information(const QString &text, QWidget *parent = nullptr);
    // True when answered Yes.
    bool question(const QString &text, QWidget *parent = nullptr, Answer defaultAnswer = Answer::Yes);
    // Any other box. Without a parent the box belongs to the active window.
    Answer show(const Box &box, QWidget *parent = nullptr);

    // While a handler is set no box appears; for tests (see tests/support/MessageRecorder.h).
    void setHandler(Handler handler);
    void clearHandler();

private:
    MessageSink() = default;
    Answer showOnUiThread(const Box &box, QWidget *parent);

    Handler m_handler; // guarded by a mutex of the implementation
};
