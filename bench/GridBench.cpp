#include "core/GridExport.h"
#include "core/GridNumericCell.h"
#include "core/GridStyles.h"
#include "platform/data/MemTable.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/GridExporter.h"
#include "platform/grid/GridHelpers.h"

#include <QApplication>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

// The list grids with 100,000 delivery-note lines: loading into the grid, sorting,
// grouping, painting what a window shows and the xlsx export.
namespace {

// The widgets need a QApplication; made before any benchmark runs so that no other
// benchmark makes a plain QGuiApplication first.
QApplication *widgetApp()
{
    static int argc = 1;
    static char name[] = "delivery-bench";
    static char *argv[] = {name, nullptr};
    static std::unique_ptr<QApplication> app;
    if (!QCoreApplication::instance()) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QApplication>(argc, argv);
    }
    return qobject_cast<QApplication *>(QCoreApplication::instance());
}
[[maybe_unused]] QApplication *const earlyApp = widgetApp();

constexpr int kRows = 100000;

void fill(MemTable &t, int rows)
{
    t.setColumns({MemColumn::make(QStringLiteral("saledetailid"), FieldDataType::Int32),
                  MemColumn::make(QStringLiteral("billcode"), FieldDataType::WideString, 20),
                  MemColumn::make(QStringLiteral("companyname"), FieldDataType::WideString, 50),
                  MemColumn::make(QStringLiteral("goodsname"), FieldDataType::WideString, 50),
                  MemColumn::make(QStringLiteral("qty"), FieldDataType::Double),
                  MemColumn::make(QStringLiteral("price"), FieldDataType::Currency),
                  MemColumn::make(QStringLiteral("amt"), FieldDataType::Currency),
                  MemColumn::make(QStringLiteral("billdate"), FieldDataType::Date)});
    t.reserveRows(rows);
    const qint64 day0 = QDate(2023, 1, 1).toJulianDay();
    for (int i = 0; i < rows; ++i) {
        t.addLoadedRow();
        t.setLoadedInt(0, i + 1);
        t.setLoadedText(1, QStringLiteral("SH%1").arg(100000 + (i * 7919) % rows));
        t.setLoadedText(2, QStringLiteral("客户%1公司").arg(i % 137));
        t.setLoadedText(3, QStringLiteral("产品%1").arg((i * 31) % 2000));
        const double qty = (i % 11 == 0) ? 0 : (i % 50) + 0.5;
        t.setLoadedFloat(4, qty);
        t.setLoadedFloat(5, 1.25 * (i % 40));
        t.setLoadedFloat(6, qty * 1.25 * (i % 40));
        t.setLoadedInt(7, day0 + i % 365);
    }
    t.open();
}

QVector<GridColumn> columns()
{
    GridColumn qty =
        GridColumn::make(QStringLiteral("qty"), QStringLiteral("数量"), 70, GridEditorKind::Currency);
    qty.decimalPlaces = 2;
    GridColumn price =
        GridColumn::make(QStringLiteral("price"), QStringLiteral("单价"), 70, GridEditorKind::Currency);
    price.displayFormat = QStringLiteral("#,##0.00");
    GridColumn amt =
        GridColumn::make(QStringLiteral("amt"), QStringLiteral("金额"), 90, GridEditorKind::Currency);
    amt.displayFormat = QStringLiteral("#,##0.00");
    return {GridColumn::make(QStringLiteral("billcode"), QStringLiteral("单号"), 90),
            GridColumn::make(QStringLiteral("companyname"), QStringLiteral("客户名称"), 140),
            GridColumn::make(QStringLiteral("goodsname"), QStringLiteral("产品名称"), 120),
            qty,
            price,
            amt,
            GridColumn::make(QStringLiteral("billdate"), QStringLiteral("日期"), 90, GridEditorKind::Date)};
}

