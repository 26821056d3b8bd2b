/*
 * Serialises a JsonValue tree by recursion, appending every piece to one QByteArray passed down by
 * reference. writeValue() chooses the form by type and hands objects to writeObject(), which comes
 * back to it for the members' values. A string takes one of three routes, depending on how the
 * value holds it: UTF-16 text, Latin-1 bytes still to be escaped, or bytes that go out as they
 * are. writeAroundLargest() uses the same functions to write everything but one long string, then
 * builds the text around that string's own buffer.
 */
#include "platform/json/JsonWriter.h"

#include <array>
#include <cstring>

namespace {
const char kHex[] = "0123456789ABCDEF";
}

QByteArray JsonWriter::write(const JsonValue &value)
{
    QByteArray out;
    out.reserve(256);
    writeValue(out, value);
    return out;
}

void JsonWriter::writeString(QByteArray &out, QStringView s)
{
    out.append('"');
    const char16_t *p = s.utf16();
    const qsizetype n = s.size();
    for (qsizetype i = 0; i < n;) {
        // A run of characters that need no escape goes in whole: a payload's Base64 is
        // tens of megabytes of them.
        qsizetype run = i;
        while (run < n && p[run] >= 0x20 && p[run] < 0x80 && p[run] != '"' && p[run] != '/' && p[run] != '\\')
            ++run;
        if (run > i) {
            // The array grows once for the whole run. resize() may move the storage, so the
            // pointer is taken only after it.
            const qsizetype at = out.size();
            out.resize(at + (run - i));
            char *dst = out.data() + at;
            for (qsizetype k = i; k < run; ++k)
                *dst++ = char(p[k]);
            i = run;
            continue;
        }
        const char16_t c = p[i++];
        switch (c) {
        case '\b': out.append("\\b", 2); continue;
        case '\t': out.append("\\t", 2); continue;
        case '\n': out.append("\\n", 2); continue;
        case '\f': out.append("\\f", 2); continue;
        case '\r': out.append("\\r", 2); continue;
        case '"': out.append("\\\"", 2); continue;
        case '/': out.append("\\/", 2); continue;
        case '\\': out.append("\\\\", 2); continue;
        default: break;
        }
        if (c < 0x20 || c >= 0x80) {
            const char esc[6] = {'\\', 'u', kHex[(c >> 12) & 15], kHex[(c >> 8) & 15], kHex[(c >> 4) & 15],
                                 kHex[c & 15]};
            out.append(esc, 6);
        } else {
            out.append(char(c));
        }
    }
    out.append('"');
}

void JsonWriter::writeAscii(QByteArray &out, const QByteArray &bytes)
{
    // Each byte's escape, as writeString() writes its Latin-1 character; length 0: none.
    struct Escapes
    {
        std::array<quint8, 256> length{};
        std::array<quint8, 256> extra{}; // length less the byte itself
        std::array<std::array<char, 6>, 256> text{};
    };
    // Built on the first call from writeString() itself, so the two cannot disagree. The quotes
    // account for two bytes of `one`: a plain character gives size 3 and keeps length 0, while '/'
    // gives 4 and is stored with length 2, extra 1.
    static const Escapes escapes = [] {
        Escapes e;
        for (int c = 0; c < 256; ++c) {
            QByteArray one;
            writeString(one, QString(QChar(char16_t(c))));
            if (one.size() > 3) {
                e.length[c] = quint8(one.size() - 2);
                e.extra[c] = quint8(e.length[c] - 1);
                std::copy(one.cbegin() + 1, one.cend() - 1, e.text[c].begin());
            }
        }
        return e;
    }();
    const uchar *p = reinterpret_cast<const uchar *>(bytes.constData());
    const qsizetype n = bytes.size();
    // The exact size is summed first so that the second pass can write through a bare pointer. For
    // the bytes 'a', '/', 0xE9 the extras are 0 + 1 + 5, so 3 + 6 + 2 quotes = 11 bytes. A sum of
    // 0 means nothing needs an escape and the bytes can be copied whole.
    qsizetype escaped = 0;
    for (qsizetype i = 0; i < n; ++i)
        escaped += escapes.extra[p[i]];
    const qsizetype at = out.size();
    out.resize(at + n + escaped + 2);
    char *d = out.data() + at;
    *d++ = '"';
    if (escaped == 0) {
        std::memcpy(d, p, size_t(n));
        d += n;
    } else {
        for (qsizetype i = 0; i < n; ++i) {
            const quint8 length = escapes.length[p[i]];
            if (length == 0) {
                *d++ = char(p[i]);
            } else {
                std::memcpy(d, escapes.text[p[i]].data(), length);
                d += length;
            }
        }
    }
    *d = '"';
}

