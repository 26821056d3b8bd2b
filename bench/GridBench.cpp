#include "bench/GridBenchTable.h"
#include "core/grid/GridExport.h"
#include "core/grid/GridNumericCell.h"
#include "core/grid/GridStyles.h"
#include "platform/data/MemTable.h"
#include "platform/data/MemTableModel.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/GridHelpers.h"

#include <QApplication>
#include <QCollator>
#include <QDate>
#include <QHeaderView>
#include <QImage>
#include <QSortFilterProxyModel>

#include <malloc.h>
#include <sys/resource.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <memory>

// The list grids with 100,000 delivery-note lines: loading into the grid, sorting,
// grouping, painting what a window shows and the xlsx export.
namespace {

QApplication *widgetApp()
{
    return qobject_cast<QApplication *>(QCoreApplication::instance());
}

constexpr int kRows = 100000;

// Twenty columns, as a delivery-note line list shows them.
void fill(MemTable &t, int rows)
{
    t.setColumns({MemColumn::make(QStringLiteral("saledetailid"), FieldDataType::Int32),
                  MemColumn::make(QStringLiteral("billcode"), FieldDataType::WideString, 20),
                  MemColumn::make(QStringLiteral("companyname"), FieldDataType::WideString, 50),
                  MemColumn::make(QStringLiteral("goodsname"), FieldDataType::WideString, 50),
                  MemColumn::make(QStringLiteral("qty"), FieldDataType::Double),
                  MemColumn::make(QStringLiteral("price"), FieldDataType::Currency),
                  MemColumn::make(QStringLiteral("amt"), FieldDataType::Currency),
                  MemColumn::make(QStringLiteral("billdate"), FieldDataType::Date),
                  MemColumn::make(QStringLiteral("tablecode"), FieldDataType::WideString, 20),
                  MemColumn::make(QStringLiteral("goodsmodal"), FieldDataType::WideString, 30),
                  MemColumn::make(QStringLiteral("unit_name"), FieldDataType::WideString, 10),
                  MemColumn::make(QStringLiteral("costamt"), FieldDataType::Currency),
                  MemColumn::make(QStringLiteral("profit"), FieldDataType::Currency),
                  MemColumn::make(QStringLiteral("ywy_name"), FieldDataType::WideString, 20),
                  MemColumn::make(QStringLiteral("op_name"), FieldDataType::WideString, 20),
                  MemColumn::make(QStringLiteral("department_name"), FieldDataType::WideString, 20),
                  MemColumn::make(QStringLiteral("kh_name"), FieldDataType::WideString, 20),
                  MemColumn::make(QStringLiteral("zeroflag"), FieldDataType::Int32),
                  MemColumn::make(QStringLiteral("billstate"), FieldDataType::Int32),
                  MemColumn::make(QStringLiteral("remark"), FieldDataType::WideString, 100)});
    t.reserveRows(rows);
    const qint64 day0 = QDate(2023, 1, 1).toJulianDay();
    for (int i = 0; i < rows; ++i) {
        t.addLoadedRow();
        t.setLoadedInt(0, i + 1);
        t.setLoadedText(1, QStringLiteral("SH%1").arg(100000 + (i * 7919) % rows));
        t.setLoadedText(2, QStringLiteral("客户%1公司").arg(i % 137));
        t.setLoadedText(3, QStringLiteral("产品%1").arg((i * 31) % 2000));
        const double qty = (i % 11 == 0) ? 0 : (i % 50) + 0.5;
        const double price = 1.25 * (i % 40);
        t.setLoadedFloat(4, qty);
        t.setLoadedFloat(5, price);
        t.setLoadedFloat(6, qty * price);
        t.setLoadedInt(7, day0 + i % 365);
        t.setLoadedText(8, QStringLiteral("G%1").arg((i * 31) % 2000, 5, 10, QLatin1Char('0')));
        t.setLoadedText(9, QStringLiteral("%1*%2").arg(10 + i % 7).arg(20 + i % 13));
        t.setLoadedText(10, i % 3 ? QStringLiteral("个") : QStringLiteral("箱"));
        t.setLoadedFloat(11, qty * price * 0.8);
        t.setLoadedFloat(12, qty * price * 0.2);
        t.setLoadedText(13, QStringLiteral("业务员%1").arg(i % 5));
        t.setLoadedText(14, QStringLiteral("操作员%1").arg(i % 3));
        t.setLoadedText(15, QStringLiteral("部门%1").arg(i % 4));
        t.setLoadedText(16, QStringLiteral("联系人%1").arg(i % 137));
        t.setLoadedInt(17, qty == 0 ? 1 : 0);
        t.setLoadedInt(18, 1);
        t.setLoadedText(19, i % 9 ? QString() : QStringLiteral("加急，送货前电话联系"));
    }
    t.open();
}

GridColumn moneyColumn(const char *field, const QString &caption, int width)
{
    GridColumn c = GridColumn::make(QLatin1String(field), caption, width, GridEditorKind::Currency);
    c.displayFormat = QStringLiteral("#,##0.00");
    return c;
}

// The grid shows every column of the table.
QVector<GridColumn> columns()
{
    GridColumn qty =
        GridColumn::make(QStringLiteral("qty"), QStringLiteral("数量"), 70, GridEditorKind::Currency);
    qty.decimalPlaces = 2;
    return {GridColumn::make(QStringLiteral("saledetailid"), QStringLiteral("序号"), 60),
            GridColumn::make(QStringLiteral("billcode"), QStringLiteral("单号"), 90),
            GridColumn::make(QStringLiteral("companyname"), QStringLiteral("客户名称"), 140),
            GridColumn::make(QStringLiteral("goodsname"), QStringLiteral("产品名称"), 120),
            qty,
            moneyColumn("price", QStringLiteral("单价"), 70),
            moneyColumn("amt", QStringLiteral("金额"), 90),
            GridColumn::make(QStringLiteral("billdate"), QStringLiteral("日期"), 90, GridEditorKind::Date),
            GridColumn::make(QStringLiteral("tablecode"), QStringLiteral("产品编号"), 80),
            GridColumn::make(QStringLiteral("goodsmodal"), QStringLiteral("规格"), 70),
            GridColumn::make(QStringLiteral("unit_name"), QStringLiteral("单位"), 40),
            moneyColumn("costamt", QStringLiteral("成本"), 80),
            moneyColumn("profit", QStringLiteral("利润"), 80),
            GridColumn::make(QStringLiteral("ywy_name"), QStringLiteral("业务员"), 70),
            GridColumn::make(QStringLiteral("op_name"), QStringLiteral("操作员"), 70),
            GridColumn::make(QStringLiteral("department_name"), QStringLiteral("部门"), 70),
            GridColumn::make(QStringLiteral("kh_name"), QStringLiteral("联系人"), 70),
            GridColumn::make(QStringLiteral("zeroflag"), QStringLiteral("零价"), 40),
            GridColumn::make(QStringLiteral("billstate"), QStringLiteral("状态"), 40),
            GridColumn::make(QStringLiteral("remark"), QStringLiteral("备注"), 160)};
}

constexpr int kGridBenchCodeColumn = 1;   // billcode: a distinct text in every row
constexpr int kGridBenchTextColumn = 2;   // companyname: 137 distinct texts
constexpr int kGridBenchNumberColumn = 6; // amt

// Tables of 1,000,000 rows take seconds to fill: each size is filled once and shared by
// the benchmarks, which only read it.
const MemTable &gridBenchTable(int rows)
{
    static std::map<int, std::unique_ptr<MemTable>> tables;
    std::unique_ptr<MemTable> &t = tables[rows];
    if (!t) {
        t = std::make_unique<MemTable>();
        fill(*t, rows);
    }
    return *t;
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

qint64 gridBenchPageFaults()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return qint64(u.ru_minflt) + qint64(u.ru_majflt);
}

// The grid over a shared table (the grid reads it, never writes it).
struct SortGrid
{
    DataGrid grid;
    explicit SortGrid(int rows)
    {
        ApplyGridStyles(&grid);
        grid.setColumns(columns());
        grid.addFooterSummary(GridSummaryItem{"amt", SummaryKind::Sum, SummaryPosition::Footer, "#,##0.00"});
        grid.resize(1280, 800);
        grid.setTable(const_cast<MemTable *>(&gridBenchTable(rows)));
    }
};

const char *gridBenchColumnLabel(int column)
{
    return column == kGridBenchCodeColumn   ? "distinct text column"
           : column == kGridBenchTextColumn ? "text column"
                                            : "number column";
}

// Sorting by a header click: the first sort by that column since the rows were read, in a
// grid that has sorted before (BM_GridSortFirst is a grid's very first sort). Without the
// untimed sort ahead, a size that takes one iteration would time only a first sort against
// the many later sorts of a smaller size.
void BM_GridSort(benchmark::State &state)
{
    if (!widgetApp()) {
        state.SkipWithError("needs a QApplication");
        return;
    }
    SortGrid g(int(state.range(0)));
    const int column = int(state.range(1));
    g.grid.horizontalHeader()->setSortIndicator(column, Qt::AscendingOrder);
    qint64 faults = 0;
    for (auto _ : state) {
        const qint64 before = gridBenchPageFaults();
        // Every sort starts from the table's own, unsorted order, with the rows read anew.
        state.PauseTiming();
        g.grid.clearSort();
        g.grid.gridModel()->tableValuesChanged();
        state.ResumeTiming();
        // As a header click does (QTableView::sortByColumn sorts twice in Qt 6.4).
        g.grid.horizontalHeader()->setSortIndicator(column, Qt::AscendingOrder);
        benchmark::DoNotOptimize(g.grid.gridModel()->tableRow(0));
        faults += gridBenchPageFaults() - before;
    }
    state.SetLabel(gridBenchColumnLabel(column));
    state.counters["rows"] = double(state.range(0));
    // Fresh pages a sort touches (the first sort's included): mapped afresh, they cost more
    // than the sorting on them.
    state.counters["page_faults"] = benchmark::Counter(double(faults), benchmark::Counter::kAvgIterations);
}

// The first sort of a new grid: every buffer of the sort is fresh memory, at every size (the
// heap's free memory is given back first, or a smaller size would reuse the last grid's).
void BM_GridSortFirst(benchmark::State &state)
{
    if (!widgetApp()) {
        state.SkipWithError("needs a QApplication");
        return;
    }
    const int rows = int(state.range(0));
    const int column = int(state.range(1));
    qint64 faults = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto g = std::make_unique<SortGrid>(rows);
        const qint64 before = gridBenchPageFaults();
        state.ResumeTiming();
        g->grid.horizontalHeader()->setSortIndicator(column, Qt::AscendingOrder);
        benchmark::DoNotOptimize(g->grid.gridModel()->tableRow(0));
        state.PauseTiming();
        faults += gridBenchPageFaults() - before;
        g.reset();
        malloc_trim(0);
        state.ResumeTiming();
    }
    state.SetLabel(gridBenchColumnLabel(column));
    state.counters["rows"] = double(rows);
    state.counters["page_faults"] = benchmark::Counter(double(faults), benchmark::Counter::kAvgIterations);
}

