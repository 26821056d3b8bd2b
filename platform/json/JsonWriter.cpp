#include "platform/json/JsonWriter.h"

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
    out.reserve(out.size() + bytes.size() + bytes.size() / 32 + 2);
    out.append('"');
    const char *p = bytes.constData();
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        qsizetype run = i;
        while (run < n && uchar(p[run]) >= 0x20 && uchar(p[run]) < 0x80 && p[run] != '"' && p[run] != '/' &&
               p[run] != '\\')
            ++run;
        if (run > i) {
            out.append(p + i, run - i);
            i = run;
            continue;
        }
        // The rare byte that needs an escape, as its Latin-1 character would have it.
        QByteArray one;
        writeString(one, QString(QChar(uchar(p[i++]))));
        out.append(one.constData() + 1, one.size() - 2);
    }
    out.append('"');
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
        out.append(value.text().toLatin1());
        break;
    case JsonValue::Type::String:
        if (const QByteArray *ascii = value.asciiBytes())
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
    case JsonValue::Type::Object: {
        out.append('{');
        bool first = true;
        for (const JsonValue::Member &m : value.members()) {
            if (!first)
                out.append(',');
            first = false;
            writeString(out, m.key);
            out.append(':');
            writeValue(out, m.value);
        }
        out.append('}');
        break;
    }
    }
}
