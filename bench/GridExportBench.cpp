/*
 * Measures how long the grid's xlsx export takes next to a bare libxlsxwriter run over the same
 * cells. A grid is built on a filled table, and its rows are flattened once, through the
 * exporter's own row walk, into plain arrays. Each iteration then replays those arrays into one
 * file and has the exporter write another, swapping which goes first. Only the export's time is
 * reported as the benchmark's time; the raw time, the ratio and the file sizes go out as counters.
 */
#include "bench/GridBenchTable.h"
#include "platform/data/MemTable.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/GridExporter.h"
#include "platform/grid/GridModel.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <memory>
#include <vector>

// The grid's xlsx export against libxlsxwriter writing the same cells by itself (constant
// memory mode, as the export uses it): the cells are made once beforehand, so its time is
// the library's own. Each iteration runs both; "ratio" is the export's time over the raw one.
namespace {

struct ExportBenchGrid
{
    // Declared before the grid, which is given a pointer to it: members are destroyed in reverse
    // order, so the table outlives the grid.
    MemTable table;
    DataGrid grid;
    explicit ExportBenchGrid(int rows)
    {
        FillGridBenchTable(table, rows);
        grid.setColumns(GridBenchColumns());
        grid.addFooterSummary(
            GridSummaryItem{"billcode", SummaryKind::Count, SummaryPosition::Footer, "合计"});
        grid.addFooterSummary(GridSummaryItem{"amt", SummaryKind::Sum, SummaryPosition::Footer, "#,##0.00"});
        grid.resize(1280, 800);
        grid.setTable(&table);
    }
};

// The export's cells in plain C form for the raw writer.
class RawXlsxCells
{
public:
    // Takes copies of widths, texts, numbers and dates, so write() never goes back to the grid.
    explicit RawXlsxCells(DataGrid *grid)
    {
        // Divides by 7 to get from the grid's widths to the character units libxlsxwriter takes,
        // with 2 as the floor: 70 becomes 10, while 7 would be 1 and becomes 2.
        for (int w : GridExporter::columnWidths(grid))
            m_widths.push_back(std::max(2.0, w / 7.0));
        // Maps each text to the offset of its first byte in m_pool, so a repeated text is stored
        // once.
        QHash<QString, quint32> strings;
        GridExporter::forEachRow(grid, {}, [&](const GridExporter::Row &row) {
            const bool bold = row.kind != GridExporter::RowKind::Data;
            // Notes where the row's cells begin. Together with the closing entry after the walk,
            // row r owns the cells from m_rowEnds[r] up to, not including, m_rowEnds[r + 1]; rows
            // of 3 and 2 cells give 0, 3, 5.
            m_rowEnds.push_back(quint32(m_cells.size()));
            for (size_t c = 0; c < row.cells.size(); ++c) {
                const GridExporter::Cell &cell = row.cells[c];
                Cell out;
                out.column = quint16(c);
                const QMetaType::Type type = QMetaType::Type(cell.value.typeId());
                if (type == QMetaType::Double) {
                    out.kind = Kind::Number;
                    out.number = cell.value.toDouble();
                    out.format = formatIndex(cell.numFormat, bold);
                } else if (type == QMetaType::QDate || type == QMetaType::QDateTime) {
                    // A plain date becomes midnight of that day, so both types fill the same
                    // structure below.
                    const QDateTime dt = type == QMetaType::QDate
                                             ? QDateTime(cell.value.toDate(), QTime(0, 0))
                                             : cell.value.toDateTime();
                    // A date-time at exactly midnight is shown as a date alone, like a plain date.
                    const bool withTime = type == QMetaType::QDateTime && dt.time() != QTime(0, 0);
                    out.kind = Kind::Date;
                    out.index = quint32(m_dates.size());
                    // Milliseconds go into the fraction of the seconds: 5 s and 250 ms are stored
                    // as 5.25.
                    m_dates.push_back({dt.date().year(), dt.date().month(), dt.date().day(), dt.time().hour(),
                                       dt.time().minute(), dt.time().second() + dt.time().msec() / 1000.0});
                    out.format = formatIndex(withTime ? QStringLiteral("yyyy-mm-dd hh:mm:ss")
                                                      : QStringLiteral("yyyy-mm-dd"),
                                             bold);
                } else if (!cell.text.isEmpty()) {
                    out.kind = Kind::Text;
                    auto it = strings.find(cell.text);
                    if (it == strings.end()) {
                        // The offset is taken before the text is appended, so it points at the
                        // text's first byte. An offset stays good when the pool reallocates as it
                        // grows; a pointer would not.
                        it = strings.insert(cell.text, quint32(m_pool.size()));
                        // An xlsx cell holds at most 32767 characters, so longer texts are cut
                        // before they are encoded.
                        m_pool.append(cell.text.left(32767).toUtf8());
                        m_pool.append('\0');
                    }
                    out.index = *it;
                    out.format = formatIndex({}, bold);
                } else {
                    // An empty cell gets no entry. The cells after it still land in the right
                    // place, because each carries its own column.
                    continue;
                }
                m_cells.push_back(out);
            }
        });
        // Closes the last row. With no rows this is the only entry, and write() then has no row to
        // go through.
        m_rowEnds.push_back(quint32(m_cells.size()));
    }

