/*
 * Stands in for the user at message boxes: while it lives, each box passed to its handler is
 * recorded and answered from a queue. One mutex guards both lists.
 */
#include "tests/support/MessageRecorder.h"

#include <QMutexLocker>

MessageRecorder::MessageRecorder()
{
    // The handler holds this pointer, so the destructor has to clear it.
    MessageSink::instance().setHandler([this](const MessageSink::Box &box) { return take(box); });
}

MessageRecorder::~MessageRecorder()
{
    MessageSink::instance().clearHandler();
}

void MessageRecorder::answerNext(MessageSink::Answer answer)
{
    QMutexLocker lock(&m_mutex);
    m_answers << answer;
}

MessageSink::Answer MessageRecorder::take(const MessageSink::Box &box)
{
    QMutexLocker lock(&m_mutex);
    m_boxes << box;
    // Answers are used up in the order queued; once none is left, the box's own default applies.
    return m_answers.isEmpty() ? box.defaultAnswer : m_answers.takeFirst();
}

QList<MessageSink::Box> MessageRecorder::boxes() const
{
    QMutexLocker lock(&m_mutex);
    return m_boxes;
}

QStringList MessageRecorder::texts() const
{
    QMutexLocker lock(&m_mutex);
    QStringList t;
    for (const MessageSink::Box &b : m_boxes)
        t << b.text;
    return t;
}

qsizetype MessageRecorder::count() const
{
    QMutexLocker lock(&m_mutex);
    return m_boxes.size();
}

MessageSink::Box MessageRecorder::last() const
{
    QMutexLocker lock(&m_mutex);
    // An empty record gives a default-made box, not an error.
    return m_boxes.isEmpty() ? MessageSink::Box() : m_boxes.last();
}

void MessageRecorder::clear()
{
    QMutexLocker lock(&m_mutex);
    m_boxes.clear();
    // Unused answers go too, so they cannot reply to a later question.
    m_answers.clear();
}
