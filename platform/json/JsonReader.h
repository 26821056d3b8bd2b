#pragma once

#include "platform/json/JsonValue.h"

#include <optional>

// Order-keeping JSON reader: object members stay in the sender's order and numbers keep
// their decimal text. Anything but one complete JSON text (surrounding white space aside)
// is an error.
class JsonReader
{
public:
    static std::optional<JsonValue> parse(QStringView text, QString *error = nullptr);

private:
    explicit JsonReader(QStringView text) : m_s(text) {}
    bool value(JsonValue &out, int depth);
    bool string(QString &out);
    bool number(JsonValue &out);
    bool literal(const char *word);
    void skipSpace();
    bool fail(const char *why);

    QStringView m_s;
    qsizetype m_pos = 0;
    QString m_error;
};
