#include "platform/net/HttpClient.h"

#include "platform/net/HttpCookieStore.h"

#include <curl/curl.h>

#include <chrono>
#include <mutex>
#include <shared_mutex>

namespace {
using Clock = std::chrono::steady_clock;

struct CookieSourceSlot
{
    std::shared_mutex mutex;
    HttpClient::CookieSource source;
};

CookieSourceSlot &cookieSourceSlot()
{
    static CookieSourceSlot slot;
    return slot;
}

struct Transfer
{
    QByteArray *body = nullptr;
    const HttpClient::Progress *progress = nullptr;
    const HttpClient::Cancel *cancel = nullptr;
    Clock::time_point lastActivity;
    qint64 lastReceived = -1;
    qint64 lastSent = -1;
    int responseMs = 0;
    bool stalled = false;
    bool aborted = false;
};

size_t onWrite(char *data, size_t size, size_t count, void *user)
{
    auto *t = static_cast<Transfer *>(user);
    t->body->append(data, qsizetype(size * count));
    return size * count;
}

// Watches for a reply that stops coming: the response time-out counts from the last byte
// sent or received, as a read time-out does.
int onProgress(void *user, curl_off_t dltotal, curl_off_t dlnow, curl_off_t, curl_off_t ulnow)
{
    auto *t = static_cast<Transfer *>(user);
    if (t->cancel && *t->cancel && (*t->cancel)()) {
        t->aborted = true;
        return 1;
    }
    const auto now = Clock::now();
    if (dlnow != t->lastReceived || ulnow != t->lastSent) {
        t->lastReceived = dlnow;
        t->lastSent = ulnow;
        t->lastActivity = now;
        if (t->progress && *t->progress && dlnow > 0 && !(*t->progress)(dlnow, dltotal)) {
            t->aborted = true;
            return 1;
        }
    } else if (std::chrono::duration_cast<std::chrono::milliseconds>(now - t->lastActivity).count() >
               t->responseMs) {
        t->stalled = true;
        return 1;
    }
    return 0;
}
} // namespace

// The handle is made with the first request, on the thread that sends it: windows make their
// clients as they open, and libcurl's first handle sets up the TLS library.
HttpClient::HttpClient() = default;

HttpClient::~HttpClient()
{
    curl_easy_cleanup(static_cast<CURL *>(m_curl));
}

void HttpClient::setTimeouts(int connectMs, int responseMs)
{
    m_connectMs = connectMs;
    m_responseMs = responseMs;
}

void HttpClient::setCookieSource(CookieSource source)
{
    CookieSourceSlot &slot = cookieSourceSlot();
    std::unique_lock lock(slot.mutex);
    slot.source = std::move(source);
}

HttpClient::CookieSource HttpClient::cookieSource()
{
    CookieSourceSlot &slot = cookieSourceSlot();
    std::shared_lock lock(slot.mutex);
    return slot.source;
}

void HttpClient::prepareLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

HttpClient::Result HttpClient::post(const QString &url, const QByteArray &body)
{
    return perform(url, &body);
}

HttpClient::Result HttpClient::get(const QString &url)
{
    return perform(url, nullptr);
}

HttpClient::Result HttpClient::perform(const QString &url, const QByteArray *body)
{
    Result result;
    if (!m_curl) {
        prepareLibrary();
        m_curl = curl_easy_init();
    }
    auto *curl = static_cast<CURL *>(m_curl);
    if (!curl) {
        result.error = QStringLiteral("HTTP client could not be created");
        return result;
    }
    if (url.isEmpty()) {
        result.error = QStringLiteral("No server address");
        return result;
    }
    // Options are set afresh per request; cookies and the connection cache survive.
    curl_easy_reset(curl);
    const QByteArray urlBytes = url.toUtf8();
    curl_easy_setopt(curl, CURLOPT_URL, urlBytes.constData());
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    // The store is held for the request and let go after it, so it may be dropped at any time.
    std::shared_ptr<HttpCookieStore> cookies = m_cookies;
    if (!cookies) {
        const CookieSource source = cookieSource();
        if (source)
            cookies = source(url, body ? *body : QByteArray());
    }
    // Without a store the client's own cookies are in a store of its own too, so that every
    // request is on one (see the end of the request).
    if (!cookies) {
        if (!m_ownCookies)
            m_ownCookies = std::make_shared<HttpCookieStore>();
        cookies = m_ownCookies;
    }
    auto *share = static_cast<CURLSH *>(cookies->share());
    curl_easy_setopt(curl, CURLOPT_SHARE, share);
    curl_easy_setopt(curl, CURLOPT_COOKIEFILE, "");
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(m_connectMs));

    curl_slist *headers = nullptr;
    if (m_jsonHeaders) {
        headers = curl_slist_append(headers, "Accept: application/json;");
        headers = curl_slist_append(headers, "Accept-Charset: UTF-8");
        headers = curl_slist_append(headers, "Accept-Encoding: UTF-8");
        headers = curl_slist_append(headers, "Accept-Language: zh-CN");
        // Sent with a GET too, as every request of the protocol's clients carries it.
        headers = curl_slist_append(headers, "Content-Type: application/json;UTF-8;");
    } else {
        headers = curl_slist_append(headers, "Accept:");
    }
    // No header of libcurl's own beyond Host and the body length.
    headers = curl_slist_append(headers, "Expect:");
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);

    if (body) {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body->constData());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body->size()));
    } else {
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    }

    Transfer transfer;
    transfer.body = &result.body;
    transfer.progress = &m_progress;
    transfer.cancel = &m_cancel;
    transfer.responseMs = m_responseMs;
    transfer.lastActivity = Clock::now();
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onWrite);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);

    const CURLcode rc = curl_easy_perform(curl);
    curl_slist_free_all(headers);
    if (share) {
        // The "" above is kept in a list of cookie files that some libcurl versions (7.88)
        // lose in the next curl_easy_reset: 17 bytes a request. Clearing the list drops the
        // cookies with it unless they are a store's, which is why every request has a store.
        curl_easy_setopt(curl, CURLOPT_COOKIEFILE, nullptr);
        curl_easy_setopt(curl, CURLOPT_SHARE, nullptr);
    }
    if (rc == CURLE_OK) {
        result.ok = true;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &result.status);
    } else if (transfer.stalled) {
        result.error = QStringLiteral("Read timed out");
        result.body.clear();
    } else if (transfer.aborted) {
        result.error = QStringLiteral("Transfer aborted");
        result.body.clear();
    } else {
        result.error = QString::fromUtf8(curl_easy_strerror(rc));
        result.body.clear();
    }
    return result;
}
