#include "platform/json/JsonReader.h"

#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {
constexpr int kMaxDepth = 256;
constexpr quint64 kJsonReaderOnes = 0x0101010101010101ULL;
constexpr quint64 kJsonReaderHighs = 0x8080808080808080ULL;

inline bool jsonReaderHasZeroByte(quint64 w)
{
    return ((w - kJsonReaderOnes) & ~w & kJsonReaderHighs) != 0;
}

// Eight bytes of a string that need a closer look: a quote, a backslash, a control
// character or a byte from 0x80 up.
inline bool jsonReaderSpecialBytes(quint64 w)
{
    if (w & kJsonReaderHighs)
        return true;
    return ((w - 0x20 * kJsonReaderOnes) & ~w & kJsonReaderHighs) != 0 ||
           jsonReaderHasZeroByte(w ^ ('"' * kJsonReaderOnes)) ||
           jsonReaderHasZeroByte(w ^ ('\\' * kJsonReaderOnes));
}
#if defined(__SSE2__)
// The same for sixteen bytes: a bit set for each byte that needs a closer look.
inline int jsonReaderSpecialBytes16(const char *p)
{
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    // A signed compare: bytes from 0x80 up are below 0x20 too.
    const __m128i low = _mm_cmplt_epi8(v, _mm_set1_epi8(0x20));
    const __m128i quote = _mm_cmpeq_epi8(v, _mm_set1_epi8('"'));
    const __m128i backslash = _mm_cmpeq_epi8(v, _mm_set1_epi8('\\'));
    return _mm_movemask_epi8(_mm_or_si128(low, _mm_or_si128(quote, backslash)));
}
// The sixteen bytes hold no other special byte than backslashes, each the start of a
// one-letter escape that a quote, a backslash or a \u does not follow ("\/" and "\r\n" in
// a Base64 payload): the block is passed whole. Reads one byte past the block.
inline bool jsonReaderSimpleEscapes16(const char *p, int special)
{
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    const int backslashes = _mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('\\')));
    // Every special byte a backslash, none of them last or next to another.
    if (special != backslashes || (backslashes & 0x8000) || (backslashes & (backslashes >> 1)))
        return false;
    const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 1));
    __m128i simple = _mm_cmpeq_epi8(next, _mm_set1_epi8('/'));
    for (const char c : {'b', 'f', 'n', 'r', 't'})
        simple = _mm_or_si128(simple, _mm_cmpeq_epi8(next, _mm_set1_epi8(c)));
    return (backslashes & ~_mm_movemask_epi8(simple)) == 0;
}
#endif
constexpr char kTextErrorMark[] = "Bad text: ";

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// QString::fromUtf8 drops a byte-order mark at the start of what it converts; within a
// string it is a character (U+FEFF) like any other.
void appendUtf8(QString &out, QByteArrayView run)
{
    while (run.startsWith("\xEF\xBB\xBF")) {
        out.append(QChar(0xFEFF));
        run = run.sliced(3);
    }
    out.append(QString::fromUtf8(run));
}

// Resolves the escapes of a string's written form; the form was checked when scanned.
void appendUnescaped(QString &out, QByteArrayView w)
{
    qsizetype runStart = 0;
    qsizetype i = 0;
    while (i < w.size()) {
        if (w[i] != '\\') {
            ++i;
            continue;
        }
        appendUtf8(out, w.sliced(runStart, i - runStart));
        const char e = w[i + 1];
        i += 2;
        switch (e) {
        case 'b':
            out.append(u'\b');
            break;
        case 'f':
            out.append(u'\f');
            break;
        case 'n':
            out.append(u'\n');
            break;
        case 'r':
            out.append(u'\r');
            break;
        case 't':
            out.append(u'\t');
            break;
        case 'u': {
            int code = 0;
            for (int k = 0; k < 4; ++k)
                code = code * 16 + hexValue(w[i + k]);
            i += 4;
            out.append(QChar(char16_t(code)));
            break;
        }
        default:
            out.append(QLatin1Char(e));
            break; // " \ /
        }
        runStart = i;
    }
    appendUtf8(out, w.sliced(runStart, w.size() - runStart));
}
} // namespace

std::optional<JsonValue> JsonReader::parse(QStringView text, QString *error)
{
    return parseUtf8(text.toUtf8(), error);
}

std::optional<JsonValue> JsonReader::parseUtf8(QByteArrayView text, QString *error, qsizetype rawThreshold)
{
    JsonReader r(text, rawThreshold);
    JsonValue v;
    r.skipSpace();
    bool ok = r.value(v, 0);
    if (ok) {
        r.skipSpace();
        if (r.m_pos != r.m_s.size())
            ok = r.fail("unexpected text after the value");
    }
    if (!ok) {
        if (error)
            *error = r.m_badText ? QLatin1String(kTextErrorMark) + r.m_error : r.m_error;
        return std::nullopt;
    }
    return v;
}

