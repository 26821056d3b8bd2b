#include "platform/json/JsonReader.h"

namespace {
constexpr int kMaxDepth = 256;

int hexValue(char16_t c)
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

std::optional<JsonValue> JsonReader::parse(QStringView text, QString *error)
{
    JsonReader r(text);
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

bool JsonReader::fail(const char *why)
{
    if (m_error.isEmpty())
        m_error = QStringLiteral("JSON: %1 at %2").arg(QString::fromLatin1(why)).arg(m_pos);
    return false;
}

void JsonReader::skipSpace()
{
    while (m_pos < m_s.size()) {
        const char16_t c = m_s[m_pos].unicode();
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
            break;
        ++m_pos;
    }
}

bool JsonReader::literal(const char *word)
{
    for (const char *p = word; *p; ++p, ++m_pos)
        if (m_pos >= m_s.size() || m_s[m_pos].unicode() != char16_t(*p))
            return fail("bad literal");
    return true;
}

bool JsonReader::value(JsonValue &out, int depth)
{
    if (depth > kMaxDepth)
        return fail("nesting too deep");
    if (m_pos >= m_s.size())
        return fail("unexpected end");
    const char16_t c = m_s[m_pos].unicode();
    switch (c) {
    case '{': {
        ++m_pos;
        out = JsonValue::object();
        skipSpace();
        if (m_pos < m_s.size() && m_s[m_pos] == u'}') {
            ++m_pos;
            return true;
        }
        for (;;) {
            skipSpace();
            QString key;
            if (m_pos >= m_s.size() || m_s[m_pos] != u'"' || !string(key))
                return fail("expected a member name");
            skipSpace();
            if (m_pos >= m_s.size() || m_s[m_pos] != u':')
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
            if (m_s[m_pos] == u',') {
                ++m_pos;
                continue;
            }
            if (m_s[m_pos] == u'}') {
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
        if (m_pos < m_s.size() && m_s[m_pos] == u']') {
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
            if (m_s[m_pos] == u',') {
                ++m_pos;
                continue;
            }
            if (m_s[m_pos] == u']') {
                ++m_pos;
                return true;
            }
            return fail("expected ',' or ']'");
        }
    }
    case '"': {
        QString s;
        if (!string(s))
            return false;
        out = JsonValue(s);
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

bool JsonReader::string(QString &out)
{
    ++m_pos; // opening quote
    out.clear();
    qsizetype runStart = m_pos;
    while (m_pos < m_s.size()) {
        const char16_t c = m_s[m_pos].unicode();
        if (c == '"') {
            out.append(m_s.mid(runStart, m_pos - runStart));
            ++m_pos;
            return true;
        }
        if (c < 0x20)
            return fail("control character in string");
        if (c != '\\') {
            ++m_pos;
            continue;
        }
        out.append(m_s.mid(runStart, m_pos - runStart));
        if (++m_pos >= m_s.size())
            return fail("unexpected end in escape");
        const char16_t e = m_s[m_pos++].unicode();
        switch (e) {
        case '"': out.append(u'"'); break;
        case '\\': out.append(u'\\'); break;
        case '/': out.append(u'/'); break;
        case 'b': out.append(u'\b'); break;
        case 'f': out.append(u'\f'); break;
        case 'n': out.append(u'\n'); break;
        case 'r': out.append(u'\r'); break;
        case 't': out.append(u'\t'); break;
        case 'u': {
            if (m_pos + 4 > m_s.size())
                return fail("short \\u escape");
            int code = 0;
            for (int i = 0; i < 4; ++i) {
                const int h = hexValue(m_s[m_pos + i].unicode());
                if (h < 0)
                    return fail("bad \\u escape");
                code = code * 16 + h;
            }
            m_pos += 4;
            out.append(QChar(char16_t(code)));
            break;
        }
        default:
            return fail("unknown escape");
        }
        runStart = m_pos;
    }
    return fail("unterminated string");
}

bool JsonReader::number(JsonValue &out)
{
    const qsizetype start = m_pos;
    auto digit = [&] { return m_pos < m_s.size() && m_s[m_pos] >= u'0' && m_s[m_pos] <= u'9'; };
    if (m_s[m_pos] == u'-')
        ++m_pos;
    if (!digit())
        return fail("bad number");
    if (m_s[m_pos] == u'0')
        ++m_pos;
    else
        while (digit())
            ++m_pos;
    if (m_pos < m_s.size() && m_s[m_pos] == u'.') {
        ++m_pos;
        if (!digit())
            return fail("bad number fraction");
        while (digit())
            ++m_pos;
    }
    if (m_pos < m_s.size() && (m_s[m_pos] == u'e' || m_s[m_pos] == u'E')) {
        ++m_pos;
        if (m_pos < m_s.size() && (m_s[m_pos] == u'+' || m_s[m_pos] == u'-'))
            ++m_pos;
        if (!digit())
            return fail("bad number exponent");
        while (digit())
            ++m_pos;
    }
    out = JsonValue::numberText(m_s.mid(start, m_pos - start).toString());
    return true;
}
