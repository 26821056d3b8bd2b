/*
 * Keeps cookies in a libcurl share handle and reads or edits them through short-lived easy handles
 * attached to it. Reading and writing both start at share(), which makes the handle once under a
 * once_flag; while it is null, reads come back empty and writes do nothing. libcurl guards the
 * shared data by calling the two lock callbacks, which work on the mutexes in Locks.
 */
#include "platform/net/HttpCookieStore.h"

#include "platform/net/HttpClient.h"

#include <curl/curl.h>

#include <array>
#include <mutex>

struct HttpCookieStore::Locks
{
    // One mutex for each kind of data libcurl can ask to lock, indexed by the curl_lock_data
    // value.
    std::array<std::mutex, CURL_LOCK_DATA_LAST> mutexes;
    std::once_flag shareMade;
};

namespace {
void cookieStoreLock(CURL *, curl_lock_data data, curl_lock_access, void *user)
{
    // The cast must name exactly the type of Locks::mutexes, whose address share() registers as
    // the user pointer.
    static_cast<std::array<std::mutex, CURL_LOCK_DATA_LAST> *>(user)->at(size_t(data)).lock();
}

void cookieStoreUnlock(CURL *, curl_lock_data data, void *user)
{
    static_cast<std::array<std::mutex, CURL_LOCK_DATA_LAST> *>(user)->at(size_t(data)).unlock();
}

// An easy handle on the store, for reading and writing its cookies.
class CookieStoreHandle
{
public:
    explicit CookieStoreHandle(void *share) : m_curl(curl_easy_init())
    {
        if (!m_curl)
            return;
        curl_easy_setopt(m_curl, CURLOPT_SHARE, static_cast<CURLSH *>(share));
        // Setting a cookie file turns on the handle's cookie engine, which the cookie list calls
        // depend on.
        curl_easy_setopt(m_curl, CURLOPT_COOKIEFILE, "");
    }
    ~CookieStoreHandle()
    {
        if (!m_curl)
            return;
        // Detached first, so that the share no longer counts this handle as a user; libcurl
        // refuses to clean up a share still in use.
        curl_easy_setopt(m_curl, CURLOPT_SHARE, nullptr);
        curl_easy_cleanup(m_curl);
    }
    CURL *get() const { return m_curl; }

private:
    CURL *m_curl;
};
} // namespace

HttpCookieStore::HttpCookieStore() : m_locks(std::make_unique<Locks>()) {}

void *HttpCookieStore::share() const
{
    // Made when first used rather than with the store: the session's store is made as the
    // program starts, and libcurl's first use sets up the TLS library, which a request's own
    // thread can do instead.
    std::call_once(m_locks->shareMade, [this] {
        HttpClient::prepareLibrary();
        CURLSH *share = curl_share_init();
        // A plain return still completes the call_once, so after a failure the store stays without
        // a share for its whole life.
        if (!share)
            return;
        curl_share_setopt(share, CURLSHOPT_LOCKFUNC, cookieStoreLock);
        curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, cookieStoreUnlock);
        curl_share_setopt(share, CURLSHOPT_USERDATA, &m_locks->mutexes);
        curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
        m_share = share;
    });
    return m_share;
}

HttpCookieStore::~HttpCookieStore()
{
    // Runs while m_locks still exists: the cleanup itself calls the lock callbacks.
    if (m_share)
        curl_share_cleanup(static_cast<CURLSH *>(m_share));
}

QList<QByteArray> HttpCookieStore::cookies() const
{
    QList<QByteArray> out;
    void *const store = share();
    if (!store)
        return out;
    CookieStoreHandle handle(store);
    curl_slist *list = nullptr;
    if (!handle.get() || curl_easy_getinfo(handle.get(), CURLINFO_COOKIELIST, &list) != CURLE_OK)
        return out;
    for (curl_slist *item = list; item; item = item->next)
        out.append(QByteArray(item->data));
    // The list is a copy made for the caller; its strings were copied into QByteArrays above.
    curl_slist_free_all(list);
    return out;
}

QByteArray HttpCookieStore::value(const QByteArray &name) const
{
    for (const QByteArray &line : cookies()) {
        const QList<QByteArray> fields = line.split('\t');
        // A line's seven fields are domain, subdomain flag, path, secure flag, expiry, name and
        // value. The first cookie of that name wins, whatever its host or path.
        if (fields.size() >= 7 && fields[5] == name)
            return fields[6];
    }
    return {};
}

void HttpCookieStore::set(const QString &host, const QByteArray &path, const QByteArray &name,
                          const QByteArray &value)
{
    void *const store = share();
    if (!store)
        return;
    CookieStoreHandle handle(store);
    if (!handle.get())
        return;
    // Expiry 0 makes it a session cookie, and the second FALSE lets it travel over plain HTTP too.
    const QByteArray line = host.toUtf8() + "\tFALSE\t" + path + "\tFALSE\t0\t" + name + '\t' + value;
    curl_easy_setopt(handle.get(), CURLOPT_COOKIELIST, line.constData());
}

void HttpCookieStore::clear()
{
    void *const store = share();
    if (!store)
        return;
    CookieStoreHandle handle(store);
    // Empties the shared list but leaves the share handle in place, so attached clients stay
    // attached.
    if (handle.get())
        curl_easy_setopt(handle.get(), CURLOPT_COOKIELIST, "ALL");
}
