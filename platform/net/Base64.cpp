#include "platform/net/Base64.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {
const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<signed char, 256> makeTable()
{
    std::array<signed char, 256> t{};
    for (auto &v : t)
        v = -1;
    for (int i = 0; i < 64; ++i)
        t[static_cast<unsigned char>(kAlphabet[i])] = static_cast<signed char>(i);
    return t;
}
constexpr std::array<signed char, 256> kTable = makeTable();
} // namespace

QByteArray Base64::encode(const QByteArray &data)
{
    return data.toBase64();
}

QByteArray Base64::encodeLines(const QByteArray &data)
{
    const QByteArray plain = data.toBase64();
    QByteArray out;
    out.reserve(plain.size() + plain.size() / 76 * 2 + 2);
    for (qsizetype i = 0; i < plain.size(); i += 76) {
        if (i)
            out.append("\r\n", 2);
        out.append(plain.constData() + i, std::min<qsizetype>(76, plain.size() - i));
    }
    return out;
}

namespace {
inline int digit(unsigned char c)
{
    return kTable[c];
}
inline int digit(char c)
{
    return kTable[static_cast<unsigned char>(c)];
}
inline int digit(char16_t c)
{
    return c < 256 ? kTable[c] : -1;
}

// Streaming decoder: text may arrive in pieces, with the characters outside the alphabet
// anywhere in between.
struct Decoder
{
    char *dst;
    quint32 acc = 0;
    int bits = 0;

    void digit6(int v)
    {
        acc = (acc << 6) | quint32(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            *dst++ = char((acc >> bits) & 0xFF);
        }
        if (bits == 0)
            acc = 0;
    }

    template <typename Char>
    void feed(const Char *src, const Char *end)
    {
        while (src < end) {
            // Fast path over whole groups of four alphabet characters.
            while (bits == 0 && src + 4 <= end) {
                const int a = digit(src[0]), b = digit(src[1]), c = digit(src[2]), d = digit(src[3]);
                if ((a | b | c | d) < 0)
                    break;
                const quint32 v = quint32(a) << 18 | quint32(b) << 12 | quint32(c) << 6 | quint32(d);
                dst[0] = char(v >> 16);
                dst[1] = char(v >> 8);
                dst[2] = char(v);
                dst += 3;
                src += 4;
            }
            if (src >= end)
                break;
            // One character at a time until the next group boundary.
            const int v = digit(*src++);
            if (v >= 0)
                digit6(v);
        }
    }
};

template <typename Char>
QByteArray decodeChars(const Char *begin, qsizetype size)
{
    QByteArray out;
    out.resize(size / 4 * 3 + 3);
    Decoder d{out.data()};
    d.feed(begin, begin + size);
    out.resize(d.dst - out.data());
    return out;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
} // namespace

QByteArray Base64::decode(QByteArrayView text)
{
    return decodeChars(text.data(), text.size());
}

QByteArray Base64::decode(QStringView text)
{
    return decodeChars(text.utf16(), text.size());
}

QByteArray Base64::decodeJsonString(QByteArrayView written)
{
    QByteArray out;
    out.resize(written.size() / 4 * 3 + 3);
    out.resize(decodeJsonStringTo(written, out.data()));
    return out;
}

qsizetype Base64::decodeJsonStringTo(QByteArrayView written, char *out)
{
    Decoder d{out};
    const char *p = written.data();
    const char *end = p + written.size();
    while (p < end) {
        const char *slash = static_cast<const char *>(memchr(p, '\\', size_t(end - p)));
        const char *stop = slash ? slash : end;
        d.feed(p, stop);
        if (!slash)
            break;
        // An escape stands for one character; only "\/" and \u escapes of alphabet
        // characters carry data, the rest (line breaks and the like) are skipped.
        if (slash + 1 >= end)
            break;
        if (slash[1] == 'u' && slash + 6 <= end) {
            int code = 0;
            for (int k = 2; k < 6; ++k)
                code = code * 16 + std::max(0, hexDigit(slash[k]));
            if (code < 128 && digit(char(code)) >= 0)
                d.digit6(digit(char(code)));
            p = slash + 6;
        } else {
            if (slash[1] == '/')
                d.digit6(digit('/'));
            p = slash + 2;
        }
    }
    return d.dst - out;
}
