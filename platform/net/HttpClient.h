#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

class HttpCookieStore;

// A blocking HTTP client object: one libcurl easy handle (on a multi handle of its own, which
// keeps its connection), owned by the window or module that sends on it, used by one request
// at a time. The handle keeps its settings from one request to the next. The call returns
// when the reply has arrived or failed; nothing is retried.
//
// Cookies are accepted and sent back. Unless a client is given a store of its own, each
// request uses the store the cookie source names for its URL: the client core makes that
// the login session's store, so every client of a session carries its cookie.
class HttpClient
{
public:
    struct Result
    {
        bool ok = false;     // a reply arrived (any status)
        long status = 0;     // HTTP status, 0 without a reply
        QByteArray body;     // reply body
        QString error;       // transport failure, empty when ok
    };
    // Called while a reply arrives: bytes received so far and the expected total (0: unknown).
    // Returning false aborts the transfer.
    using Progress = std::function<bool(qint64 received, qint64 total)>;

    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient &) = delete;
    HttpClient &operator=(const HttpClient &) = delete;

    // Connection time-out and the longest wait for the reply's next bytes.
    void setTimeouts(int connectMs, int responseMs);
    int connectTimeoutMs() const { return m_connectMs; }
    int responseTimeoutMs() const { return m_responseMs; }
    // Sends the five fixed headers of the client, Content-Type with a GET too; off for the
    // update download, whose site expects none of them.
    void setJsonHeaders(bool on) { m_jsonHeaders = on; }
    void setProgress(Progress p) { m_progress = std::move(p); }
    // Asked at every progress tick, also while no byte arrives; true aborts the transfer.
    using Cancel = std::function<bool()>;
    void setCancel(Cancel c) { m_cancel = std::move(c); }

    // The cookies of this client's requests; null: the cookie source's, and without a
    // source the client's own. The source is asked with each request's URL and body.
    void setCookieStore(std::shared_ptr<HttpCookieStore> store) { m_cookies = std::move(store); }
    using CookieSource =
        std::function<std::shared_ptr<HttpCookieStore>(const QString &url, const QByteArray &body)>;
    static void setCookieSource(CookieSource source);
    static CookieSource cookieSource();

    Result post(const QString &url, const QByteArray &body);
    Result get(const QString &url);

    // libcurl's set-up for the process, with the TLS library's: done once, by whichever comes
    // first of a client's first request and a cookie store's first use.
    static void prepareLibrary();

    // Defaults of the protocol clients.
    static constexpr int kConnectMs = 5000;
    static constexpr int kResponseMs = 30000;
    static constexpr int kLineResponseMs = 180000;

private:
    Result perform(const QString &url, const QByteArray *body);
    void setUpHandle();
    int transferOnce(); // a CURLcode

    static constexpr long kReceiveBufferBytes = 64 * 1024;

    void *m_curl = nullptr;
    void *m_multi = nullptr; // the CURLM * the handle's requests run on
    // What is set on the handle: the header list (a curl_slist) and the settings it was made
    // from, the connection time-out, the store its cookies are on.
    void *m_headers = nullptr;
    bool m_handleJsonHeaders = false;
    int m_handleConnectMs = -1;
    std::shared_ptr<HttpCookieStore> m_attachedCookies;
    int m_connectMs = kConnectMs;
    int m_responseMs = kResponseMs;
    bool m_jsonHeaders = true;
    Progress m_progress;
    Cancel m_cancel;
    std::shared_ptr<HttpCookieStore> m_cookies;
    std::shared_ptr<HttpCookieStore> m_ownCookies; // made with the first request that has no store
};
