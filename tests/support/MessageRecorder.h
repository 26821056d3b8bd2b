#pragma once

#include "core/runtime/MessageSink.h"

#include <QList>
#include <QMutex>
#include <QStringList>

// While it lives, every message box of the program is recorded instead of shown and
// answered: with the answers queued by answerNext, in order, and then with the box's
// default button.
class MessageRecorder
{
public:
    MessageRecorder();
    ~MessageRecorder();
    MessageRecorder(const MessageRecorder &) = delete;
    MessageRecorder &operator=(const MessageRecorder &) = delete;

    void answerNext(MessageSink::Answer answer);

    QList<MessageSink::Box> boxes() const;
    QStringList texts() const;
    qsizetype count() const;
    MessageSink::Box last() const; // an empty box when none was shown
    void clear();

private:
    MessageSink::Answer take(const MessageSink::Box &box);

    mutable QMutex m_mutex;
    QList<MessageSink::Box> m_boxes;
    QList<MessageSink::Answer> m_answers;
};
