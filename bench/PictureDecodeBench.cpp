#include "attachments/PsdReader.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

// The Photoshop composite reader on a 4000 × 3000 RGB document with alpha, packed (the
// form Photoshop saves), decoded whole in each iteration: pixels per second, and the peak
// resident memory of the process after the runs.
namespace {

void picBenchBe(QByteArray &out, quint64 v, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out.append(char((v >> (8 * i)) & 0xff));
}

QByteArray picBenchDocument(int w, int h, int channels)
{
    QByteArray o("8BPS");
    picBenchBe(o, 1, 2);
    o.append(QByteArray(6, 0));
    picBenchBe(o, quint64(channels), 2);
    picBenchBe(o, quint64(h), 4);
    picBenchBe(o, quint64(w), 4);
    picBenchBe(o, 8, 2);
    picBenchBe(o, 3, 2);
    picBenchBe(o, 0, 4);
    picBenchBe(o, 0, 4);
    picBenchBe(o, 0, 4);
    picBenchBe(o, 1, 2);
    QByteArray table, rows;
    for (int c = 0; c < channels; ++c)
        for (int y = 0; y < h; ++y) {
            // Runs of 64 equal bytes and literal stretches of 64, as a photograph packs.
            QByteArray row;
            for (int x = 0; x < w; x += 128) {
                const int run = qMin(64, w - x);
                row.append(char(qint8(1 - run))).append(char((y + c * 40) % 256));
                const int lit = qMin(64, w - x - run);
                if (lit > 0) {
                    row.append(char(lit - 1));
                    for (int i = 0; i < lit; ++i)
                        row.append(char((x + i + y) % 256));
                }
            }
            picBenchBe(table, quint64(row.size()), 2);
            rows.append(row);
        }
    return o + table + rows;
}

void BM_DecodePsdPacked12Mp(benchmark::State &state)
{
    const QByteArray file = picBenchDocument(4000, 3000, 4);
    for (auto _ : state) {
        const QImage image = PsdReader::read(file);
        if (image.isNull()) {
            state.SkipWithError("not decoded");
            return;
        }
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetItemsProcessed(state.iterations() * 4000 * 3000);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_MB"] = double(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_DecodePsdPacked12Mp)->Unit(benchmark::kMillisecond);

} // namespace
