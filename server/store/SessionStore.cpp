/*
 * Maps random tokens to logins in one mutex-guarded hash and carries the tokens in HTTP cookies.
 * open makes a token, tokenFrom takes it back out of the request headers, and find turns it into
 * the login while renewing its idle time. Times are milliseconds since the constructor started
 * m_clock. Expired entries stay until find meets them, open finds the store full, or another
 * removal takes them.
 */
#include "server/store/SessionStore.h"

#include <QMutexLocker>

#include <sodium.h>

namespace {
constexpr int kSessionTokenBytes = 32;

// libsodium must be initialised before its random generator is used. The static does this once,
// even with several threads; sodium_init gives 1 when already initialised, so only a negative
// result is failure.
bool sessionSodiumReady()
{
    static const bool ready = sodium_init() >= 0;
    return ready;
}
} // namespace

// Limits below 1 become 1. With a per-operator limit of 0, the loop in open would try to erase
// from an empty hash. The widening to qint64 comes before the multiplication, which would overflow
// an int from 35792 minutes on.
SessionStore::SessionStore(int idleMinutes, int capacity, int perOperator)
    : m_idleMs(qint64(std::max(1, idleMinutes)) * 60 * 1000), m_capacity(std::max(1, capacity)),
      m_perOperator(std::max(1, perOperator))
{
    m_clock.start();
}

QByteArray SessionStore::open(const Login &login)
{
    if (!sessionSodiumReady())
        return {};
    QByteArray raw(kSessionTokenBytes, Qt::Uninitialized);
    randombytes_buf(raw.data(), size_t(raw.size()));
    const QByteArray token = raw.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    QMutexLocker lock(&m_mutex);
    const qint64 now = m_clock.elapsed();
    // The operator's own oldest sessions make room for his new one.
    for (;;) {
        // Oldest means least recently used, not first opened. With 32 held and a limit of 32, the
        // first round erases one; the second counts 31 and leaves.
        auto oldest = m_entries.end();
        int held = 0;
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
            if (it->login.opId != login.opId || it->login.accountId != login.accountId)
                continue;
            ++held;
            if (oldest == m_entries.end() || it->lastUsedMs < oldest->lastUsedMs)
                oldest = it;
        }
        if (held < m_perOperator)
            break;
        m_entries.erase(oldest);
    }
    // Expired entries go first, so a live session is dropped only if the store is still full.
    if (m_entries.size() >= m_capacity)
        dropExpired(now);
    while (m_entries.size() >= m_capacity) {
        auto oldest = m_entries.begin();
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
            if (it->lastUsedMs < oldest->lastUsedMs)
                oldest = it;
        m_entries.erase(oldest);
    }
    m_entries.insert(token, Entry{login, now});
    return token;
}

std::optional<SessionStore::Login> SessionStore::find(const QByteArray &token)
{
    if (token.isEmpty())
        return std::nullopt;
    QMutexLocker lock(&m_mutex);
    const auto it = m_entries.find(token);
    if (it == m_entries.end())
        return std::nullopt;
    const qint64 now = m_clock.elapsed();
    if (now - it->lastUsedMs > m_idleMs) {
        m_entries.erase(it);
        return std::nullopt;
    }
    it->lastUsedMs = now;
    return it->login;
}

bool SessionStore::knows(const QByteArray &token) const
{
    if (token.isEmpty())
        return false;
    QMutexLocker lock(&m_mutex);
    const auto it = m_entries.constFind(token);
    return it != m_entries.cend() && m_clock.elapsed() - it->lastUsedMs <= m_idleMs;
}

void SessionStore::close(const QByteArray &token)
{
    QMutexLocker lock(&m_mutex);
    m_entries.remove(token);
}

void SessionStore::closeOperator(qint64 opId, const QByteArray &keep)
{
    QMutexLocker lock(&m_mutex);
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (it->login.opId == opId && it.key() != keep)
            it = m_entries.erase(it);
        else
            ++it;
    }
}

int SessionStore::size() const
{
    QMutexLocker lock(&m_mutex);
    return int(m_entries.size());
}

// The caller must hold m_mutex; it is not recursive, so locking it again here would deadlock.
void SessionStore::dropExpired(qint64 nowMs)
{
    for (auto it = m_entries.begin(); it != m_entries.end();)
        it = nowMs - it->lastUsedMs > m_idleMs ? m_entries.erase(it) : std::next(it);
}

QByteArray SessionStore::cookieName()
{
    return QByteArrayLiteral("ZQVSESSION");
}

QByteArray SessionStore::setCookieHeader(const QByteArray &token)
{
    return cookieName() + '=' + token + QByteArrayLiteral("; Path=/ZQVSrv/; HttpOnly; SameSite=Strict");
}

QByteArray SessionStore::clearCookieHeader()
{
    // Name and path must match setCookieHeader, or the browser keeps the old cookie.
    return cookieName() + QByteArrayLiteral("=; Path=/ZQVSrv/; Max-Age=0; HttpOnly; SameSite=Strict");
}

QByteArray SessionStore::tokenFrom(const QList<QPair<QByteArray, QByteArray>> &headers)
{
    QByteArray found;
    for (const auto &h : headers) {
        if (h.first.compare("cookie", Qt::CaseInsensitive) != 0)
            continue;
        for (const QByteArray &part : h.second.split(';')) {
            const QByteArray pair = part.trimmed();
            const qsizetype eq = pair.indexOf('=');
            // The last matching cookie wins.
            if (eq > 0 && pair.left(eq).trimmed() == cookieName())
                found = pair.mid(eq + 1).trimmed();
        }
    }
    return found;
}
