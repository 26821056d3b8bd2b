#pragma once

#include <QByteArray>
#include <QList>

// The head of a reply (status line, headers, the empty line) byte for byte as Qt's
// QHttpServerResponder writes it for the server's replies, so that the server can hand head
// and body to the system in one call. Only for the statuses whose reason phrase it knows;
// the others are left to Qt.
class ReplyHead
{
public:
    // Appends the head of a reply of `bodySize` bytes; false, and nothing appended, for a
    // status it does not know. An empty setCookie: none, and no Cache-Control either.
    static bool append(QByteArray &out, int status, const QByteArray &type, const QByteArray &setCookie,
                       qsizetype bodySize);
    static QList<int> statuses(); // those it knows
};
