#pragma once

#include "platform/json/JsonValue.h"

#include <QByteArray>

// Compact JSON whose text is pure ASCII: every UTF-16 unit below U+0020 (bar the short
// escapes) or from U+0080 up is written as \u with four upper-case hex digits, and the
// solidus is escaped. This is the exact form the server expects of request bodies.
class JsonWriter
{
public:
    static QByteArray write(const JsonValue &value);
    static void writeString(QByteArray &out, QStringView s);
    // The same for a string of bytes, each taken as its Latin-1 character.
    static void writeAscii(QByteArray &out, const QByteArray &bytes);

private:
    static void writeValue(QByteArray &out, const JsonValue &value);
};
