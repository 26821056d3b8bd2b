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
    // `before`, the object, `after`, as write() gives them. The written bytes of the object's
    // largest writtenAscii() member (a payload's Base64, tens of megabytes) become the text's
    // own storage, moved up to make room for what stands before them: a new block of that
    // size costs more in fresh pages than the move. That member is left empty.
    static QByteArray writeAroundLargest(JsonValue &object, QByteArrayView before, QByteArrayView after);

private:
    static void writeValue(QByteArray &out, const JsonValue &value);
    // An object's members; the one at `holeAt` is written as "" and its text's place is
    // given in `hole`.
    static void writeObject(QByteArray &out, const JsonValue &value, qsizetype holeAt = -1,
                            qsizetype *hole = nullptr);
};
