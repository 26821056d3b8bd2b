#include "platform/json/JsonReader.h"
#include "platform/json/JsonValue.h"

#include <benchmark/benchmark.h>

// A request object of many keys, as a hostile client may send: reading it and looking up
// its members grows with the number of keys, not with its square.
namespace {
QByteArray jsonBenchWideObject(int keys)
{
    QByteArray text = "{";
    for (int i = 0; i < keys; ++i)
        text += (i ? ",\"k" : "\"k") + QByteArray::number(i) + "\":" + QByteArray::number(i);
    return text + "}";
}

void BM_JsonReadWideObject(benchmark::State &state)
{
    const int keys = int(state.range(0));
    const QByteArray text = jsonBenchWideObject(keys);
    for (auto _ : state) {
        std::optional<JsonValue> v = JsonReader::parseUtf8(text);
        benchmark::DoNotOptimize(v->find(QStringLiteral("k0")));
    }
    state.SetComplexityN(keys);
    state.SetBytesProcessed(qint64(state.iterations()) * text.size());
}
BENCHMARK(BM_JsonReadWideObject)
    ->RangeMultiplier(3)
    ->Range(1000, 81000)
    ->Complexity()
    ->Unit(benchmark::kMillisecond);
} // namespace
