/*
 * Converts bytes to Base64 and back. Encoding looks up two characters at a time in a table built
 * at compile time, while the form with line breaks starts from Qt's own encoder. The decoding
 * functions all run on Decoder, which keeps the bits of an unfinished group between calls, so text
 * can be fed in pieces. decodeJsonStringTo() relies on that: it feeds the stretches between
 * backslashes and deals with the escapes itself. Where the processor has AVX2, byte text is
 * decoded 32 characters at a time, with scalar code taking over whatever a block rejects.
 */
#include "platform/net/Base64.h"

#include <algorithm>
#include <array>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The inverse of kAlphabet: 'A' gives 0, '/' gives 63, and anything else, "=" included, gives -1.
// The entries are signed so that callers can test for a bad character by sign.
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

namespace {
// Two alphabet characters for every 12 bits: three bytes become four characters in two
// look-ups.
struct Base64Pairs
{
    char pairs[4096][2];
    constexpr Base64Pairs() : pairs()
    {
        for (int i = 0; i < 4096; ++i) {
            pairs[i][0] = kAlphabet[i >> 6];
            pairs[i][1] = kAlphabet[i & 63];
        }
    }
};
constexpr Base64Pairs kBase64Pairs;
} // namespace

const char *Base64::alphabet()
{
    return kAlphabet;
}

QByteArray Base64::encode(const QByteArray &data)
{
    const qsizetype n = data.size();
    // Four characters for each started group of three bytes, so 4 bytes give 8 and none give 0.
    // Every character is written below, hence no initialisation.
    QByteArray out((n + 2) / 3 * 4, Qt::Uninitialized);
    const auto *src = reinterpret_cast<const unsigned char *>(data.constData());
    char *dst = out.data();
    qsizetype i = 0;
    for (; i + 3 <= n; i += 3, dst += 4) {
        // "Man" is 0x4D616E: the upper 12 bits, 0x4D6, look up "TW" and the lower, 0x16E, look up
        // "Fu".
        const quint32 v = (quint32(src[i]) << 16) | (quint32(src[i + 1]) << 8) | src[i + 2];
        std::memcpy(dst, kBase64Pairs.pairs[v >> 12], 2);
        std::memcpy(dst + 2, kBase64Pairs.pairs[v & 0xFFF], 2);
    }
    // One or two bytes are left, and the missing ones count as zero bits. A lone 'A' (0x41) gives
    // v = 0x410000 and so "QQ=="; two bytes give three characters and one "=".
    if (i < n) {
        const quint32 v = (quint32(src[i]) << 16) | (i + 1 < n ? quint32(src[i + 1]) << 8 : 0);
        dst[0] = kAlphabet[v >> 18];
        dst[1] = kAlphabet[(v >> 12) & 63];
        dst[2] = i + 1 < n ? kAlphabet[(v >> 6) & 63] : '=';
        dst[3] = '=';
    }
    return out;
}

QByteArray Base64::encodeLines(const QByteArray &data)
{
    const QByteArray plain = data.toBase64();
    QByteArray out;
    // Breaks stand only between lines, never after the last: 58 bytes give 80 characters, written
    // as 76, CR LF and 4, or 82 in all, within the 84 reserved.
    out.reserve(plain.size() + plain.size() / 76 * 2 + 2);
    for (qsizetype i = 0; i < plain.size(); i += 76) {
        if (i)
            out.append("\r\n", 2);
        out.append(plain.constData() + i, std::min<qsizetype>(76, plain.size() - i));
    }
    return out;
}

namespace {
inline int digit(char c)
{
    return kTable[static_cast<unsigned char>(c)];
}
// The range check keeps a wide character from indexing past the table; those from 256 up count as
// outside the alphabet.
inline int digit(char16_t c)
{
    return c < 256 ? kTable[c] : -1;
}

#if defined(__x86_64__)
// 32 alphabet characters to 24 bytes with AVX2 (the nibble-table method of Muła and Lemire);
// false, with nothing written, when one of them is outside the alphabet. Writes exactly 24
// bytes, so the output may trail the input in one buffer.
__attribute__((target("avx2"))) bool base64DecodeBlockAvx2(const char *src, char *dst)
{
    const __m256i in = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(src));
    const __m256i lutLo = _mm256_setr_epi8(0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x13,
                                           0x1A, 0x1B, 0x1B, 0x1B, 0x1A, 0x15, 0x11, 0x11, 0x11, 0x11, 0x11,
                                           0x11, 0x11, 0x11, 0x11, 0x13, 0x1A, 0x1B, 0x1B, 0x1B, 0x1A);
    const __m256i lutHi = _mm256_setr_epi8(0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08, 0x10, 0x10, 0x10,
                                           0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x01, 0x02, 0x04, 0x08,
                                           0x04, 0x08, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10);
    const __m256i lutRoll = _mm256_setr_epi8(0, 16, 19, 4, -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0, 0, 16,
                                             19, 4, -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0);
    const __m256i mask2F = _mm256_set1_epi8(0x2F);
    // The shift works on 32-bit lanes, so bits of the neighbouring byte come in. The mask leaves
    // one of them, bit 5, which the byte shuffle ignores when it picks an entry.
    const __m256i hiNibbles = _mm256_and_si256(_mm256_srli_epi32(in, 4), mask2F);
    const __m256i lo = _mm256_shuffle_epi8(lutLo, _mm256_and_si256(in, mask2F));
    const __m256i hi = _mm256_shuffle_epi8(lutHi, hiNibbles);
    // A character is valid when its two table entries share no bit. 'A' (0x41) gives 0x11 and
    // 0x04, which pass; '=' (0x3D) gives 0x1B and 0x02, which share 0x02 and reject the block.
    if (!_mm256_testz_si256(lo, hi))
        return false;
    // The upper nibble selects the offset from character to value, but '+' and '/' share nibble 2,
    // so '/' is moved down to entry 1: 0x2F + 16 = 63, while '+' takes entry 2: 0x2B + 19 = 62.
    const __m256i eq2F = _mm256_cmpeq_epi8(in, mask2F);
    const __m256i roll = _mm256_shuffle_epi8(lutRoll, _mm256_add_epi8(eq2F, hiNibbles));
    const __m256i sextets = _mm256_add_epi8(in, roll);
    // Neighbouring values are joined as first * 64 + second, then those pairs as first * 4096 +
    // second, leaving 24 bits in each 32-bit lane.
    const __m256i pairs = _mm256_maddubs_epi16(sextets, _mm256_set1_epi32(0x01400140));
    const __m256i words = _mm256_madd_epi16(pairs, _mm256_set1_epi32(0x00011000));
    // Puts each lane's three bytes in output order and closes the gaps within each 128-bit half;
    // the permutation after it closes the gap between the halves.
    const __m256i packed =
        _mm256_shuffle_epi8(words, _mm256_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1, 2,
                                                    1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1));
    const __m256i out = _mm256_permutevar8x32_epi32(packed, _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(dst), _mm256_castsi256_si128(out));
    _mm_storel_epi64(reinterpret_cast<__m128i *>(dst + 16), _mm256_extracti128_si256(out, 1));
    return true;
}

