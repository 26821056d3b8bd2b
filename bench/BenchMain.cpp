#include "platform/sys/HeapTuning.h"

#include <QApplication>

#include <benchmark/benchmark.h>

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
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
