#include "server/net/HttpRequest.h"

#include <QUrl>

#include <algorithm>

namespace {
// Qt's bounds on the headers: past them it reads none at all. Behind the connection guard's
// 64 KB for a head, only the count can be reached.
constexpr qsizetype kMaxFieldCount = 100;
constexpr qsizetype kMaxFieldSize = 100 * 1024;
constexpr qsizetype kMaxTotalSize = 256 * 1024;

bool startsWithSpace(QByteArrayView h)
{
    return h.startsWith(' ') || h.startsWith('\t');
}

bool isFieldName(QByteArrayView name)
{
    constexpr QByteArrayView others("!#$%&'*+-.^_`|~");
    return !name.isEmpty() && std::all_of(name.begin(), name.end(), [&](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               others.contains(c);
    });
}

// A target QUrl takes as it is and decodes to itself: an absolute path of characters that are
// never percent-encoded. Every other target goes through QUrl.
bool isPlainPath(QByteArrayView target)
{
    if (!target.startsWith('/') || target.startsWith("//"))
        return false;
    constexpr QByteArrayView others("-._~!$&'()*+,;=:@/");
    return std::all_of(target.begin(), target.end(), [&](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               others.contains(c);
    });
}

QByteArray firstField(const QList<QPair<QByteArray, QByteArray>> &headers, QByteArrayView name)
{
    for (const auto &h : headers)
        if (name.compare(h.first, Qt::CaseInsensitive) == 0)
            return h.second;
    return {};
}

// The URL as Qt's server builds it for a request.
QUrl urlOf(const QByteArray &target, const QList<QPair<QByteArray, QByteArray>> &headers)
{
    QUrl url = QUrl::fromEncoded(target);
    const QString host = QString::fromUtf8(firstField(headers, "host"));
    if (!host.isEmpty())
        url.setAuthority(host);
    if (url.scheme().isEmpty())
        url.setScheme(QStringLiteral("http"));
    if (url.host().isEmpty())
        url.setHost(QStringLiteral("127.0.0.1"));
    return url;
}

QByteArray knownMethod(QByteArrayView name)
{
    static const char *const known[] = {"GET",  "PUT",     "DELETE", "POST",
                                        "HEAD", "OPTIONS", "PATCH",  "CONNECT"};
    for (const char *m : known)
        if (name == m)
            return QByteArray(m);
    return QByteArrayLiteral("UNKNOWN");
}
} // namespace

HttpRequest::Head HttpRequest::read(QByteArrayView head, HttpRequest *out)
{
    // What trails a previous request (a stray line end) is passed over.
    qsizetype start = 0;
    while (start < head.size() && (head[start] == '\v' || head[start] == '\n' || head[start] == '\r' ||
                                   head[start] == ' ' || head[start] == '\t'))
        ++start;
    if (start == head.size())
        return Head::Blank;
    const qsizetype end = head.indexOf('\n', start);
    if (end < 0)
        return Head::Bad;
    QByteArrayView line = head.sliced(start, end - start);
    if (line.endsWith('\r'))
        line.chop(1);

    // Method SP target SP version; more spaces between them are passed over.
    qsizetype i = line.indexOf(' ');
    if (i < 0)
        return Head::Bad;
    const QByteArrayView method = line.first(i);
    while (++i < line.size() && line[i] == ' ') {
    }
    qsizetype j = line.indexOf(' ', i);
    if (j < 0)
        return Head::Bad;
    const QByteArrayView target = line.sliced(i, j - i);
    for (i = j + 1; i < line.size() && line[i] == ' ';)
        ++i;
    if (i >= line.size())
        return Head::Bad;
    j = line.indexOf(' ', i);
    const QByteArrayView version = j < 0 ? line.sliced(i) : line.sliced(i, j - i);
    if (version.size() != 8 || !version.startsWith("HTTP"))
        return Head::Bad;

    out->method = knownMethod(method);
    out->target = target.toByteArray();
    out->headers.clear();
    readHeaders(head.sliced(end + 1), &out->headers);
    out->path = isPlainPath(target) ? QString::fromLatin1(target) : urlOf(out->target, out->headers).path();
    return Head::Request;
}

// Qt's reading, rule for rule: names as sent (checked), values trimmed, a line that begins with
// a space or tab continues the value before it. When a line breaks a rule, no header is kept.
bool HttpRequest::readHeaders(QByteArrayView header, QList<QPair<QByteArray, QByteArray>> *out)
{
    if (startsWithSpace(header) || (!header.isEmpty() && !header.endsWith('\n')))
        return false;
    while (const int tail = header.endsWith("\n\r\n") ? 2 : header.endsWith("\n\n") ? 1 : 0)
        header.chop(tail);
    if (header.size() - (header.endsWith("\r\n") ? 2 : 1) > kMaxTotalSize)
        return false;

    QList<QPair<QByteArray, QByteArray>> result;
    result.reserve(std::min<qsizetype>(header.count('\n'), kMaxFieldCount));
    while (!header.isEmpty()) {
        const qsizetype colon = header.indexOf(':');
        if (colon < 0)
            return result.isEmpty() && (header == "\n" || header == "\r\n");
        if (result.size() >= kMaxFieldCount)
            return false;
        const QByteArrayView name = header.first(colon);
        if (!isFieldName(name))
            return false;
        header = header.sliced(colon + 1);
        QByteArray value;
        qsizetype room = kMaxFieldSize - name.size() - 1;
        do {
            const qsizetype lineEnd = header.indexOf('\n');
            QByteArrayView line = header.first(lineEnd);
            room -= line.size() - (line.endsWith('\r') ? 1 : 0);
            if (room < 0)
                return false;
            line = line.trimmed();
            if (!line.isEmpty()) {
                if (value.isEmpty()) {
                    value = line.toByteArray();
                } else {
                    value += ' ';
                    value += line;
                }
            }
            header = header.sliced(lineEnd + 1);
        } while (startsWithSpace(header));
        result.append({name.toByteArray(), value});
    }
    *out = std::move(result);
    return true;
}

qint64 HttpRequest::contentLength() const
{
    bool ok = false;
    const qint64 length = qint64(firstField(headers, "content-length").toULongLong(&ok));
    return ok ? length : -1;
}

QUrlQuery HttpRequest::query() const
{
    return QUrlQuery(urlOf(target, headers).query());
}
