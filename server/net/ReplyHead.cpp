#include "server/net/ReplyHead.h"

#include <algorithm>
#include <iterator>

namespace {
struct Phrase
{
    int status;
    const char *text;
};
// Qt's own phrases, which are not always today's ("Request Entity Too Large").
constexpr Phrase kPhrases[] = {
    {200, "OK"},
    {400, "Bad Request"},
    {401, "Unauthorized"},
    {403, "Forbidden"},
    {404, "Not Found"},
    {405, "Method Not Allowed"},
    {408, "Request Timeout"},
    {413, "Request Entity Too Large"},
    {429, "Too Many Requests"},
    {500, "Internal Server Error"},
    {503, "Service Unavailable"},
};
} // namespace

bool ReplyHead::append(QByteArray &out, int status, const QByteArray &type, const QByteArray &setCookie,
                       qsizetype bodySize)
{
    const auto phrase = std::find_if(std::begin(kPhrases), std::end(kPhrases),
                                     [status](const Phrase &p) { return p.status == status; });
    if (phrase == std::end(kPhrases))
        return false;
    out += "HTTP/1.1 ";
    out += QByteArray::number(status);
    out += ' ';
    out += phrase->text;
    out += "\r\nContent-Type: ";
    out += type;
    if (!setCookie.isEmpty()) {
        out += "\r\nSet-Cookie: ";
        out += setCookie;
        out += "\r\nCache-Control: no-store";
    }
    out += "\r\nContent-Length: ";
    out += QByteArray::number(bodySize);
    out += "\r\n\r\n";
    return true;
}

QList<int> ReplyHead::statuses()
{
    QList<int> out;
    for (const Phrase &p : kPhrases)
        out.append(p.status);
    return out;
}
