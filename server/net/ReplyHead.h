#pragma once

#include <QByteArray>
#include <QList>

// The head of a reply (status line, headers, the empty line) byte for byte as Qt's
// QHttpServerResponder writes it for the server's replies, so that the server can hand head
// and body to the system in one call.
class ReplyHead
{
public:
    // Appends the head of a reply of `bodySize` bytes. An empty setCookie: none, and no
    // Cache-Control either.
    static void append(QByteArray &out, int status, const QByteArray &type, const QByteArray &setCookie,
                       qsizetype bodySize);
    static QList<int> statuses(); // those with a reason phrase
};