void JsonWriter::writeValue(QByteArray &out, const JsonValue &value)
{
    switch (value.type()) {
    case JsonValue::Type::Null:
        out.append("null");
        break;
    case JsonValue::Type::Bool:
        out.append(value.toBool() ? "true" : "false");
        break;
    case JsonValue::Type::Number:
        // The number's stored text goes out unchanged, so no digits are lost to a conversion.
        out.append(value.text().toLatin1());
        break;
    case JsonValue::Type::String:
        // Written bytes are tested first and get only their quotes, so they must already be
        // escaped; plain bytes still go through the escape table.
        if (const QByteArray *written = value.writtenAsciiBytes())
            out.append('"').append(*written).append('"');
        else if (const QByteArray *ascii = value.asciiBytes())
            writeAscii(out, *ascii);
        else
            writeString(out, value.text());
        break;
    case JsonValue::Type::Array:
        out.append('[');
        for (int i = 0; i < value.size(); ++i) {
            if (i)
                out.append(',');
            writeValue(out, value.at(i));
        }
        out.append(']');
        break;
    case JsonValue::Type::Object:
        writeObject(out, value);
        break;
    }
}

// The default holeAt of -1 matches no index, so `hole` is touched only when a caller names a
// member and must then be a valid pointer.
void JsonWriter::writeObject(QByteArray &out, const JsonValue &value, qsizetype holeAt, qsizetype *hole)
{
    out.append('{');
    const std::vector<JsonValue::Member> &members = value.members();
    for (size_t i = 0; i < members.size(); ++i) {
        if (i)
            out.append(',');
        writeString(out, members[i].key);
        out.append(':');
        if (qsizetype(i) == holeAt) {
            out.append('"');
            *hole = out.size();
            out.append('"');
        } else {
            writeValue(out, members[i].value);
        }
    }
    out.append('}');
}

QByteArray JsonWriter::writeAroundLargest(JsonValue &object, QByteArrayView before, QByteArrayView after)
{
    // The string is taken out before anything is written, because its index tells writeObject()
    // where to leave the hole. With no such member the index stays -1 and the object is written in
    // the usual way.
    qsizetype taken = -1;
    QByteArray bytes = object.takeLargestWrittenAscii(&taken);
    QByteArray text;
    text.reserve(256);
    text.append(before);
    qsizetype hole = -1;
    if (taken >= 0)
        writeObject(text, object, taken, &hole);
    else
        writeValue(text, object);
    text.append(after);
    if (hole < 0)
        return text;
    // For {"a":"QUJD"} the text is {"a":""} with the hole at 6, so n is 4, the tail 2 and the
    // result 12 bytes. The payload must move up first, with memmove since the ranges can overlap;
    // copying the head before that would overwrite its start.
    const qsizetype n = bytes.size();
    const qsizetype tail = text.size() - hole;
    bytes.resize(hole + n + tail);
    char *d = bytes.data();
    std::memmove(d + hole, d, size_t(n));
    std::memcpy(d, text.constData(), size_t(hole));
    std::memcpy(d + hole + n, text.constData() + hole, size_t(tail));
    return bytes;
}
