#include "platform/json/JsonReader.h"

namespace {
constexpr int kMaxDepth = 256;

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
        out.append(QString::fromUtf8(w.sliced(runStart, i - runStart)));
        const char e = w[i + 1];
        i += 2;
        switch (e) {
        case 'b': out.append(u'\b'); break;
        case 'f': out.append(u'\f'); break;
        case 'n': out.append(u'\n'); break;
        case 'r': out.append(u'\r'); break;
        case 't': out.append(u'\t'); break;
        case 'u': {
            int code = 0;
            for (int k = 0; k < 4; ++k)
                code = code * 16 + hexValue(w[i + k]);
            i += 4;
            out.append(QChar(char16_t(code)));
            break;
        }
        default: out.append(QLatin1Char(e)); break; // " \ /
        }
        runStart = i;
    }
    out.append(QString::fromUtf8(w.sliced(runStart, w.size() - runStart)));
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
            *error = r.m_error;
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
        const unsigned char c = static_cast<unsigned char>(p[m_pos]);
        if (c == '"') {
            *end = m_pos++;
            return true;
        }
        if (c < 0x20)
            return fail("control character in string");
        if (c != '\\') {
            ++m_pos;
            continue;
        }
        if (m_pos + 1 >= n)
            return fail("unexpected end in escape");
        switch (p[m_pos + 1]) {
        case '"': case '\\': case '/': case 'b': case 'f': case 'n': case 'r': case 't':
            m_pos += 2;
            break;
        case 'u':
            if (m_pos + 6 > n)
                return fail("short \\u escape");
            for (int k = 2; k < 6; ++k)
                if (hexValue(p[m_pos + k]) < 0)
                    return fail("bad \\u escape");
            m_pos += 6;
            break;
        default:
            return fail("unknown escape");
        }
    }
    return fail("unterminated string");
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