// The peer: the table's plain model behind a QSortFilterProxyModel, sorted by the same
// column with the same collation for text.
void BM_GridSort_Proxy(benchmark::State &state)
{
    MemTableModel source(const_cast<MemTable *>(&gridBenchTable(int(state.range(0)))));
    QSortFilterProxyModel proxy;
    proxy.setSortRole(Qt::EditRole);
    proxy.setSortLocaleAware(true);
    proxy.setSourceModel(&source);
    const int column = int(state.range(1));
    for (auto _ : state) {
        state.PauseTiming();
        proxy.sort(-1);
        state.ResumeTiming();
        proxy.sort(column, Qt::AscendingOrder);
        benchmark::DoNotOptimize(proxy.mapToSource(proxy.index(0, 0)).row());
    }
    state.SetLabel(gridBenchColumnLabel(column));
    state.counters["rows"] = double(state.range(0));
}

// The other peer: a collator key made for every row, then a stable sort comparing them.
void BM_GridSort_CollatorKeys(benchmark::State &state)
{
    const MemTable &t = gridBenchTable(int(state.range(0)));
    const int column = int(state.range(1));
    if (storageClassOf(t.column(column).kind) != StorageClass::Text) {
        state.SkipWithError("texts only");
        return;
    }
    for (auto _ : state) {
        QCollator collator;
        collator.setNumericMode(false);
        std::vector<QCollatorSortKey> keys;
        keys.reserve(size_t(t.rowCount()));
        for (int r = 0; r < t.rowCount(); ++r)
            keys.push_back(collator.sortKey(t.storedText(t.storageRow(r), column)));
        std::vector<int> order(size_t(t.rowCount()));
        for (int r = 0; r < t.rowCount(); ++r)
            order[size_t(r)] = r;
        std::stable_sort(order.begin(), order.end(),
                         [&](int a, int b) { return keys[size_t(a)].compare(keys[size_t(b)]) < 0; });
        benchmark::DoNotOptimize(order.data());
    }
    state.SetLabel(gridBenchColumnLabel(column));
    state.counters["rows"] = double(state.range(0));
}

