/*
 * Turns the bytes of a server's answer into a result object and hands out its keys one at a time.
 * fromBody brings the body to UTF-8 in m_text and resultObject parses that text, so the raw
 * strings in m_result are offsets into m_text and the two must stay together. Every read goes
 * through take, which refuses once m_stopped is set, so a caller can chain reads and look at
 * stopped() at the end. readBase64View may overwrite part of m_text; m_inPlaceAt then tells the
 * other readers to use the decoded bytes.
 */
#include "core/protocol/ServerReply.h"

#include "platform/json/JsonReader.h"
#include "platform/net/Base64.h"

#include <QStringDecoder>

#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {
// Strings this long (Base64 payloads and files) are decoded only when read.
constexpr qsizetype kRawStringBytes = 4096;

// Looks for a byte with its high bit set, in blocks of 64, then 32, then singly: with SSE2 a
// 100-byte body is covered as 64 + 32 + 4. An empty body counts as ASCII.
bool isAscii(const QByteArray &body)
{
    const char *p = body.constData();
    const qsizetype n = body.size();
    qsizetype i = 0;
#if defined(__SSE2__)
    for (; i + 64 <= n; i += 64) {
        const auto at = [&](int k) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i + k)); };
        // ORing the four registers keeps a high bit set in any of them, so one movemask tests all
        // 64 bytes.
        const __m128i any = _mm_or_si128(_mm_or_si128(at(0), at(16)), _mm_or_si128(at(32), at(48)));
        if (_mm_movemask_epi8(any))
            return false;
    }
#endif
    for (; i + 32 <= n; i += 32) {
        quint64 w[4];
        // memcpy lets the words be read from an address that is not aligned for quint64.
        std::memcpy(w, p + i, sizeof w);
        if ((w[0] | w[1] | w[2] | w[3]) & 0x8080808080808080ULL)
            return false;
    }
    for (; i < n; ++i)
        if (static_cast<unsigned char>(p[i]) >= 0x80)
            return false;
    return true;
}
} // namespace

ServerReply ServerReply::failed(const QString &error)
{
    ServerReply r;
    r.m_error = error;
    r.m_stopped = true;
    return r;
}

QString ServerReply::decodeText(const QByteArray &body)
{
    if (body.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(body.constData() + 3, body.size() - 3);
    if (body.startsWith("\xFF\xFE")) {
        QStringDecoder d(QStringConverter::Utf16LE);
        return d(QByteArrayView(body).sliced(2));
    }
    if (body.startsWith("\xFE\xFF")) {
        QStringDecoder d(QStringConverter::Utf16BE);
        return d(QByteArrayView(body).sliced(2));
    }
    // The server writes pure ASCII, which reads the same in every code page; anything
    // else is read in the Chinese ANSI code page.
    if (isAscii(body))
        return QString::fromLatin1(body);
    // The codec can be absent from the Qt in use; Latin-1 then maps each byte to one character, so
    // decoding still gives a text.
    QStringDecoder gbk("GBK");
    if (gbk.isValid())
        return gbk(body);
    return QString::fromLatin1(body);
}

// For {"a":[{"msg":"ok"}]} this gives {"msg":"ok"}: the first member's name is not checked, and
// further members and elements are ignored.
std::optional<JsonValue> ServerReply::resultObject(QByteArrayView utf8, QString *error)
{
    QString why;
    std::optional<JsonValue> doc = JsonReader::parseUtf8(utf8, &why, kRawStringBytes);
    auto fail = [&](const QString &e) -> std::optional<JsonValue> {
        if (error)
            *error = e;
        return std::nullopt;
    };
    if (!doc)
        return fail(why);
    if (!doc->isObject() || doc->members().empty())
        return fail(QStringLiteral("reply is no object with members"));
    const JsonValue &first = doc->members().front().value;
    if (!first.isArray() || first.size() == 0)
        return fail(QStringLiteral("reply's first member is no array with elements"));
    if (!first.at(0).isObject())
        return fail(QStringLiteral("reply's result is no object"));
    // A copy, since doc ends here. Its raw strings remain offsets into utf8, so the caller must
    // keep that text to read them.
    return first.at(0);
}

ServerReply ServerReply::fromBody(const QByteArray &body)
{
    ServerReply r;
    // ASCII is already UTF-8: the body is parsed as it came, without a copy.
    r.m_text = isAscii(body) ? body : decodeText(body).toUtf8();
    QString error;
    // Parsed from m_text and not from body, because the raw offsets must fit the buffer the
    // readers slice later.
    r.m_result = resultObject(r.m_text, &error);
    if (!r.m_result)
        return failed(error);
    return r;
}

// Leading spaces are skipped, but a trailing space, a decimal point or a lone sign gives nullopt:
// "  -12" is -12, while "12 ", "1.5" and "-" are refused.
std::optional<qint64> ServerReply::toWhole(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i] == QLatin1Char(' '))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')))
        negative = text[i++] == QLatin1Char('-');
    if (i >= text.size())
        return std::nullopt;
    qint64 v = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < '0' || c > '9')
            return std::nullopt;
        // Tested before multiplying, as signed overflow is undefined. At v = 922337203685477580 a
        // next digit 7 still fits the maximum, an 8 does not.
        if (v > (std::numeric_limits<qint64>::max() - (c - '0')) / 10)
            return std::nullopt;
        v = v * 10 + (c - '0');
    }
    return negative ? -v : v;
}

