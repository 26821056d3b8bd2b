#pragma once

#include <QHash>
#include <QString>
#include <vector>

// An ordered JSON value. Objects keep their members in insertion order and numbers keep
// the decimal text they were read or written with, so nothing is lost between the wire
// and the caller. A large object keeps an index of its keys, so that finding or
// replacing a member costs the same however many it has.
class JsonValue
{
public:
    enum class Type { Null, Bool, Number, String, Array, Object };
    struct Member;

    // Defined where Member is complete.
    JsonValue();
    JsonValue(const QString &text);
    JsonValue(const char *utf8);

    static JsonValue boolean(bool b);
    static JsonValue number(qint64 n);
    // The text must be a valid JSON number; it is kept as given.
    static JsonValue numberText(const QString &text);
    // A string left in its written form at [offset, offset + length) of the parsed text.
    static JsonValue rawString(qsizetype offset, qsizetype length);
    // A string of ASCII bytes, kept as bytes (a payload's Base64, tens of megabytes): the
    // writer copies them whole, and text() makes the characters only when asked.
    static JsonValue asciiString(QByteArray bytes);
    // A string of ASCII in its written form, whose only escape is "\/" for the solidus
    // (Base64 as Base64JsonText writes it): the writer puts it between its quotes as it
    // stands, and text() resolves the escapes only when asked.
    static JsonValue writtenAscii(QByteArray written);
    static JsonValue array();
    static JsonValue object();

    Type type() const { return m_type; }
    bool isNull() const { return m_type == Type::Null; }
    bool isBool() const { return m_type == Type::Bool; }
    bool isNumber() const { return m_type == Type::Number; }
    bool isString() const { return m_type == Type::String; }
    bool isArray() const { return m_type == Type::Array; }
    bool isObject() const { return m_type == Type::Object; }

    bool toBool() const { return m_bool; }
    bool isRawString() const { return m_rawOffset >= 0; }
    qsizetype rawOffset() const { return m_rawOffset; }
    qsizetype rawLength() const { return m_rawLength; }
    // A string's characters or a number's decimal text; empty for other types and for
    // a raw string, whose characters the holder of the parsed text resolves.
    const QString &text() const
    {
        if (!m_ascii.isEmpty() && m_text.isEmpty())
            resolveAscii();
        return m_text;
    }
    // The bytes of an ASCII string; null for any other value.
    const QByteArray *asciiBytes() const { return m_ascii.isEmpty() || m_asciiWritten ? nullptr : &m_ascii; }
    // The written form of a writtenAscii() string; null for any other value.
    const QByteArray *writtenAsciiBytes() const
    {
        return m_ascii.isEmpty() || !m_asciiWritten ? nullptr : &m_ascii;
    }

    // Arrays
    int size() const;
    const JsonValue &at(int i) const;
    JsonValue &append(const JsonValue &v);

    // Objects: insert appends, or replaces the value of a key already present in place.
    JsonValue &insert(const QString &key, const JsonValue &v);
    const JsonValue *find(const QString &key) const;
    const std::vector<Member> &members() const;
    // Takes the written form out of the object's largest writtenAscii() member, which is
    // left an empty string, and gives that member's position; null and -1 when there is none.
    QByteArray takeLargestWrittenAscii(qsizetype *position);

    bool operator==(const JsonValue &o) const;

private:
    void resolveAscii() const;

    Type m_type = Type::Null;
    bool m_bool = false;
    mutable QString m_text;
    QByteArray m_ascii;
    bool m_asciiWritten = false; // m_ascii is the written form
    qsizetype m_rawOffset = -1;
    qsizetype m_rawLength = 0;
    std::vector<JsonValue> m_items;
    std::vector<Member> m_members;
    QHash<QString, qsizetype> m_index; // key -> position in m_members, once the object is large
};

struct JsonValue::Member
{
    QString key;
    JsonValue value;
    bool operator==(const Member &o) const = default;
};