void gridBenchSortArgs(benchmark::internal::Benchmark *b)
{
    for (int rows : {10000, 100000, 1000000})
        for (int column : {kGridBenchCodeColumn, kGridBenchTextColumn, kGridBenchNumberColumn})
            b->Args({rows, column});
    b->ArgNames({"rows", "column"});
}

void gridBenchTextSortArgs(benchmark::internal::Benchmark *b)
{
    for (int rows : {10000, 100000, 1000000})
        for (int column : {kGridBenchCodeColumn, kGridBenchTextColumn})
            b->Args({rows, column});
    b->ArgNames({"rows", "column"});
}
BENCHMARK(BM_GridSort)->Apply(gridBenchSortArgs)->Unit(benchmark::kMillisecond);
// Four times the rows should cost about four times the work: a sort's buffers are kept.
BENCHMARK(BM_GridSort)
    ->ArgNames({"rows", "column"})
    ->Args({4000000, kGridBenchCodeColumn})
    ->Args({4000000, kGridBenchNumberColumn})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridSortFirst)
    ->ArgNames({"rows", "column"})
    ->Args({1000000, kGridBenchCodeColumn})
    ->Args({4000000, kGridBenchCodeColumn})
    ->Args({1000000, kGridBenchNumberColumn})
    ->Args({4000000, kGridBenchNumberColumn})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridSort_Proxy)->Apply(gridBenchSortArgs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridSort_CollatorKeys)->Apply(gridBenchTextSortArgs)->Unit(benchmark::kMillisecond);

