#include "platform/sys/HeapTuning.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {
// Prints, after the usual table, our time against each peer's (ours / peer: below 1 we are
// quicker): a benchmark named "BM_Name_Peer/args" is the peer of "BM_Name/args" (same bytes,
// same rows).
class BenchPeerReporter : public benchmark::ConsoleReporter
{
public:
    BenchPeerReporter() : ConsoleReporter(isatty(fileno(stdout)) ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &r : runs) {
            if (r.run_type != Run::RT_Iteration || r.error_occurred)
                continue;
            const std::string key = r.run_name.function_name + '|' + r.run_name.args;
            if (!m_times.count(key))
                m_order.push_back(key);
            m_times[key].push_back(r.GetAdjustedRealTime() * toMs(r.time_unit));
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        // A shared machine's figures move with its load: say what it was at the end.
        double load[3] = {0, 0, 0};
        if (getloadavg(load, 3) == 3)
            std::printf("\nload average at the end: %.2f %.2f %.2f\n", load[0], load[1], load[2]);
        bool header = false;
        for (const std::string &key : m_order) {
            const size_t bar = key.find('|');
            const std::string function = key.substr(0, bar);
            const size_t cut = function.rfind('_');
            if (cut == std::string::npos || cut < 3)
                continue;
            const std::string ours = function.substr(0, cut) + key.substr(bar);
            const auto it = m_times.find(ours);
            if (it == m_times.end())
                continue;
            if (!header) {
                std::printf("\n%-50s %12s %12s %12s\n", "peer (median wall time)", "ours ms", "peer ms",
                            "ours / peer");
                header = true;
            }
            const double o = median(it->second), p = median(m_times[key]);
            const std::string args = key.substr(bar + 1);
            const std::string name = function + (args.empty() ? "" : "/" + args);
            std::printf("%-50s %12.2f %12.2f %11.2fx\n", name.c_str(), o, p, p > 0 ? o / p : 0.0);
        }
        std::fflush(stdout);
    }

private:
    static double toMs(benchmark::TimeUnit u)
    {
        switch (u) {
        case benchmark::kNanosecond:
            return 1e-6;
        case benchmark::kMicrosecond:
            return 1e-3;
        case benchmark::kMillisecond:
            return 1;
        case benchmark::kSecond:
            return 1e3;
        }
        return 1;
    }
    static double median(std::vector<double> v)
    {
        std::sort(v.begin(), v.end());
        const size_t n = v.size();
        return n == 0 ? 0 : (n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2);
    }

    std::map<std::string, std::vector<double>> m_times;
    std::vector<std::string> m_order;
};
} // namespace

// The benchmarks' one QApplication, owned here so that it ends before the statics do: one
// destroyed from a static crashed at exit and lost the output to a pipe.
int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    TuneHeapForLargeData(); // as the client does at start
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    BenchPeerReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
