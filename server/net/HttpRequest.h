#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrlQuery>

// One HTTP/1.1 request as the server takes it, read from its head (request line and headers,
// to the empty line) the way Qt's HTTP server reads it, so that what the server sees is what
// it saw behind Qt: the method among those Qt knows, the path as QUrl::path() decodes it, the
// headers as sent (names as spelled, values trimmed, folded lines joined; none at all when Qt
// could not read them), and the body.
class HttpRequest
{
public:
    enum class Head
    {
        Request, // a request
        Blank,   // blank lines between requests, which are passed over
        Bad,     // a request line Qt cannot read: the connection is closed without a reply
    };

    QByteArray method; // "GET", "POST", ...; "UNKNOWN" for a method Qt does not know
    QByteArray target; // the request line's, as sent
    QString path;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    // Reads a head that ends in its empty line.
    static Head read(QByteArrayView head, HttpRequest *out);

    // The body's length as Qt reads it from the headers: the first Content-Length that is a
    // number; -1 when there is none.
    qint64 contentLength() const;
    bool isGet() const { return method == "GET"; }
    bool isPost() const { return method == "POST"; }
    QUrlQuery query() const;

private:
    static bool readHeaders(QByteArrayView header, QList<QPair<QByteArray, QByteArray>> *out);
};
