#include "platform/net/Base64.h"

#include <array>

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

QByteArray Base64::decode(QByteArrayView text)
{
    QByteArray out;
    out.resize(text.size() / 4 * 3 + 3);
    char *dst = out.data();
    const auto *src = reinterpret_cast<const unsigned char *>(text.data());
    const auto *end = src + text.size();
    quint32 acc = 0;
    int bits = 0;
    while (src < end) {
        // Fast path over whole groups of four alphabet characters.
        while (bits == 0 && src + 4 <= end) {
            const int a = kTable[src[0]], b = kTable[src[1]], c = kTable[src[2]], d = kTable[src[3]];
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
        const int v = kTable[*src++];
        if (v < 0)
            continue;
        acc = (acc << 6) | quint32(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            *dst++ = char((acc >> bits) & 0xFF);
        }
        if (bits == 6 || bits == 4 || bits == 2)
            continue;
        bits = 0; // 24 bits consumed: aligned again
        acc = 0;
    }
    out.resize(dst - out.data());
    return out;
}
