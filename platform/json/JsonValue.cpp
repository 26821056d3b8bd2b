/*
 * Holds every kind of JSON value in one class, with m_type telling which fields count. A string is
 * kept as decoded text, as ASCII bytes that text() converts on first request, or as an offset and
 * length into the parsed text. Object members live in a vector that gives their order; insert()
 * builds a key index beside it once the object is large, and find() uses that index from then on.
 */
#include "platform/json/JsonValue.h"

namespace {
// Below this many members a scan is as quick as a look-up.
constexpr size_t kJsonValueIndexFrom = 16;
} // namespace

JsonValue::JsonValue() = default;

JsonValue::JsonValue(const QString &text) : m_type(Type::String), m_text(text) {}

JsonValue::JsonValue(const char *utf8) : m_type(Type::String), m_text(QString::fromUtf8(utf8)) {}

JsonValue JsonValue::boolean(bool b)
{
    JsonValue v;
    v.m_type = Type::Bool;
    v.m_bool = b;
    return v;
}

JsonValue JsonValue::number(qint64 n)
{
    JsonValue v;
    v.m_type = Type::Number;
    v.m_text = QString::number(n);
    return v;
}

JsonValue JsonValue::numberText(const QString &text)
{
    JsonValue v;
    v.m_type = Type::Number;
    v.m_text = text;
    return v;
}

JsonValue JsonValue::asciiString(QByteArray bytes)
{
    JsonValue v;
    v.m_type = Type::String;
    v.m_ascii = std::move(bytes);
    return v;
}

JsonValue JsonValue::writtenAscii(QByteArray written)
{
    JsonValue v = asciiString(std::move(written));
    v.m_asciiWritten = true;
    return v;
}

// Fills the mutable text cache from a const call, so reading one value from several threads needs
// outside locking. The bytes are kept beside the text.
void JsonValue::resolveAscii() const
{
    m_text = QString::fromLatin1(m_ascii);
    if (m_asciiWritten)
        m_text.replace(QLatin1String("\\/"), QLatin1String("/"));
}

JsonValue JsonValue::rawString(qsizetype offset, qsizetype length)
{
    JsonValue v;
    v.m_type = Type::String;
    v.m_rawOffset = offset;
    v.m_rawLength = length;
    return v;
}

JsonValue JsonValue::array()
{
    JsonValue v;
    v.m_type = Type::Array;
    return v;
}

JsonValue JsonValue::object()
{
    JsonValue v;
    v.m_type = Type::Object;
    return v;
}

int JsonValue::size() const
{
    if (m_type == Type::Array)
        return int(m_items.size());
    if (m_type == Type::Object)
        return int(m_members.size());
    return 0;
}

// A wrong type or index gives a shared null value, so callers can read on without a range check.
const JsonValue &JsonValue::at(int i) const
{
    static const JsonValue null;
    if (m_type != Type::Array || i < 0 || i >= int(m_items.size()))
        return null;
    return m_items[size_t(i)];
}

JsonValue &JsonValue::append(const JsonValue &v)
{
    m_items.push_back(v);
    return *this;
}

JsonValue &JsonValue::insert(const QString &key, const JsonValue &v)
{
    if (!m_index.isEmpty()) {
        const auto it = m_index.constFind(key);
        if (it != m_index.cend()) {
            m_members[size_t(*it)].value = v;
            return *this;
        }
        // The position is taken before the push, so it is the new member's own: with 16 members
        // present, 16.
        m_index.insert(key, qsizetype(m_members.size()));
        m_members.push_back({key, v});
        return *this;
    }
    for (Member &m : m_members) {
        if (m.key == key) {
            m.value = v;
            return *this;
        }
    }
    m_members.push_back({key, v});
    // The sixteenth member triggers the index, which then covers positions 0 to 15. Positions stay
    // valid because members are neither removed nor reordered.
    if (m_members.size() >= kJsonValueIndexFrom) {
        m_index.reserve(qsizetype(m_members.size()) * 2);
        for (size_t i = 0; i < m_members.size(); ++i)
            m_index.insert(m_members[i].key, qsizetype(i));
    }
    return *this;
}

// The pointer leads into the member vector, so a later insert() may invalidate it.
const JsonValue *JsonValue::find(const QString &key) const
{
    if (!m_index.isEmpty()) {
        const auto it = m_index.constFind(key);
        return it == m_index.cend() ? nullptr : &m_members[size_t(*it)].value;
    }
    for (const Member &m : m_members)
        if (m.key == key)
            return &m.value;
    return nullptr;
}

QByteArray JsonValue::takeLargestWrittenAscii(qsizetype *position)
{
    *position = -1;
    for (size_t i = 0; i < m_members.size(); ++i) {
        const JsonValue &v = m_members[i].value;
        // Only a strictly larger size wins, so the first of equals is taken: sizes 10, 40, 40 give
        // position 1.
        if (v.m_asciiWritten && !v.m_ascii.isEmpty() &&
            (*position < 0 || v.m_ascii.size() > m_members[size_t(*position)].value.m_ascii.size()))
            *position = qsizetype(i);
    }
    if (*position < 0)
        return {};
    JsonValue &taken = m_members[size_t(*position)].value;
    QByteArray bytes = std::move(taken.m_ascii);
    // The member stays in place as a string, which keeps the index right; it no longer counts as
    // written ASCII, so another call finds the next largest.
    taken = JsonValue(QString());
    return bytes;
}

const std::vector<JsonValue::Member> &JsonValue::members() const
{
    return m_members;
}

// ASCII strings compare by their resolved text, raw strings by position and not by characters, and
// numbers by their digits, so 1 and 1.0 differ. Member order counts; the index is left out because
// it follows from the members.
bool JsonValue::operator==(const JsonValue &o) const
{
    return m_type == o.m_type && m_bool == o.m_bool && text() == o.text() && m_rawOffset == o.m_rawOffset &&
           m_rawLength == o.m_rawLength && m_items == o.m_items && m_members == o.m_members;
}
