#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

// Cookies shared by every HTTP client that sends on the store: the client keeps one per
// login session, so that every window's client carries the session's cookie without
// being told, and a new login's cookie replaces the old one for all of them. Safe to use
// from several threads at once.
class HttpCookieStore
{
public:
    HttpCookieStore();
    ~HttpCookieStore();
    HttpCookieStore(const HttpCookieStore &) = delete;
    HttpCookieStore &operator=(const HttpCookieStore &) = delete;

    // The libcurl share handle (CURLSH *) the clients attach to; null when libcurl could not
    // make one.
    void *share() const;

    // The cookies held, one Netscape cookie-file line each.
    QList<QByteArray> cookies() const;
    // The value of the cookie of that name, empty when there is none.
    QByteArray value(const QByteArray &name) const;
    // Keeps a cookie for one host (no subdomains) and path, as a server's Set-Cookie would.
    void set(const QString &host, const QByteArray &path, const QByteArray &name, const QByteArray &value);
    void clear();

private:
    struct Locks;
    mutable void *m_share = nullptr; // made with the first use
    std::unique_ptr<Locks> m_locks;
};
