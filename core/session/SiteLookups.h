#pragma once

#include <QString>

// Plain GET requests to the address-lookup and update site (session().SiteBaseUrl) and
// the three address lookups built on them. Synchronous; each request has its own client.

// The body of a GET of the URL as text (UTF-8, or the encoding of a leading byte-order
// mark); the empty text when the request failed, which also writes one "W_10001" line to
// the error log. An HTTP error status is no failure: its body is returned.
QString HttpGetText(const QString &url);

// The time-outs of HttpGetText: 3 s to connect, 10 s for the reply. Tests shorten them.
void SetHttpGetTimeouts(int connectMs, int responseMs);
void ResetHttpGetTimeouts();

// Everything after the first "ip:" (not trimmed); empty when the text has no "ip:".
QString TextAfterIpMarker(const QString &text);

// The address of the demonstration server, or the empty text.
QString GetDemoServerAddress();
// With no SrvAccountName: this computer's public address as the site sees it; otherwise
// the server address registered under that account name. "获取外网IP失败" when the site
// gives no address.
QString GetWanAddress();
// The URL GetWanAddress asks.
QString WanLookupUrl();

// The update files on the site for a client version ("9.2").
QString SiteUpdateIniUrl(const QString &siteBaseUrl, double clientVersion);
QString SiteUpdateExeUrl(const QString &siteBaseUrl, double clientVersion);
