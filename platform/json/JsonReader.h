#pragma once

#include "platform/json/JsonValue.h"

#include <QByteArrayView>

#include <optional>

// Order-keeping JSON reader over UTF-8 text: object members stay in the sender's order
// and numbers keep their decimal text. Anything but one complete JSON text (surrounding
// white space aside) is an error, and so is text that is no Unicode string: bytes that
// are not UTF-8, \\u0000, a surrogate escape without its other half, or a member name
// given twice in one object.
class JsonReader
{
public:
    static std::optional<JsonValue> parse(QStringView text, QString *error = nullptr);
    // With a threshold, a string whose written form is at least that many bytes is not
    // decoded but kept as a span of the text (JsonValue::isRawString), so a large Base64
    // member can be decoded straight from the reply body.
    static std::optional<JsonValue> parseUtf8(QByteArrayView text, QString *error = nullptr,
                                              qsizetype rawThreshold = -1);

    // The error was text that is no Unicode string (not a mistake of the JSON syntax).
    static bool isTextError(const QString &error);

    // The characters of a string's written form (without its quotes), escapes resolved.
    static QString unescape(QByteArrayView written);

private:
    JsonReader(QByteArrayView text, qsizetype rawThreshold) : m_s(text), m_rawThreshold(rawThreshold) {}
    bool value(JsonValue &out, int depth);
    bool string(QString &out);
    bool scanString(qsizetype *start, qsizetype *end);
    bool number(JsonValue &out);
    int escapedUnit(qsizetype at) const;
    qsizetype utf8SequenceLength(qsizetype at) const;
    bool literal(const char *word);
    void skipSpace();
    bool fail(const char *why);
    bool failText(const char *why);

    QByteArrayView m_s;
    qsizetype m_pos = 0;
    qsizetype m_rawThreshold = -1;
    QString m_error;
    bool m_badText = false;
};