    // Replays the stored cells into a new workbook at the path. It changes no member, so it can be
    // called once per iteration on the same data.
    lxw_error write(const QString &path) const
    {
        lxw_workbook_options opts{};
        // In this mode libxlsxwriter lets go of a row once a later one is begun, so cells must
        // arrive in ascending row order; the loop below goes through them that way.
        opts.constant_memory = LXW_TRUE;
        lxw_workbook *book = workbook_new_opt(QFile::encodeName(path).constData(), &opts);
        if (!book)
            return LXW_ERROR_CREATING_XLSX_FILE;
        lxw_worksheet *sheet = workbook_add_worksheet(book, "Sheet1");
        for (size_t c = 0; c < m_widths.size(); ++c)
            worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), m_widths[c], nullptr);
        // Runs parallel to m_formats, so a cell's format number indexes both. Plain, non-bold
        // cells get a null format, which libxlsxwriter takes as its default. The workbook owns the
        // others.
        std::vector<lxw_format *> formats;
        for (const auto &[numFormat, bold] : m_formats) {
            lxw_format *f = nullptr;
            if (!numFormat.isEmpty() || bold) {
                f = workbook_add_format(book);
                if (!numFormat.isEmpty())
                    format_set_num_format(f, numFormat.constData());
                if (bold)
                    format_set_bold(f);
            }
            formats.push_back(f);
        }
        lxw_error failure = LXW_NO_ERROR;
        for (size_t r = 0; r + 1 < m_rowEnds.size() && failure == LXW_NO_ERROR; ++r) {
            for (quint32 i = m_rowEnds[r]; i < m_rowEnds[r + 1]; ++i) {
                const Cell &cell = m_cells[i];
                lxw_format *f = formats[cell.format];
                switch (cell.kind) {
                case Kind::Number:
                    failure = worksheet_write_number(sheet, lxw_row_t(r), cell.column, cell.number, f);
                    break;
                case Kind::Date:
                    // The cast is there because the library's signature takes a non-const pointer.
                    failure = worksheet_write_datetime(sheet, lxw_row_t(r), cell.column,
                                                       const_cast<lxw_datetime *>(&m_dates[cell.index]), f);
                    break;
                case Kind::Text:
                    failure = worksheet_write_string(sheet, lxw_row_t(r), cell.column,
                                                     m_pool.constData() + cell.index, f);
                    break;
                }
            }
        }
        // Closing writes the file and frees the workbook, so it is done after a failed write too;
        // the write's error is then the one returned.
        const lxw_error closed = workbook_close(book);
        return failure != LXW_NO_ERROR ? failure : closed;
    }

    size_t cellCount() const { return m_cells.size(); }