struct ListGrid
{
    MemTable table;
    DataGrid grid;
    ListGrid()
    {
        fill(table, kRows);
        ApplyGridStyles(&grid);
        grid.setIndicatorDrawHandler(&DrawRowNumberIndicator);
        grid.setCellDrawHandler(&DrawNumericCell);
        grid.setColumns(columns());
        grid.addFooterSummary(
            GridSummaryItem{"billcode", SummaryKind::Count, SummaryPosition::Footer, "合计"});
        grid.addFooterSummary(GridSummaryItem{"amt", SummaryKind::Sum, SummaryPosition::Footer, "#,##0.00"});
        grid.resize(1280, 800);
        grid.setTable(&table);
    }
};

void BM_GridLoad100k(benchmark::State &state)
{
    if (!widgetApp()) {
        state.SkipWithError("needs a QApplication");
        return;
    }
    MemTable table;
    fill(table, kRows);
    DataGrid grid;
    grid.setColumns(columns());
    grid.resize(1280, 800);
    for (auto _ : state) {
        grid.beginUpdate();
        grid.endUpdate(); // a worker's refill: the grid reads the new rows
        grid.setTable(&table);
        benchmark::DoNotOptimize(grid.recordCount());
    }
    state.counters["rows"] = kRows;
}
BENCHMARK(BM_GridLoad100k)->Unit(benchmark::kMillisecond);

void BM_GridSort100k(benchmark::State &state)
{
    if (!widgetApp()) {
        state.SkipWithError("needs a QApplication");
        return;
    }
    ListGrid g;
    const int column = int(state.range(0));
    bool down = false;
    for (auto _ : state) {
        g.grid.sortByColumn(column, down ? Qt::DescendingOrder : Qt::AscendingOrder);
        down = !down;
        benchmark::DoNotOptimize(g.grid.gridModel()->tableRow(0));
    }
    state.SetLabel(column == 1 ? "text column" : "number column");
}
BENCHMARK(BM_GridSort100k)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond);

void BM_GridGroup100k(benchmark::State &state)
{
    if (!widgetApp()) {
        state.SkipWithError("needs a QApplication");
        return;
    }
    ListGrid g;
    g.grid.addGroupSummary(GridSummaryItem{"amt", SummaryKind::Sum, SummaryPosition::Footer, "#,##0.00"});
    for (auto _ : state) {
        g.grid.setGroupFields({QStringLiteral("companyname")});
        benchmark::DoNotOptimize(g.grid.gridModel()->rowCount());
        g.grid.setGroupFields({});
    }
}
BENCHMARK(BM_GridGroup100k)->Unit(benchmark::kMillisecond);

void BM_GridPaintVisible100k(benchmark::State &state)
{
    if (!widgetApp()) {
        state.SkipWithError("needs a QApplication");
        return;
    }
    ListGrid g;
    g.grid.sortByColumn(2, Qt::AscendingOrder);
    QImage image(g.grid.size(), QImage::Format_ARGB32_Premultiplied);
    int top = 0;
    for (auto _ : state) {
        // A page further down each time, as when the user scrolls.
        g.grid.scrollTo(g.grid.gridModel()->index(top, 0), QAbstractItemView::PositionAtTop);
        top = (top + 997) % kRows;
        g.grid.render(&image);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_GridPaintVisible100k)->Unit(benchmark::kMillisecond);

void BM_GridExportXlsx100k(benchmark::State &state)
{
    if (!widgetApp()) {
        state.SkipWithError("needs a QApplication");
        return;
    }
    ListGrid g;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("grid.xlsx"));
    qint64 bytes = 0;
    for (auto _ : state) {
        QString error;
        if (!GridExporter::exportGrid(&g.grid, path, GridExportFormat::Xlsx, {}, &error)) {
            state.SkipWithError(error.toUtf8().constData());
            return;
        }
        bytes = QFileInfo(path).size();
    }
    state.counters["file_MB"] = double(bytes) / (1024 * 1024);
    state.counters["rows/s"] =
        benchmark::Counter(double(kRows), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_GridExportXlsx100k)->Unit(benchmark::kMillisecond);

} // namespace
