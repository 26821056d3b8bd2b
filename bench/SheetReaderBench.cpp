/*
 * Times how fast SpreadsheetReader turns a workbook into rows, for generated goods sheets and for
 * damaged files kept on disk. The two writers fill their cells from the same header, text and
 * number helpers, so the .xls and .xlsx runs read the same content and their rates can be
 * compared. readSheetBench takes a writer as a function pointer, calls it once before timing
 * starts and then reads that file repeatedly. readDamagedBench works on existing files instead and
 * accepts a refused file as a normal result.
 */
#include "platform/sheet/SpreadsheetReader.h"
#include "platform/xls/XlsWriter.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <xlsxwriter.h>

// The spreadsheet reader on a goods sheet of 10,000 rows and 12 columns (codes, names,
// texts, prices and numbers), as .xls and as .xlsx: rows read per second, the file opened
// and its sheet read in each iteration.
namespace {

// Data rows only; the header adds one. The total must stay within the 65,536 rows an .xls sheet
// can hold.
constexpr int kSheetBenchRows = 10000;

// Its length sets the column count in both writers, and its order must match the column numbers in
// sheetBenchText and sheetBenchIsNumber: the prices, cost and weight sit at 7 to 10.
const QStringList &sheetBenchHeader()
{
    static const QStringList header = {"*产品编号", "*产品名称", "规格型号", "类别",   "单位", "品牌",
                                       "颜色",      "单价1",     "单价2",    "成本价", "单重", "备注"};
    return header;
}

// Codes and names differ in every row, while the remainders make other texts repeat: row 1000
// gives "P101000" in column 0 and "200*126" in column 2.
QString sheetBenchText(int row, int column)
{
    switch (column) {
    case 0:
        return QStringLiteral("P%1").arg(100000 + row);
    case 1:
        return QStringLiteral("产品名称%1号").arg(row);
    case 2:
        return QStringLiteral("%1*%2").arg(100 + row % 900).arg(50 + row % 77);
    case 3:
        return QStringLiteral("类别%1").arg(row % 17);
    case 4:
        return QStringLiteral("个");
    case 5:
        return QStringLiteral("品牌%1").arg(row % 9);
    case 6:
        return QStringLiteral("红");
    default:
        return QStringLiteral("备注文字 %1").arg(row % 301);
    }
}

double sheetBenchNumber(int row, int column)
{
    // Steps of a quarter are exact in binary; row 10, column 7 gives 2.5 + 7 = 9.5.
    return (row % 1000) * 0.25 + column;
}

bool sheetBenchIsNumber(int column)
{
    return column >= 7 && column <= 10;
}

QString writeSheetBenchXls(const QString &folder)
{
    XlsWriter writer;
    const QStringList &header = sheetBenchHeader();
    for (int c = 0; c < header.size(); ++c)
        writer.writeText(0, c, header.at(c));
    for (int r = 1; r <= kSheetBenchRows; ++r)
        for (int c = 0; c < header.size(); ++c)
            sheetBenchIsNumber(c) ? writer.writeNumber(r, c, sheetBenchNumber(r, c))
                                  : writer.writeText(r, c, sheetBenchText(r, c));
    const QString path = folder + QStringLiteral("/goods.xls");
    QString why;
    return writer.save(path, &why) ? path : QString();
}

QString writeSheetBenchXlsx(const QString &folder)
{
    const QString path = folder + QStringLiteral("/goods.xlsx");
    lxw_workbook *book = workbook_new(QFile::encodeName(path).constData());
    lxw_worksheet *sheet = workbook_add_worksheet(book, nullptr);
    const QStringList &header = sheetBenchHeader();
    for (int c = 0; c < header.size(); ++c)
        worksheet_write_string(sheet, 0, lxw_col_t(c), header.at(c).toUtf8().constData(), nullptr);
    for (int r = 1; r <= kSheetBenchRows; ++r)
        for (int c = 0; c < header.size(); ++c)
            sheetBenchIsNumber(c)
                ? worksheet_write_number(sheet, lxw_row_t(r), lxw_col_t(c), sheetBenchNumber(r, c), nullptr)
                : worksheet_write_string(sheet, lxw_row_t(r), lxw_col_t(c),
                                         sheetBenchText(r, c).toUtf8().constData(), nullptr);
    // libxlsxwriter assembles the file only on closing, which also frees the book and its sheet,
    // so neither may be used afterwards.
    return workbook_close(book) == LXW_NO_ERROR ? path : QString();
}

void readSheetBench(benchmark::State &state, QString (*write)(const QString &))
{
    // Must outlive the loop, since its destructor deletes the folder with the workbook.
    QTemporaryDir dir;
    const QString path = write(dir.path());
    if (path.isEmpty()) {
        state.SkipWithError("the workbook could not be written");
        return;
    }
    for (auto _ : state) {
        SpreadsheetReader reader;
        if (!reader.open(path)) {
            state.SkipWithError(reader.error().toUtf8().constData());
            return;
        }
        const std::optional<SheetRows> rows = reader.readSheet(0);
        // The extra one is the header row. Without this check a read that stopped early would pass
        // as a fast one.
        if (!rows || rows->rowCount() != kSheetBenchRows + 1) {
            state.SkipWithError("the sheet did not read whole");
            return;
        }
        benchmark::DoNotOptimize(rows->rows.data());
    }
    state.SetItemsProcessed(state.iterations() * kSheetBenchRows);
    // kIsRate divides the total by the measured time: 20 iterations are 200,000 rows, so 2 seconds
    // give 100,000 rows/s. The header is not counted.
    state.counters["rows/s"] =
        benchmark::Counter(double(state.iterations()) * kSheetBenchRows, benchmark::Counter::kIsRate);
}

void BM_ReadGoodsSheetXls(benchmark::State &state)
{
    readSheetBench(state, writeSheetBenchXls);
}
BENCHMARK(BM_ReadGoodsSheetXls)->Unit(benchmark::kMillisecond);

void BM_ReadGoodsSheetXlsx(benchmark::State &state)
{
    readSheetBench(state, writeSheetBenchXlsx);
}
BENCHMARK(BM_ReadGoodsSheetXlsx)->Unit(benchmark::kMillisecond);

// The damaged workbooks of the regression set beside the clone that a trusting reader spent
// seconds or gigabytes on, read as the viewer and the import read them: opened, the first
// sheet read. Each iteration is one file met with its message or its cells.
void readDamagedBench(benchmark::State &state, const char *name)
{
    const QString path =
        QStringLiteral(DELIVERY_SOURCE_DIR "/../shared/regress/damaged-files/") + QLatin1String(name);
    // A missing file has to be caught here, because the loop treats a failed open as a valid
    // outcome and would time it.
    if (!QFile::exists(path)) {
        state.SkipWithError("the regression set is not beside the clone");
        return;
    }
    qint64 cells = 0;
    for (auto _ : state) {
        SpreadsheetReader reader;
        if (reader.open(path)) {
            const std::optional<SheetRows> rows = reader.readSheet(0);
            for (const QStringList &row : rows ? rows->rows : QVector<QStringList>())
                cells += row.size();
        }
        benchmark::DoNotOptimize(reader.error().size());
    }
    // Average per iteration: 300,000 cells over 3 iterations show as 100,000, and a file that is
    // refused shows 0.
    state.counters["cells"] = double(cells) / double(state.iterations());
}

BENCHMARK_CAPTURE(readDamagedBench, format_code_1M_letters, "xlsx-format-code-1M-letters.xlsx")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(readDamagedBench, format_code_1M_100k_cells, "xlsx-format-code-1M-100k-cells.xlsx")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(readDamagedBench, xls_format_code_8k_100k_cells, "xls-format-code-8k-100k-cells.xls")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(readDamagedBench, sheets_16_one_part, "xlsx-16-sheets-one-part.xlsx")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(readDamagedBench, sheets_1024_one_part, "xlsx-1024-sheets-one-part.xlsx")
    ->Unit(benchmark::kMillisecond);

} // namespace
