#include "attachments/TFrm_Clt_PicFileExcel.h"
#include "bench/BenchServer.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTimer>

#include <benchmark/benchmark.h>

// The spreadsheet viewer on the damaged workbooks of many sheets naming one part, as a user
// opens them: fetched from the reference server, the workbook opened and its first sheet
// read on the worker, the tabs made, the window laid out and painted. CPU time is the
// process's: the viewer's worker and the server's thread count too.
namespace {

const char *const kViewerBenchFiles[] = {"xlsx-16-sheets-one-part.xlsx", "xlsx-1024-sheets-one-part.xlsx"};

QString viewerBenchUid(int i)
{
    return QStringLiteral("{BE4C0000-0000-4000-8000-0000000001%1}.xlsx").arg(i, 2, 10, QLatin1Char('0'));
}

class ViewerBenchWorld : public BenchServer
{
    friend class BenchServer;

public:
    static ViewerBenchWorld &instance() { return once<ViewerBenchWorld>(); }
    bool running() const { return server != nullptr; }

private:
    ViewerBenchWorld()
        : BenchServer(QStringLiteral("bench-viewer-gridcfg"), {}, [](QSqlQuery &q) {
              for (int i = 0; i < int(std::size(kViewerBenchFiles)); ++i) {
                  QFile f(QStringLiteral(DELIVERY_SOURCE_DIR "/../shared/regress/damaged-files/") +
                          QLatin1String(kViewerBenchFiles[i]));
                  if (!f.open(QIODevice::ReadOnly))
                      continue;
                  q.prepare(
                      QStringLiteral("insert into xt_filestore (fileflag, filename, filedata, updatetime) "
                                     "values (1, ?, ?, '2023-08-20 10:00:00')"));
                  q.addBindValue(viewerBenchUid(i));
                  q.addBindValue(f.readAll());
                  q.exec();
              }
          })
    {
    }
};

// Until the viewer's load in hand has ended; false after a minute.
bool viewerBenchWait(TFrm_Clt_PicFileExcel &viewer)
{
    QEventLoop loop;
    QObject::connect(&viewer, &AttachmentFileViewer::loadFinished, &loop, &QEventLoop::quit);
    QTimer::singleShot(60000, &loop, [&loop] { loop.exit(1); });
    return loop.exec() == 0;
}

void viewDamagedBench(benchmark::State &state, int file)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        state.SkipWithError("needs a QApplication");
        return;
    }
    if (!QFile::exists(QStringLiteral(DELIVERY_SOURCE_DIR "/../shared/regress/damaged-files/") +
                       QLatin1String(kViewerBenchFiles[file]))) {
        state.SkipWithError("the regression set is not beside the clone");
        return;
    }
    if (!ViewerBenchWorld::instance().running()) {
        state.SkipWithError("server did not start");
        return;
    }
    TFrm_Clt_PicFileExcel viewer;
    viewer.FileUid = viewerBenchUid(file);
    viewer.resize(1024, 768);
    viewer.show(); // the first load
    if (!viewerBenchWait(viewer)) {
        state.SkipWithError("the viewer did not load the file");
        return;
    }
    for (auto _ : state) {
        viewer.StartFileLoad();
        if (!viewerBenchWait(viewer)) {
            state.SkipWithError("the viewer did not load the file");
            return;
        }
        viewer.repaint();
    }
    state.counters["tabs"] = viewer.dxSpreadSheet1()->count();
}

BENCHMARK_CAPTURE(viewDamagedBench, sheets_16_one_part, 0)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK_CAPTURE(viewDamagedBench, sheets_1024_one_part, 1)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

} // namespace
