#pragma once

#include <QHostAddress>
#include <QThread>

// A plain Qt HTTP server of a test's own, the reference the server's own reading and replies
// are compared with: a QAbstractHttpServer of type Server, listening on an ephemeral
// loopback port on a thread of its own, so that the test may talk to it with blocking calls.
template <typename Server> class QtHttpReference
{
public:
    QtHttpReference()
    {
        m_thread.start();
        m_server.moveToThread(&m_thread);
        QMetaObject::invokeMethod(
            &m_server, [this] { m_port = m_server.listen(QHostAddress::LocalHost); },
            Qt::BlockingQueuedConnection);
    }
    ~QtHttpReference()
    {
        // Home again before it is destroyed here, with its sockets.
        QThread *home = QThread::currentThread();
        QMetaObject::invokeMethod(
            &m_server, [this, home] { m_server.moveToThread(home); }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    QtHttpReference(const QtHttpReference &) = delete;
    QtHttpReference &operator=(const QtHttpReference &) = delete;

    quint16 port() const { return m_port; } // 0 when it does not listen
    const Server &server() const { return m_server; }

private:
    QThread m_thread;
    Server m_server;
    quint16 m_port = 0;
};
