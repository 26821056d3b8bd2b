/*
 * Builds the head of an HTTP/1.1 reply, from the status line to the empty line, at the end of a
 * buffer the caller owns. One constant table serves both functions: append() searches it for the
 * phrase that follows the number, and statuses() lists the numbers it holds. The body is left to
 * the caller, who passes only its size.
 */
#include "server/net/ReplyHead.h"

#include <algorithm>
#include <iterator>

namespace {
// One row of the table below. Rows must stay in ascending order of status, because append() finds
// them by binary search and could miss one out of place.
struct Phrase
{
    int status;
    const char *text;
};
// Qt's own phrases, which are not always today's ("Request Entity Too Large"); a status
// Qt has no phrase for goes out as the bare number.
constexpr Phrase kPhrases[] = {
    {100, "Continue"},
    {101, "Switching Protocols"},
    {200, "OK"},
    {201, "Created"},
    {202, "Accepted"},
    {203, "Non-Authoritative Information"},
    {204, "No Content"},
    {205, "Reset Content"},
    {206, "Partial Content"},
    {207, "Multi-Status"},
    {208, "Already Reported"},
    {226, "I'm Used"},
    {300, "Multiple Choices"},
    {301, "Moved Permanently"},
    {302, "Found"},
    {303, "See Other"},
    {304, "Not Modified"},
    {305, "Use Proxy"},
    {307, "Temporary Redirect"},
    {308, "Permanent Redirect"},
    {400, "Bad Request"},
    {401, "Unauthorized"},
    {402, "Payment Required"},
    {403, "Forbidden"},
    {404, "Not Found"},
    {405, "Method Not Allowed"},
    {406, "Not Acceptable"},
    {407, "Proxy Authentication Required"},
    {408, "Request Timeout"},
    {409, "Conflict"},
    {410, "Gone"},
    {411, "Length Required"},
    {412, "Precondition Failed"},
    {413, "Request Entity Too Large"},
    {414, "Request-URI Too Long"},
    {415, "Unsupported Media Type"},
    {416, "Requested Range Not Satisfiable"},
    {417, "Expectation Failed"},
    {418, "I'm a teapot"},
    {421, "Misdirected Request"},
    {422, "Unprocessable Entity"},
    {423, "Locked"},
    {424, "Failed Dependency"},
    {426, "Upgrade Required"},
    {428, "Precondition Required"},
    {429, "Too Many Requests"},
    {431, "Request Header Fields Too Large"},
    {451, "Unavailable For Legal Reasons"},
    {500, "Internal Server Error"},
    {501, "Not Implemented"},
    {502, "Bad Gateway"},
    {503, "Service Unavailable"},
    {504, "Gateway Timeout"},
    {505, "HTTP Version Not Supported"},
    {506, "Variant Also Negotiates"},
    {507, "Insufficient Storage"},
    {508, "Loop Detected"},
    {510, "Not Extended"},
    {511, "Network Authentication Required"},
    {599, "Network Connect Timeout Error"},
};
} // namespace

void ReplyHead::append(QByteArray &out, int status, const QByteArray &type, const QByteArray &setCookie,
                       qsizetype bodySize)
{
    // Finds the first row not below the status, which need not be a match: 306 lands on 307 and
    // gets no phrase, and 600 lands on the end, which must be ruled out before the row is read.
    const auto phrase = std::lower_bound(std::begin(kPhrases), std::end(kPhrases), status,
                                         [](const Phrase &p, int s) { return p.status < s; });
    out += "HTTP/1.1 ";
    // The cast turns -1 into 4294967295.
    out += QByteArray::number(uint(status)); // as Qt writes it, even for a negative one
    if (phrase != std::end(kPhrases) && phrase->status == status) {
        out += ' ';
        out += phrase->text;
    }
    out += "\r\nContent-Type: ";
    out += type;
    // A reply that sets a cookie is meant for one client, so caches are told not to keep it.
    if (!setCookie.isEmpty()) {
        out += "\r\nSet-Cookie: ";
        out += setCookie;
        out += "\r\nCache-Control: no-store";
    }
    // Written even for 0: on a connection that stays open the client finds the end of the body by
    // this count, so it must match the bytes sent.
    out += "\r\nContent-Length: ";
    out += QByteArray::number(bodySize);
    out += "\r\n\r\n";
}

QList<int> ReplyHead::statuses()
{
    QList<int> out;
    for (const Phrase &p : kPhrases)
        out.append(p.status);
    return out;
}