// Grouping by the customer, with a group footer summary.
void BM_GridGroup(benchmark::State &state)
{
    if (!widgetApp()) {
        state.SkipWithError("needs a QApplication");
        return;
    }
    SortGrid g(int(state.range(0)));
    g.grid.addGroupSummary(GridSummaryItem{"amt", SummaryKind::Sum, SummaryPosition::Footer, "#,##0.00"});
    for (auto _ : state) {
        state.PauseTiming();
        g.grid.setGroupFields({});
        g.grid.gridModel()->tableValuesChanged();
        state.ResumeTiming();
        g.grid.setGroupFields({QStringLiteral("companyname")});
        benchmark::DoNotOptimize(g.grid.gridModel()->rowCount());
    }
    state.counters["rows"] = double(state.range(0));
}

// The peer of grouping: the proxy sorted by the group field, the work a group needs.
void BM_GridGroup_Proxy(benchmark::State &state)
{
    MemTableModel source(const_cast<MemTable *>(&gridBenchTable(int(state.range(0)))));
    QSortFilterProxyModel proxy;
    proxy.setSortRole(Qt::EditRole);
    proxy.setSortLocaleAware(true);
    proxy.setSourceModel(&source);
    for (auto _ : state) {
        state.PauseTiming();
        proxy.sort(-1);
        state.ResumeTiming();
        proxy.sort(kGridBenchTextColumn, Qt::AscendingOrder);
        benchmark::DoNotOptimize(proxy.mapToSource(proxy.index(0, 0)).row());
    }
    state.counters["rows"] = double(state.range(0));
}

void gridBenchGroupArgs(benchmark::internal::Benchmark *b)
{
    for (int rows : {10000, 100000, 1000000})
        b->Arg(rows);
    b->ArgName("rows");
}
BENCHMARK(BM_GridGroup)->Apply(gridBenchGroupArgs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridGroup_Proxy)->Apply(gridBenchGroupArgs)->Unit(benchmark::kMillisecond);

void BM_GridPaintVisible100k(benchmark::State &state)
{
    if (!widgetApp()) {
        state.SkipWithError("needs a QApplication");
        return;
    }
    ListGrid g;
    g.grid.sortByColumn(kGridBenchTextColumn, Qt::AscendingOrder);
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

} // namespace

// The same table and grid for the export benchmark.
void FillGridBenchTable(MemTable &table, int rows)
{
    fill(table, rows);
}

QVector<GridColumn> GridBenchColumns()
{
    return columns();
}
