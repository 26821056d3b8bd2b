#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <mutex>

// A connection's descriptor as the worker that made a reply may write the reply on, so that
// the reply need not wait for the connections' thread to wake: only the reply the
// connection is to send next, once the connections' thread has allowed it (nothing before it
// unsent, Qt holding nothing for the socket), and only while the socket is connected. The
// descriptor is a duplicate of the socket's own, closed when the socket leaves its connected
// state: a number Qt has closed, which the system may give to another connection, is never
// written to.
class ConnectionWire
{
public:
    explicit ConnectionWire(qintptr descriptor);
    ~ConnectionWire();
    ConnectionWire(const ConnectionWire &) = delete;
    ConnectionWire &operator=(const ConnectionWire &) = delete;

    // On the connections' thread: the reply `id` may be written by its worker; none may.
    void allow(quint64 id);
    void forbid();

    // On any thread: writes head and body at once when `id` is the reply allowed, and uses
    // up the allowance. Returns the bytes the system took (what it did not take is the
    // connections' thread's to send), or -1 when it was not this reply's turn.
    qint64 send(quint64 id, const QByteArray &head, const QByteArray &body);
    // On the connections' thread, when the socket leaves its connected state or before a
    // refusal is written outside the order of the replies: nothing more is written here.
    // Returns whether a reply was sent in part and its rest not yet handed on (restAway()).
    bool stop();
    void restAway();

private:
    std::mutex m_mutex;
    int m_descriptor = -1;
    quint64 m_allowed = 0; // 0: none
    bool m_midReply = false;
};
