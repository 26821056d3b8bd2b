#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QPair>
#include <QString>

#include <optional>

// The login sessions the server has handed out: a random token, sent to the client as
// an HTTP cookie when it logs in, stands for the account set and the operator of that
// login. Every request but the public ones must bring a token the store knows, and may
// act only as the operator the token stands for. Tokens live in memory: a restart ends
// every session, and so does a long idle time. One operator holds a few sessions at most:
// his oldest makes room for his new one, so many logins of one operator end nobody
// else's. Safe to use from any thread.
class SessionStore
{
public:
    struct Login
    {
        qint64 accountId = 0;
        qint64 opId = 0;
        QString loginGuid;
    };

    explicit SessionStore(int idleMinutes = 24 * 60, int capacity = 10000, int perOperator = 32);

    // A new session and its token (43 characters of URL-safe Base64).
    QByteArray open(const Login &login);
    // The login a token stands for; nothing when the token is unknown or has expired.
    // Each look-up counts as use.
    std::optional<Login> find(const QByteArray &token);
    void close(const QByteArray &token);
    // Whether the token stands for a live session; not counted as use.
    bool knows(const QByteArray &token) const;
    // Ends every session of the operator but the one of `keep` (empty: none kept).
    void closeOperator(qint64 opId, const QByteArray &keep = {});
    int size() const;

    // The cookie that carries the token, and the headers that set and clear it.
    static QByteArray cookieName();
    static QByteArray setCookieHeader(const QByteArray &token);
    static QByteArray clearCookieHeader();
    // The token among a request's Cookie headers; empty when it has none.
    static QByteArray tokenFrom(const QList<QPair<QByteArray, QByteArray>> &headers);

private:
    struct Entry
    {
        Login login;
        qint64 lastUsedMs = 0;
    };
    void dropExpired(qint64 nowMs);

    mutable QMutex m_mutex;
    QHash<QByteArray, Entry> m_entries;
    QElapsedTimer m_clock;
    qint64 m_idleMs;
    int m_capacity;
    int m_perOperator;
};
