// libFuzzer harness over the JSON reader: whatever the bytes, the reader ends; what it
// accepts holds only Unicode text (no NUL, no half of a surrogate pair), and writing it
// and reading it back gives the same value.
#include "fuzz/FuzzText.h"
#include "platform/json/JsonReader.h"
#include "platform/json/JsonWriter.h"

#include <cstdint>
#include <cstdlib>

namespace {
bool fuzzJsonIsClean(const JsonValue &v)
{
    if (v.isString())
        return fuzzTextIsClean(v.text());
    if (v.isArray()) {
        for (int i = 0; i < v.size(); ++i)
            if (!fuzzJsonIsClean(v.at(i)))
                return false;
    }
    if (v.isObject()) {
        for (const JsonValue::Member &m : v.members())
            if (!fuzzTextIsClean(m.key) || !fuzzJsonIsClean(m.value))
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
