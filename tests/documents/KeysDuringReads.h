#pragma once

#include "platform/net/HttpClient.h"

#include <QApplication>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include <atomic>
#include <functional>

// Types the next piece of a text each time a read of the client is under way: the piece is
// queued from inside the read, as keys that arrive meanwhile are, and so reaches the focused
// widget after the read and before the window has handled its result. "\n" stands for
// Enter, "\x1b" for Esc.
class KeysDuringReads
{
public:
    KeysDuringReads(QObject *context, HttpClient &client, QStringList pieces)
        : m_context(context), m_client(client), m_pieces(std::move(pieces))
    {
        // Called on the read's thread.
        m_client.setCancel([this] {
            if (!m_queued.load() && m_next.load() < m_pieces.size()) {
                m_queued = true;
                QMetaObject::invokeMethod(
                    m_context, [this] { typeNext(); }, Qt::QueuedConnection);
            }
            return false;
        });
    }
    ~KeysDuringReads() { m_client.setCancel({}); }

    bool done() const { return m_next.load() == m_pieces.size(); }
    // Where each piece went: the object name of the widget that had the focus.
    QStringList targets;
    // Called before each piece is typed, to look at the window as the keys come.
    std::function<void()> beforePiece;

private:
    void typeNext()
    {
        QWidget *w = QApplication::focusWidget();
        targets << (w ? w->objectName() : QStringLiteral("<none>"));
        if (beforePiece)
            beforePiece();
        const QString piece = m_pieces.at(m_next);
        ++m_next;
        m_queued = false;
        for (const QChar ch : piece) {
            if (!w)
                return;
            if (ch == u'\n')
                QTest::keyClick(w, Qt::Key_Return);
            else if (ch == u'\x1b')
                QTest::keyClick(w, Qt::Key_Escape);
            else
                QTest::keyClicks(w, QString(ch));
        }
    }

    QObject *m_context;
    HttpClient &m_client;
    const QStringList m_pieces;
    std::atomic<qsizetype> m_next = 0;
    std::atomic<bool> m_queued = false;
};