// Looks the key up by name; a value that is neither string nor number stops the reply just as a
// missing key does. Without a result it returns nullptr and leaves m_stopped alone, so a
// default-built reply fails its reads while stopped() stays false.
const JsonValue *ServerReply::take(const QString &key)
{
    if (m_stopped || !m_result)
        return nullptr;
    const JsonValue *v = m_result->find(key);
    if (!v || !(v->isString() || v->isNumber())) {
        m_stopped = true;
        return nullptr;
    }
    return v;
}

bool ServerReply::readText(const QString &key, QString &out)
{
    const JsonValue *v = take(key);
    if (!v)
        return false;
    // m_inPlaceAt is -1 until a string is decoded in place, which no real offset equals.
    if (v->isRawString() && v->rawOffset() == m_inPlaceAt)
        out = QString::fromLatin1(Base64::encodeLines(inPlaceBytes().toByteArray())); // its text is gone
    else
        out = v->isRawString()
                  ? JsonReader::unescape(QByteArrayView(m_text).sliced(v->rawOffset(), v->rawLength()))
                  : v->text();
    return true;
}

bool ServerReply::readBase64(const QString &key, QByteArray &out)
{
    const JsonValue *v = take(key);
    if (!v)
        return false;
    // A copy of its own, so out does not depend on the reply's lifetime.
    if (v->isRawString() && v->rawOffset() == m_inPlaceAt)
        out = inPlaceBytes().toByteArray();
    else
        out = v->isRawString()
                  ? Base64::decodeJsonString(QByteArrayView(m_text).sliced(v->rawOffset(), v->rawLength()))
                  : Base64::decode(QStringView(v->text()));
    return true;
}

bool ServerReply::readBase64View(const QString &key, QByteArrayView &out)
{
    const JsonValue *v = take(key);
    if (!v)
        return false;
    // One large key per reply is decoded in place, and only where the reply alone holds
    // its text; any other is decoded apart, as readBase64 does.
    const bool inPlace =
        v->isRawString() && (m_inPlaceAt == v->rawOffset() || (m_inPlaceAt < 0 && m_text.isDetached()));
    if (!inPlace) {
        m_decoded.push_back(
            v->isRawString()
                ? Base64::decodeJsonString(QByteArrayView(m_text).sliced(v->rawOffset(), v->rawLength()))
                : Base64::decode(QStringView(v->text())));
        // The view points to the array's heap buffer, which stays where it is when m_decoded grows
        // and moves its elements.
        out = m_decoded.back();
        return true;
    }
    // A second read of the same key skips this and returns the bytes already decoded; decoding
    // them again would treat payload as Base64.
    if (m_inPlaceAt < 0) {
        // isDetached held above, so data() makes no copy and the text is overwritten in m_text's
        // own buffer. Base64 turns 4 characters into at most 3 bytes, so the output fits where the
        // text stood.
        char *at = m_text.data() + v->rawOffset();
        m_inPlaceSize = Base64::decodeJsonStringTo(QByteArrayView(at, v->rawLength()), at);
        m_inPlaceAt = v->rawOffset();
    }
    out = inPlaceBytes();
    return true;
}

QByteArrayView ServerReply::inPlaceBytes() const
{
    return QByteArrayView(m_text.constData() + m_inPlaceAt, m_inPlaceSize);
}

bool ServerReply::readWhole(const QString &key, qint64 &out)
{
    QString text;
    if (!readText(key, text))
        return false;
    const std::optional<qint64> n = toWhole(text);
    if (!n) {
        m_stopped = true;
        return false;
    }
    out = *n;
    return true;
}

bool ServerReply::readInt(const QString &key, int &out)
{
    qint64 v = 0;
    if (!readWhole(key, v))
        return false;
    // 2147483648 fits qint64 but not int: it stops the reply instead of being cut down, and out
    // keeps its value.
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) {
        m_stopped = true;
        return false;
    }
    out = int(v);
    return true;
}