QString JsonReader::unescape(QByteArrayView written)
{
    QString out;
    appendUnescaped(out, written);
    return out;
}

bool JsonReader::failText(const char *why)
{
    fail(why);
    m_badText = true;
    return false;
}

bool JsonReader::isTextError(const QString &error)
{
    return error.startsWith(QLatin1String(kTextErrorMark));
}

bool JsonReader::fail(const char *why)
{
    if (m_error.isEmpty())
        m_error = QStringLiteral("JSON: %1 at %2").arg(QString::fromLatin1(why)).arg(m_pos);
    return false;
}

void JsonReader::skipSpace()
{
    while (m_pos < m_s.size()) {
        const char c = m_s[m_pos];
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
            break;
        ++m_pos;
    }
}

bool JsonReader::literal(const char *word)
{
    for (const char *p = word; *p; ++p, ++m_pos)
        if (m_pos >= m_s.size() || m_s[m_pos] != *p)
            return fail("bad literal");
    return true;
}

bool JsonReader::value(JsonValue &out, int depth)
{
    if (depth > kMaxDepth)
        return fail("nesting too deep");
    if (m_pos >= m_s.size())
        return fail("unexpected end");
    const char c = m_s[m_pos];
    switch (c) {
    case '{': {
        ++m_pos;
        out = JsonValue::object();
        skipSpace();
        if (m_pos < m_s.size() && m_s[m_pos] == '}') {
            ++m_pos;
            return true;
        }
        for (;;) {
            skipSpace();
            QString key;
            if (m_pos >= m_s.size() || m_s[m_pos] != '"' || !string(key))
                return fail("expected a member name");
            // Two values under one name would mean one thing to one reader and another to the next.
            if (out.find(key))
                return fail("duplicate member name");
            skipSpace();
            if (m_pos >= m_s.size() || m_s[m_pos] != ':')
                return fail("expected ':'");
            ++m_pos;
            skipSpace();
            JsonValue member;
            if (!value(member, depth + 1))
                return false;
            out.insert(key, member);
            skipSpace();
            if (m_pos >= m_s.size())
                return fail("unexpected end in object");
            if (m_s[m_pos] == ',') {
                ++m_pos;
                continue;
            }
            if (m_s[m_pos] == '}') {
                ++m_pos;
                return true;
            }
            return fail("expected ',' or '}'");
        }
    }
    case '[': {
        ++m_pos;
        out = JsonValue::array();
        skipSpace();
        if (m_pos < m_s.size() && m_s[m_pos] == ']') {
            ++m_pos;
            return true;
        }
        for (;;) {
            skipSpace();
            JsonValue item;
            if (!value(item, depth + 1))
                return false;
            out.append(item);
            skipSpace();
            if (m_pos >= m_s.size())
                return fail("unexpected end in array");
            if (m_s[m_pos] == ',') {
                ++m_pos;
                continue;
            }
            if (m_s[m_pos] == ']') {
                ++m_pos;
                return true;
            }
            return fail("expected ',' or ']'");
        }
    }
    case '"': {
        qsizetype start = 0;
        qsizetype end = 0;
        if (!scanString(&start, &end))
            return false;
        if (m_rawThreshold >= 0 && end - start >= m_rawThreshold)
            out = JsonValue::rawString(start, end - start);
        else
            out = JsonValue(unescape(m_s.sliced(start, end - start)));
        return true;
    }
    case 't':
        out = JsonValue::boolean(true);
        return literal("true");
    case 'f':
        out = JsonValue::boolean(false);
        return literal("false");
    case 'n':
        out = JsonValue();
        return literal("null");
    default:
        if (c == '-' || (c >= '0' && c <= '9'))
            return number(out);
        return fail("unexpected character");
    }
}

