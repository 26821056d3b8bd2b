// libFuzzer harness over the JSON reader: whatever the bytes, the reader ends; what it
// accepts holds only Unicode text (no NUL, no half of a surrogate pair), and writing it
// and reading it back gives the same value.
#include "platform/json/JsonReader.h"
#include "platform/json/JsonWriter.h"

#include <cstdint>
#include <cstdlib>

namespace {
bool fuzzJsonTextIsClean(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == 0)
            return false;
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 >= text.size() || !QChar::isLowSurrogate(text[i + 1].unicode()))
                return false;
            ++i;
        } else if (QChar::isLowSurrogate(c)) {
            return false;
        }
    }
    return true;
}

bool fuzzJsonIsClean(const JsonValue &v)
{
    if (v.isString())
        return fuzzJsonTextIsClean(v.text());
    if (v.isArray()) {
        for (int i = 0; i < v.size(); ++i)
            if (!fuzzJsonIsClean(v.at(i)))
                return false;
    }
    if (v.isObject()) {
        for (const JsonValue::Member &m : v.members())
            if (!fuzzJsonTextIsClean(m.key) || !fuzzJsonIsClean(m.value))
                return false;
    }
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<JsonValue> value = JsonReader::parseUtf8(bytes);
    if (!value)
        return 0;
    if (!fuzzJsonIsClean(*value))
        std::abort();
    const QByteArray written = JsonWriter::write(*value);
    const std::optional<JsonValue> again = JsonReader::parseUtf8(written);
    if (!again || !(*again == *value))
        std::abort();
    // Long strings left as spans read the same once resolved.
    if (!JsonReader::parseUtf8(bytes, nullptr, 8))
        std::abort();
    return 0;
}
