/*
 * Fetches short texts from the session's site and cuts addresses out of them. Both address lookups
 * run a blocking GET and keep what follows the marker; a failed request yields an empty text, so
 * it looks the same to them as a reply without the marker. The update URLs are composed here but
 * not requested.
 */
#include "core/session/SiteLookups.h"

#include "core/session/ErrorLog.h"
#include "core/session/Session.h"
#include "core/session/SharedUtils.h"
#include "platform/net/HttpClient.h"

#include <QStringDecoder>

#include <atomic>
#include <exception>

namespace {
constexpr int kConnectMs = 3000;
constexpr int kResponseMs = 10000;
// Atomic because a request may read them while another thread sets them. The two are stored
// separately, so a request starting in between can see one new and one old value.
std::atomic<int> g_connectMs{kConnectMs};
std::atomic<int> g_responseMs{kResponseMs};

QString decodeBody(const QByteArray &body)
{
    // With no byte-order mark this is empty and UTF-8 is used; a body starting with FF FE is
    // decoded as little-endian UTF-16.
    const std::optional<QStringConverter::Encoding> bom = QStringConverter::encodingForData(body);
    QStringDecoder decoder(bom.value_or(QStringConverter::Utf8)); // skips the mark itself
    return decoder.decode(body);
}

QString siteUpdateFolder(const QString &siteBaseUrl, double clientVersion)
{
    // The base URL must come without a trailing slash. Version 9.2 gives ".../x86/9.2/c/".
    return siteBaseUrl + QStringLiteral("/down/upload/soft/x86/") + FormatVersion(clientVersion) +
           QStringLiteral("/c/");
}
} // namespace

void SetHttpGetTimeouts(int connectMs, int responseMs)
{
    g_connectMs = connectMs;
    g_responseMs = responseMs;
}

void ResetHttpGetTimeouts()
{
    SetHttpGetTimeouts(kConnectMs, kResponseMs);
}

QString HttpGetText(const QString &url)
{
    QString error;
    // A failed result and a thrown exception both end at the one log call below.
    try {
        HttpClient client;
        client.setJsonHeaders(true);
        client.setTimeouts(g_connectMs, g_responseMs);
        const HttpClient::Result r = client.get(url);
        if (r.ok)
            return decodeBody(r.body);
        error = r.error;
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
    }
    WriteErrorLog(0, -1, -1, ErrorCode::HttpGet, error);
    return QString();
}

QString TextAfterIpMarker(const QString &text)
{
    // The search is case-sensitive, and 3 is the length of the marker: "my ip:abc" gives "abc".
    const qsizetype at = text.indexOf(QLatin1String("ip:"));
    return at < 0 ? QString() : text.mid(at + 3);
}

QString GetDemoServerAddress()
{
    return TextAfterIpMarker(HttpGetText(session().SiteBaseUrl + QStringLiteral("/testip.html")));
}

QString WanLookupUrl()
{
    const Session &s = session();
    if (s.SrvAccountName.isEmpty())
        return s.SiteBaseUrl + QStringLiteral("/api/getmywanip.php");
    // Only the account name is free text and needs encoding: "a&b" goes out as "a%26b".
    return s.SiteBaseUrl + QStringLiteral("/api/getwanip.php?type=2&softid=") + QString::number(s.SoftID) +
           QStringLiteral("&version=") + FormatVersion(s.ClientVersion) + QStringLiteral("&accountname=") +
           UrlPathEncode(s.SrvAccountName);
}

QString GetWanAddress()
{
    const QString address = TextAfterIpMarker(HttpGetText(WanLookupUrl()));
    // Callers cannot detect failure by testing for an empty text here, unlike with
    // GetDemoServerAddress.
    return address.isEmpty() ? QStringLiteral("获取外网IP失败") : address;
}

QString SiteUpdateIniUrl(const QString &siteBaseUrl, double clientVersion)
{
    return siteUpdateFolder(siteBaseUrl, clientVersion) + QStringLiteral("clt.ini");
}

QString SiteUpdateExeUrl(const QString &siteBaseUrl, double clientVersion)
{
    return siteUpdateFolder(siteBaseUrl, clientVersion) + QStringLiteral("cltupdate.exe");
}
