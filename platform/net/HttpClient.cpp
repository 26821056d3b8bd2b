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
    CURL *curl = nullptr;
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

// Replies up to this size are given their whole room with their first bytes.
constexpr curl_off_t kReservedReplyBytes = 64 << 20;

size_t onWrite(char *data, size_t size, size_t count, void *user)
{
    auto *t = static_cast<Transfer *>(user);
    if (t->body->isEmpty()) {
        curl_off_t length = -1;
        if (curl_easy_getinfo(t->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK &&
            length > 0 && length <= kReservedReplyBytes)
            t->body->reserve(qsizetype(length));
    }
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
    curl_multi_cleanup(static_cast<CURLM *>(m_multi));
    curl_slist_free_all(static_cast<curl_slist *>(m_headers));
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
        if (m_curl)
            setUpHandle();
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
    // The options stay on the handle from one request to the next (as do cookies and the
    // connection cache); only what differs from the last request is set again.
    const QByteArray urlBytes = url.toUtf8();
    curl_easy_setopt(curl, CURLOPT_URL, urlBytes.constData());
    std::shared_ptr<HttpCookieStore> cookies = m_cookies;
    if (!cookies) {
        const CookieSource source = cookieSource();
        if (source)
            cookies = source(url, body ? *body : QByteArray());
    }
    // Without a store the client's own cookies are in a store of its own too, so that every
    // request is on one.
    if (!cookies) {
        if (!m_ownCookies)
            m_ownCookies = std::make_shared<HttpCookieStore>();
        cookies = m_ownCookies;
    }
    // The handle stays on the store until a request names another one; the client holds it
    // till then, so its owner may drop it at any time.
    if (cookies != m_attachedCookies) {
        curl_easy_setopt(curl, CURLOPT_SHARE, static_cast<CURLSH *>(cookies->share()));
        m_attachedCookies = std::move(cookies);
    }
    if (m_handleConnectMs != m_connectMs) {
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(m_connectMs));
        m_handleConnectMs = m_connectMs;
    }
    if (!m_headers || m_handleJsonHeaders != m_jsonHeaders) {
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
        curl_slist_free_all(static_cast<curl_slist *>(m_headers));
        m_headers = headers;
        m_handleJsonHeaders = m_jsonHeaders;
    }

    if (body) {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body->constData());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body->size()));
    } else {
        // The last post's body is let go before the method becomes a GET.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, nullptr);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(-1));
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    }

    Transfer transfer;
    transfer.curl = curl;
    transfer.body = &result.body;
    transfer.progress = &m_progress;
    transfer.cancel = &m_cancel;
    transfer.responseMs = m_responseMs;
    transfer.lastActivity = Clock::now();
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);

    const auto rc = CURLcode(transferOnce());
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

// What every request of the handle shares: set once, with its first request.
void HttpClient::setUpHandle()
{
    auto *curl = static_cast<CURL *>(m_curl);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    // A list page's reply (some 60 KB) comes in one read instead of four.
    curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, long(kReceiveBufferBytes));
    // The cookie engine on, with no file: the cookies are the store's. Set once: libcurl 7.88
    // loses this list of cookie files (17 bytes) when a handle's options are reset.
    curl_easy_setopt(curl, CURLOPT_COOKIEFILE, "");
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onWrite);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
}

// curl_easy_perform's loop on a multi handle of the client's own (which keeps the connection
// cache, as the easy handle's inner one did), without the poll it makes before the request
// has even been sent.
int HttpClient::transferOnce()
{
    auto *curl = static_cast<CURL *>(m_curl);
    if (!m_multi)
        m_multi = curl_multi_init();
    auto *multi = static_cast<CURLM *>(m_multi);
    if (!multi)
        return curl_easy_perform(curl);
    // A failure of the multi handle itself, as curl_easy_perform reports it.
    const auto failed = [](CURLMcode mc) {
        return mc == CURLM_OUT_OF_MEMORY ? CURLE_OUT_OF_MEMORY : CURLE_BAD_FUNCTION_ARGUMENT;
    };
    CURLMcode mc = curl_multi_add_handle(multi, curl);
    if (mc != CURLM_OK)
        return failed(mc);
    CURLcode rc = CURLE_OK;
    for (int running = 1;;) {
        mc = curl_multi_perform(multi, &running);
        if (mc == CURLM_OK && !running) {
            int queued = 0;
            while (const CURLMsg *msg = curl_multi_info_read(multi, &queued))
                if (msg->msg == CURLMSG_DONE && msg->easy_handle == curl)
                    rc = msg->data.result;
            break;
        }
        if (mc == CURLM_OK)
            mc = curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
        if (mc != CURLM_OK) {
            rc = failed(mc);
            break;
        }
    }
    curl_multi_remove_handle(multi, curl);
    return rc;
}