// Tested before each use of the AVX2 function, whose instructions would fault on a processor
// without them.
const bool kBase64HasAvx2 = __builtin_cpu_supports("avx2");
#endif

// Streaming decoder: text may arrive in pieces, with the characters outside the alphabet
// anywhere in between.
struct Decoder
{
    // Nothing here checks for room: whoever sets dst must provide enough for all the text to be
    // fed.
    char *dst;
    quint32 acc = 0;
    // Bits held in acc but not yet written: 0, 2, 4 or 6 between calls. 0 marks a group boundary,
    // the only place where the faster paths may run, since they bypass acc.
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

    // A whole line as the server breaks them, 76 alphabet characters; false, with nothing
    // written, when it holds any other character.
    bool line76(const char *src)
    {
        // Decoded aside first, so that a bad character near the end leaves dst untouched. When
        // decoding in place, dst may overlap the very text that must then be read again.
        char line[57];
        char *out = line;
        int at = 0;
#if defined(__x86_64__)
        if (kBase64HasAvx2) {
            if (!base64DecodeBlockAvx2(src, out) || !base64DecodeBlockAvx2(src + 32, out + 24))
                return false;
            // The two blocks turn 64 characters into 48 bytes; the loop below adds 9 from the last
            // 12, which makes 57.
            at = 64;
            out += 48;
        }
#endif
        for (; at < 76; at += 4) {
            const int a = digit(src[at]), b = digit(src[at + 1]), c = digit(src[at + 2]), d = digit(src[at + 3]);
            // The OR is negative as soon as one of the four is -1, so a single test covers the
            // group.
            if ((a | b | c | d) < 0)
                return false;
            const quint32 v = quint32(a) << 18 | quint32(b) << 12 | quint32(c) << 6 | quint32(d);
            out[0] = char(v >> 16);
            out[1] = char(v >> 8);
            out[2] = char(v);
            out += 3;
        }
        std::memcpy(dst, line, sizeof line);
        dst += sizeof line;
        return true;
    }

    // In "QUJD\nRA==" the first group gives "ABC", the line break is skipped alone, and "RA" gives
    // 'D' with 4 bits over. Those bits are never written, and "=" is skipped like any other
    // foreign character.
    template <typename Char>
    void feed(const Char *src, const Char *end)
    {
        while (src < end) {
#if defined(__x86_64__)
            // Only byte text can be loaded as it stands; UTF-16 text starts with the groups of
            // four. A rejected block writes nothing, so they carry on from the same place.
            if constexpr (sizeof(Char) == 1) {
                if (kBase64HasAvx2)
                    while (bits == 0 && end - src >= 32 &&
                           base64DecodeBlockAvx2(reinterpret_cast<const char *>(src), dst)) {
                        src += 32;
                        dst += 24;
                    }
            }
#endif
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
    // Room for every whole group plus 3 bytes for a partial one: 7 characters reserve 6 bytes and
    // yield at most 5. The array is then cut to what was written.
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
    // Each written character yields at most 6 bits, and escapes yield fewer, so the output cannot
    // pass the reading position even when out is the text's own buffer.
    Decoder d{out};
    const char *p = written.data();
    const char *end = p + written.size();
    while (p < end) {
        // Lines as the server breaks them: 76 characters and CR LF written as escapes.
        while (d.bits == 0 && end - p >= 80 && std::memcmp(p + 76, "\\r\\n", 4) == 0 && d.line76(p))
            p += 80;
        const char *slash = static_cast<const char *>(memchr(p, '\\', size_t(end - p)));
        const char *stop = slash ? slash : end;
        // Pending bits stay in `d` across the escape, so a group may be split by one. With no
        // backslash left, this call takes the rest.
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
