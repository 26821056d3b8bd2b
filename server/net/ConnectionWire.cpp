#include "server/net/ConnectionWire.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

ConnectionWire::ConnectionWire(qintptr descriptor)
{
    if (descriptor < 0)
        return;
    m_descriptor = fcntl(int(descriptor), F_DUPFD_CLOEXEC, 0);
    // The duplicates never take the upper half of the descriptor table, which stays for the
    // connections themselves: without one, a connection's replies go from the connections'
    // thread as they always could.
    rlimit limit{};
    if (m_descriptor >= 0 && getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        rlim_t(m_descriptor) >= limit.rlim_cur / 2) {
        ::close(m_descriptor);
        m_descriptor = -1;
    }
}

ConnectionWire::~ConnectionWire()
{
    stop();
}

void ConnectionWire::allow(quint64 id)
{
    std::lock_guard lock(m_mutex);
    m_allowed = id;
}

void ConnectionWire::forbid()
{
    std::lock_guard lock(m_mutex);
    m_allowed = 0;
}

qint64 ConnectionWire::send(quint64 id, const QByteArray &head, const QByteArray &body)
{
    std::lock_guard lock(m_mutex);
    if (id == 0 || m_allowed != id)
        return -1;
    m_allowed = 0;
    if (m_descriptor < 0)
        return -1;
    iovec parts[2];
    parts[0].iov_base = const_cast<char *>(head.constData());
    parts[0].iov_len = size_t(head.size());
    parts[1].iov_base = const_cast<char *>(body.constData());
    parts[1].iov_len = size_t(body.size());
    msghdr message{};
    message.msg_iov = parts;
    message.msg_iovlen = body.isEmpty() ? 1 : 2;
    ssize_t sent = 0;
    do
        sent = sendmsg(m_descriptor, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
    while (sent < 0 && errno == EINTR);
    // Full or failed: the connections' thread hands it all to Qt, which meets the failure.
    if (sent < 0)
        return 0;
    m_midReply = sent > 0 && sent < head.size() + body.size();
    return qint64(sent);
}

bool ConnectionWire::stop()
{
    std::lock_guard lock(m_mutex);
    m_allowed = 0;
    if (m_descriptor >= 0)
        ::close(m_descriptor);
    m_descriptor = -1;
    return m_midReply;
}

void ConnectionWire::restAway()
{
    std::lock_guard lock(m_mutex);
    m_midReply = false;
}
