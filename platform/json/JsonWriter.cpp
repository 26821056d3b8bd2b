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
    for (QChar qc : s) {
        const char16_t c = qc.unicode();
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