private:
    enum class Kind : quint8
    {
        Number,
        Date,
        Text
    };
    struct Cell
    {
        // Tells which of the value fields is set: number for Number, index for Date and Text.
        Kind kind;
        // Position in m_formats. One byte keeps the cell small and limits the list to 256 entries.
        quint8 format;
        quint16 column;
        // For a date its position in m_dates, for a text its byte offset in m_pool.
        quint32 index; // date or string
        double number;
    };

    // Returns the position of this number format and weight, adding the pair when it is new. The
    // search is linear, over one entry per distinct pair.
    quint8 formatIndex(const QString &numFormat, bool bold)
    {
        const std::pair<QByteArray, bool> key{numFormat.toUtf8(), bold};
        for (size_t i = 0; i < m_formats.size(); ++i)
            if (m_formats[i] == key)
                return quint8(i);
        m_formats.push_back(key);
        return quint8(m_formats.size() - 1);
    }

    std::vector<double> m_widths;
    std::vector<std::pair<QByteArray, bool>> m_formats;
    std::vector<Cell> m_cells;
    std::vector<quint32> m_rowEnds;
    std::vector<lxw_datetime> m_dates;
    QByteArray m_pool;
};

void BM_GridExportXlsx(benchmark::State &state)
{
    // A plain QCoreApplication fails the cast as well, so the run is skipped before a grid is
    // built.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        state.SkipWithError("needs a QApplication");
        return;
    }
    const int rows = int(state.range(0));
    // The grid and the raw cells are made before the loop, so neither is in the measured times.
    auto g = std::make_unique<ExportBenchGrid>(rows);
    auto raw = std::make_unique<RawXlsxCells>(&g->grid);
    // Removes itself and both files when the function ends; each iteration writes to the same two
    // paths again.
    QTemporaryDir dir;
    const QString exported = dir.filePath(QStringLiteral("grid.xlsx"));
    const QString written = dir.filePath(QStringLiteral("raw.xlsx"));
    double exportSeconds = 0, rawSeconds = 0;
    std::vector<double> ratios;
    qint64 bytes = 0, rawBytes = 0;
    bool rawFirst = true;
    for (auto _ : state) {
        // The two take turns at going first, so that neither always meets the other's
        // file still being flushed.
        double rawTime = 0, exportTime = 0;
        QString error;
        for (int turn = 0; turn < 2; ++turn) {
            QElapsedTimer t;
            t.start();
            // With rawFirst true, turn 0 is the raw writer and turn 1 the export; with it false,
            // the order is reversed. Either way each runs once.
            if ((turn == 0) == rawFirst) {
                if (raw->write(written) != LXW_NO_ERROR)
                    error = QStringLiteral("raw libxlsxwriter failed");
                rawTime = double(t.nsecsElapsed()) / 1e9;
            } else {
                GridExporter::exportGrid(&g->grid, exported, GridExportFormat::Xlsx, {}, &error);
                exportTime = double(t.nsecsElapsed()) / 1e9;
            }
        }
        if (!error.isEmpty()) {
            state.SkipWithError(error.toUtf8().constData());
            return;
        }
        rawFirst = !rawFirst;
        // Under manual timing this is all the library counts, so a minimum time of 2 s means 2 s
        // of exports and the run itself lasts longer.
        state.SetIterationTime(exportTime);
        exportSeconds += exportTime;
        rawSeconds += rawTime;
        ratios.push_back(rawTime > 0 ? exportTime / rawTime : 0);
        bytes = QFileInfo(exported).size();
        rawBytes = QFileInfo(written).size();
    }
    const double n = double(state.iterations());
    state.counters["raw_ms"] = rawSeconds / n * 1000;
    // The middle of the iterations' ratios: one iteration slowed by the machine's load
    // moves it least.
    std::sort(ratios.begin(), ratios.end());
    // Of 5 sorted ratios this takes index 2, the middle one; of an even number, the upper of the
    // two in the middle.
    state.counters["ratio"] = ratios.empty() ? 0 : ratios[ratios.size() / 2];
    state.counters["export_ms"] = exportSeconds / n * 1000;
    state.counters["file_MB"] = double(bytes) / (1024 * 1024);
    state.counters["raw_file_MB"] = double(rawBytes) / (1024 * 1024);
    state.counters["cells"] = double(raw->cellCount());
}
// To reach the minimum time the library may call the function again with more iterations, and each
// call builds its grid anew. The larger sizes fix their iteration count instead.
BENCHMARK(BM_GridExportXlsx)->Arg(10000)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2);
BENCHMARK(BM_GridExportXlsx)->Arg(100000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
// With a single iteration the raw writer goes first and the ratio is that one pair's.
BENCHMARK(BM_GridExportXlsx)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

} // namespace