// Checks a string's written form and finds its end; m_pos stands on the opening quote.
bool JsonReader::scanString(qsizetype *start, qsizetype *end)
{
    *start = ++m_pos;
    const char *p = m_s.data();
    const qsizetype n = m_s.size();
    while (m_pos < n) {
        // Long plain runs (a Base64 payload) sixteen or eight bytes at a time.
#if defined(__SSE2__)
        while (m_pos + 17 <= n) {
            const int special = jsonReaderSpecialBytes16(p + m_pos);
            if (special && !jsonReaderSimpleEscapes16(p + m_pos, special)) {
                m_pos += std::countr_zero(unsigned(special));
                break;
            }
            m_pos += 16;
        }
#endif
        while (m_pos + 8 <= n) {
            quint64 w;
            std::memcpy(&w, p + m_pos, 8);
            if (jsonReaderSpecialBytes(w))
                break;
            m_pos += 8;
        }
        if (m_pos >= n)
            break;
        const unsigned char c = static_cast<unsigned char>(p[m_pos]);
        if (c == '"') {
            *end = m_pos++;
            return true;
        }
        if (c < 0x20)
            return fail("control character in string");
        if (c >= 0x80) {
            const qsizetype length = utf8SequenceLength(m_pos);
            if (length == 0)
                return failText("bad UTF-8 in string");
            m_pos += length;
            continue;
        }
        if (c != '\\') {
            ++m_pos;
            continue;
        }
        if (m_pos + 1 >= n)
            return fail("unexpected end in escape");
        switch (p[m_pos + 1]) {
        case '"':
        case '\\':
        case '/':
        case 'b':
        case 'f':
        case 'n':
        case 'r':
        case 't':
            m_pos += 2;
            break;
        case 'u': {
            const int code = escapedUnit(m_pos);
            if (code < 0)
                return fail("bad \\u escape");
            // Text that no Unicode string holds: the NUL that ends a C string, and a half
            // of a surrogate pair, which a later conversion would join with whatever follows.
            if (code == 0)
                return failText("\\u0000 in string");
            if (code >= 0xDC00 && code <= 0xDFFF)
                return failText("lone low surrogate");
            if (code >= 0xD800 && code <= 0xDBFF) {
                const int low = m_pos + 7 < n && p[m_pos + 6] == '\\' && p[m_pos + 7] == 'u'
                                    ? escapedUnit(m_pos + 6)
                                    : -1;
                if (low < 0xDC00 || low > 0xDFFF)
                    return failText("lone high surrogate");
                m_pos += 6;
            }
            m_pos += 6;
            break;
        }
        default:
            return fail("unknown escape");
        }
    }
    return fail("unterminated string");
}

// The code unit of the \\uXXXX escape at `at`, -1 when its digits are not hexadecimal.
int JsonReader::escapedUnit(qsizetype at) const
{
    if (at + 6 > m_s.size())
        return -1;
    int code = 0;
    for (int k = 2; k < 6; ++k) {
        const int digit = hexValue(m_s[at + k]);
        if (digit < 0)
            return -1;
        code = code * 16 + digit;
    }
    return code;
}

// The length of the well-formed UTF-8 sequence at `at` (shortest form, no surrogates,
// at most U+10FFFF), 0 when it is not one.
qsizetype JsonReader::utf8SequenceLength(qsizetype at) const
{
    const auto byte = [&](qsizetype i) { return at + i < m_s.size() ? uchar(m_s[at + i]) : uchar(0); };
    const auto tail = [&](qsizetype i) { return (byte(i) & 0xC0) == 0x80; };
    const uchar b0 = byte(0);
    if (b0 >= 0xC2 && b0 <= 0xDF)
        return tail(1) ? 2 : 0;
    if (b0 >= 0xE0 && b0 <= 0xEF) {
        const uchar b1 = byte(1);
        if ((b0 == 0xE0 && b1 < 0xA0) || (b0 == 0xED && b1 > 0x9F))
            return 0;
        return tail(1) && tail(2) ? 3 : 0;
    }
    if (b0 >= 0xF0 && b0 <= 0xF4) {
        const uchar b1 = byte(1);
        if ((b0 == 0xF0 && b1 < 0x90) || (b0 == 0xF4 && b1 > 0x8F))
            return 0;
        return tail(1) && tail(2) && tail(3) ? 4 : 0;
    }
    return 0;
}

bool JsonReader::string(QString &out)
{
    qsizetype start = 0;
    qsizetype end = 0;
    if (!scanString(&start, &end))
        return false;
    out = unescape(m_s.sliced(start, end - start));
    return true;
}

bool JsonReader::number(JsonValue &out)
{
    const qsizetype start = m_pos;
    auto digit = [&] { return m_pos < m_s.size() && m_s[m_pos] >= '0' && m_s[m_pos] <= '9'; };
    if (m_s[m_pos] == '-')
        ++m_pos;
    if (!digit())
        return fail("bad number");
    if (m_s[m_pos] == '0')
        ++m_pos;
    else
        while (digit())
            ++m_pos;
    if (m_pos < m_s.size() && m_s[m_pos] == '.') {
        ++m_pos;
        if (!digit())
            return fail("bad number fraction");
        while (digit())
            ++m_pos;
    }
    if (m_pos < m_s.size() && (m_s[m_pos] == 'e' || m_s[m_pos] == 'E')) {
        ++m_pos;
        if (m_pos < m_s.size() && (m_s[m_pos] == '+' || m_s[m_pos] == '-'))
            ++m_pos;
        if (!digit())
            return fail("bad number exponent");
        while (digit())
            ++m_pos;
    }
    out = JsonValue::numberText(QString::fromLatin1(m_s.sliced(start, m_pos - start)));
    return true;
}
