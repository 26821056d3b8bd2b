/*
 * Exports a small grid in each of the five formats, reads the file back with a reader for that
 * format and compares the cells with a list built by hand. The readers all reduce a file to the
 * same Sheet map, which leaves empty cells out, so one expected() can serve all formats with a few
 * differences for numbers and dates. The parameterized fixture sets up the table, the grid and a
 * path in a temporary folder, and readBack picks the reader. The single tests at the end cover
 * failed exports, the exact bytes of a text file and the mapping from filter index to format.
 */
#include "platform/grid/GridExporter.h"
#include "platform/xls/XlsWriter.h"
#include "tests/platform/GridTestTable.h"

#include <QDir>
#include <QHeaderView>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <freexl.h>

#include <map>
#include <variant>

#include <gtest/gtest.h>

namespace {

using Value = std::variant<std::monostate, QString, double>;
using Sheet = std::map<std::pair<int, int>, Value>; // (row, column) -> cell

// --- Readers of the written files ------------------------------------------------------------

Sheet readXlsx(const QString &path)
{
    Sheet sheet;
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"),
                {QStringLiteral("-p"), path, QStringLiteral("xl/worksheets/sheet1.xml")});
    EXPECT_TRUE(unzip.waitForFinished(10000));
    QXmlStreamReader xml(unzip.readAllStandardOutput());
    // Position and type are set at a cell's start tag and used when its v or t child turns up
    // later in the stream.
    int row = -1, col = -1;
    QString type;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("c")) {
            const QString ref = xml.attributes().value(QLatin1String("r")).toString();
            const QRegularExpressionMatch m =
                QRegularExpression(QStringLiteral("^([A-Z]+)(\\d+)$")).match(ref);
            // Column letters are a base-26 number with A as 1: "AB" gives 1 * 26 + 2 = 28, and
            // taking off 1 makes it the zero-based column 27.
            col = 0;
            for (QChar ch : m.captured(1))
                col = col * 26 + (ch.unicode() - 'A' + 1);
            col -= 1;
            row = m.captured(2).toInt() - 1;
            type = xml.attributes().value(QLatin1String("t")).toString();
        } else if (xml.name() == QLatin1String("v")) {
            // Text is taken from inline strings only; the shared string table is not consulted.
            sheet[{row, col}] = xml.readElementText().toDouble();
        } else if (xml.name() == QLatin1String("t") && type == QLatin1String("inlineStr")) {
            sheet[{row, col}] = xml.readElementText();
        }
    }
    // Also catches an unzip that delivered nothing, because an empty document ends too early for
    // the parser.
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return sheet;
}

Sheet readXls(const QString &path)
{
    Sheet sheet;
    const void *handle = nullptr;
    EXPECT_EQ(freexl_open(QFile::encodeName(path).constData(), &handle), FREEXL_OK);
    // The expectation above does not stop the function, so a null handle has to be turned away
    // before the calls below.
    if (!handle)
        return sheet;
    EXPECT_EQ(freexl_select_active_worksheet(handle, 0), FREEXL_OK);
    unsigned rows = 0;
    unsigned short cols = 0;
    freexl_worksheet_dimensions(handle, &rows, &cols);
    for (unsigned r = 0; r < rows; ++r)
        for (unsigned short c = 0; c < cols; ++c) {
            FreeXL_CellValue v;
            if (freexl_get_cell_value(handle, r, c, &v) != FREEXL_OK)
                continue;
            // An xls text may sit in the cell itself or in the shared string table. Whole numbers
            // are widened to double below, because a variant compares equal only when both sides
            // hold the same alternative.
            if (v.type == FREEXL_CELL_TEXT || v.type == FREEXL_CELL_SST_TEXT)
                sheet[{int(r), int(c)}] = QString::fromUtf8(v.value.text_value);
            else if (v.type == FREEXL_CELL_DOUBLE)
                sheet[{int(r), int(c)}] = v.value.double_value;
            else if (v.type == FREEXL_CELL_INT)
                sheet[{int(r), int(c)}] = double(v.value.int_value);
        }
    // The texts were copied into QStrings above, so the sheet does not depend on memory that goes
    // with the handle.
    freexl_close(handle);
    return sheet;
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

// Values separated by ",", rows by CRLF; a quoted value may hold "," and doubled quotes.
Sheet readText(const QString &path)
{
    QByteArray bytes = readAll(path);
    // The byte order mark is required, and its three bytes are not part of the first value.
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    bytes.remove(0, 3);
    Sheet sheet;
    // The split comes before the quotes are looked at, so this reader expects values without line
    // breaks.
    const QStringList lines = QString::fromUtf8(bytes).split(QStringLiteral("\r\n"));
    EXPECT_TRUE(lines.last().isEmpty()); // every row ends with CRLF
    // The last piece is the empty text after the final CRLF and is no row: two rows split into
    // three pieces.
    for (int r = 0; r + 1 < lines.size(); ++r) {
        const QString &line = lines[r];
        int c = 0;
        QString value;
        bool quoted = false;
        // Runs one step past the end so that the last value of the line is stored too. The length
        // check comes first, which keeps line[i] from being read at that step.
        for (int i = 0; i <= line.size(); ++i) {
            if (i == line.size() || (!quoted && line[i] == QLatin1Char(','))) {
                // An empty value gets no entry, but the column still counts. SH005 has no date,
                // and its state must still land in column 5.
                if (!value.isEmpty())
                    sheet[{r, c}] = value;
                value.clear();
                ++c;
            } else if (line[i] == QLatin1Char('"')) {
                // Inside quotes a doubled quote stands for one, and the second is skipped. Any
                // other quote opens or closes the quoted part, so "丙,公司" in quotes stays one
                // value.
                if (quoted && i + 1 < line.size() && line[i + 1] == QLatin1Char('"'))
                    value += line[++i];
                else
                    quoted = !quoted;
            } else {
                value += line[i];
            }
        }
    }
    return sheet;
}

Sheet readHtml(const QString &path)
{
    const QString html = QString::fromUtf8(readAll(path));
    Sheet sheet;
    int r = 0;
    // The dot does not match a line break, so a row is found only if it stands on a single line of
    // the file.
    const QRegularExpression rowRe(QStringLiteral("<tr[^>]*>(.*?)</tr>"));
    const QRegularExpression cellRe(QStringLiteral("<t[dh][^>]*>(.*?)</t[dh]>"));
    for (auto rows = rowRe.globalMatch(html); rows.hasNext(); ++r) {
        int c = 0;
        for (auto cells = cellRe.globalMatch(rows.next().captured(1)); cells.hasNext(); ++c) {
            QString t = cells.next().captured(1);
            // The ampersand must be decoded last. Otherwise the escaped text &amp;lt; would become
            // &lt; and then wrongly <.
            t.replace(QStringLiteral("&lt;"), QStringLiteral("<"))
                .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
            if (!t.isEmpty())
                sheet[{r, c}] = t;
        }
    }
    return sheet;
}

Sheet readXml(const QString &path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&f);
    Sheet sheet;
    // Starts before the first row because each row element steps forward before its cells are
    // read.
    int r = -1, c = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        const auto n = xml.name();
        if (n == QLatin1String("columns") || n == QLatin1String("row") || n == QLatin1String("footer") ||
            n == QLatin1String("groupfooter")) {
            ++r;
            c = 0;
        } else if (n == QLatin1String("group")) {
            // A group title is a row with a single text in column 0. If the element had child
            // elements, readElementText would raise an error, which the check at the end reports.
            ++r;
            sheet[{r, 0}] = xml.readElementText();
        } else if (n == QLatin1String("cell") || n == QLatin1String("column")) {
            const QString t = xml.readElementText();
            // As in the other readers, an empty cell leaves no entry but still moves the column
            // on.
            if (!t.isEmpty())
                sheet[{r, c}] = t;
            ++c;
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return sheet;
}

Sheet readBack(GridExportFormat f, const QString &path)
{
    switch (f) {
    case GridExportFormat::Xlsx:
        return readXlsx(path);
    case GridExportFormat::Xls:
        return readXls(path);
    case GridExportFormat::Text:
        return readText(path);
    case GridExportFormat::Html:
        return readHtml(path);
    case GridExportFormat::Xml:
        return readXml(path);
    }
    return {};
}

bool spreadsheet(GridExportFormat f)
{
    return f == GridExportFormat::Xlsx || f == GridExportFormat::Xls;
}

// The cells every format must hold: texts as the grid shows them; in spreadsheets numbers
// as numbers, and in xlsx dates as date serials.
Sheet expected(GridExportFormat f, const std::vector<int> &tableRows)
{
    // One record as the formats show it: the texts for text, html and xml, the numbers for
    // spreadsheets. The serial is used by xlsx alone.
    struct Note
    {
        QString code, company, qtyText, amtText, date, state;
        double qty, amt, serial;
    };
    // Must agree with the rows FillGridTestTable loads, in the same order, since tableRows indexes
    // this array with 0 to 4. The serials count days as Excel does: 45139 is 1 August 2023 and
    // each later day adds 1.
    const Note notes[] = {
        {"SH001", "甲公司", "5.00", "12.50", "2023-08-01", "待审核", 5, 12.5, 45139},
        {"SH002", "乙公司", "0.00", "1,234.50", "2023-08-02", "已审核", 0, 1234.5, 45140},
        {"SH003", "甲公司", "2.50", "0.10", "2023-08-03", "已作废", 2.5, 0.1, 45141},
        {"SH004", "丙,公司", "10.00", "100.00", "2023-08-04", "已审核", 10, 100, 45142},
        {"SH005", "乙公司", "1.00", "3.00", "", "待审核", 1, 3, 0},
    };
    Sheet s;
    const QStringList header{"单号", "客户名称", "数量", "金额", "日期", "状态"};
    for (int c = 0; c < header.size(); ++c)
        s[{0, c}] = header[c];
    int r = 1;
    for (int tr : tableRows) {
        const Note &n = notes[tr];
        s[{r, 0}] = n.code;
        s[{r, 1}] = n.company;
        if (spreadsheet(f)) {
            s[{r, 2}] = n.qty;
            s[{r, 3}] = n.amt;
        } else {
            s[{r, 2}] = n.qtyText;
            s[{r, 3}] = n.amtText;
        }
        // A missing date must leave no entry, to match the readers. The xls file is expected to
        // hold its dates as text although its numbers are real numbers.
        if (!n.date.isEmpty()) {
            if (f == GridExportFormat::Xlsx)
                s[{r, 4}] = n.serial;
            else
                s[{r, 4}] = n.date;
        }
        s[{r, 5}] = n.state;
        ++r;
    }
    return s;
}

std::string show(const Sheet &s)
{
    std::string out;
    // The map is ordered by row and then column, so two printed sheets can be compared from left
    // to right. Numbers print with six decimals, 12.5 as 12.500000.
    for (const auto &[at, v] : s) {
        out += std::to_string(at.first) + ":" + std::to_string(at.second) + "=";
        if (const QString *t = std::get_if<QString>(&v))
            out += t->toStdString();
        else if (const double *d = std::get_if<double>(&v))
            out += std::to_string(*d);
        out += " ";
    }
    return out;
}

// Prepares a fresh grid over the five test records for every test and format.
class GridExporterTest : public ::testing::TestWithParam<GridExportFormat>
{
protected:
    void SetUp() override
    {
        FillGridTestTable(table);
        grid.setColumns(GridTestColumns());
        grid.setTable(&table);
        // A fatal failure in SetUp keeps the test body from running with an unusable path. The
        // file name is not ASCII, so all the writers have to cope with that.
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("送货查询.") + GridExporter::extension(GetParam()));
    }
    Sheet expect(const std::vector<int> &rows) { return expected(GetParam(), rows); }
    // Declared before the grid so that it is destroyed after it, as the grid was given its
    // address.
    MemTable table;
    DataGrid grid;
    QTemporaryDir dir;
    QString path;
};

TEST_P(GridExporterTest, WritesEveryRowAndReadsBackTheSameCells)
{
    QString error;
    ASSERT_TRUE(GridExporter::exportGrid(&grid, path, GetParam(), {}, &error)) << error.toStdString();
    const Sheet got = readBack(GetParam(), path);
    const Sheet want = expect({0, 1, 2, 3, 4});
    EXPECT_EQ(got, want) << "got " << show(got) << "\nwant " << show(want);
}

// The ticks are set by table row in rising order after the sort, yet the file must follow the
// display: 4, 2, 0.
TEST_P(GridExporterTest, OnlyTheTickedRowsInDisplayOrder)
{
    grid.sortByColumn(0, Qt::DescendingOrder);
    for (int tr : {0, 2, 4})
        grid.setRowChecked(tr, true);
    GridExporter::Options o;
    o.checkedRowsOnly = true;
    QString error;
    ASSERT_TRUE(GridExporter::exportGrid(&grid, path, GetParam(), o, &error)) << error.toStdString();
    const Sheet got = readBack(GetParam(), path);
    const Sheet want = expect({4, 2, 0});
    EXPECT_EQ(got, want) << "got " << show(got) << "\nwant " << show(want);
}

TEST_P(GridExporterTest, HiddenAndMovedColumnsAsTheHeaderShowsThem)
{
    grid.setColumnHidden(1, true);
    // moveSection counts visual positions, including the hidden column. The header becomes 1
    // (hidden), 2, 3, 4, 0, 5, so the file shows 数量 first and 单号 in column 3.
    grid.horizontalHeader()->moveSection(0, 4); // 单号 to the far right of the shown ones
    QString error;
    ASSERT_TRUE(GridExporter::exportGrid(&grid, path, GetParam(), {}, &error)) << error.toStdString();
    const Sheet got = readBack(GetParam(), path);
    EXPECT_EQ(got.at({0, 0}), Value(QStringLiteral("数量")));
    EXPECT_EQ(got.at({0, 3}), Value(QStringLiteral("单号")));
    EXPECT_EQ(got.at({1, 3}), Value(QStringLiteral("SH001")));
    // Five shown columns fill 0 to 4, so nothing may appear in column 5. The at() calls above
    // throw if a cell is missing, which also fails the test.
    EXPECT_EQ(got.count({0, 5}), 0u);
}

TEST_P(GridExporterTest, CollapsedGroupsAreWrittenExpandedWithTheirSummaries)
{
    grid.addFooterSummary(GridSummaryItem{"billcode", SummaryKind::Count, SummaryPosition::Footer, "合计"});
    grid.addFooterSummary(GridSummaryItem{"amt", SummaryKind::Sum, SummaryPosition::Footer, "0.00"});
    grid.addGroupSummary(GridSummaryItem{"qty", SummaryKind::Sum, SummaryPosition::Footer, "0.00"});
    grid.setGroupFields({QStringLiteral("companyname")});
    // Collapsed, the grid shows just the three group titles, so the notes reach the file only if
    // the export opens the groups.
    grid.collapseAllGroups();
    QString error;
    ASSERT_TRUE(GridExporter::exportGrid(&grid, path, GetParam(), {}, &error)) << error.toStdString();
    EXPECT_EQ(grid.gridModel()->rowCount(), 3 + 5 + 3); // the export expanded them
    const Sheet got = readBack(GetParam(), path);
    // header, 3 × (group, notes, group footer), footer
    const int last = 1 + 3 + 5 + 3;
    // Counts the titles by their caption prefix. Column 0 is tested for text first because
    // std::get throws when the cell holds a number.
    int groups = 0;
    for (int r = 1; r < last; ++r)
        if (got.count({r, 0}) && std::get_if<QString>(&got.at({r, 0})) &&
            std::get<QString>(got.at({r, 0})).startsWith(QStringLiteral("客户名称 : ")))
            ++groups;
    EXPECT_EQ(groups, 3) << show(got);
    EXPECT_EQ(got.at({last, 0}), Value(QStringLiteral("合计")));
    // The sum is 12.5 + 1234.5 + 0.1 + 100 + 3. The format "0.00" has no thousands separator, so
    // the text is 1350.10 and not 1,350.10.
    if (spreadsheet(GetParam()))
        EXPECT_EQ(got.at({last, 3}), Value(1350.1));
    else
        EXPECT_EQ(got.at({last, 3}), Value(QStringLiteral("1350.10")));
}

// The file extension names the test instance, so extensions have to be distinct and free of dots.
INSTANTIATE_TEST_SUITE_P(EveryFormat, GridExporterTest,
                         ::testing::Values(GridExportFormat::Xlsx, GridExportFormat::Xls,
                                           GridExportFormat::Text, GridExportFormat::Html,
                                           GridExportFormat::Xml),
                         [](const auto &info) { return GridExporter::extension(info.param).toStdString(); });

TEST(GridExporter, FailureLeavesTheOldFileAndSaysWhy)
{
    // More rows than an Excel 2003 sheet holds.
    MemTable t;
    // The grid gets no columns of its own here and shows the table's single field.
    t.setColumns({MemColumn::make(QStringLiteral("qty"), FieldDataType::Int32)});
    t.reserveRows(XlsWriter::kMaxRows);
    // The records alone fill the sheet, so the title row makes it one row too many.
    for (int i = 0; i < XlsWriter::kMaxRows; ++i) {
        t.addLoadedRow();
        t.setLoadedInt(0, i);
    }
    t.open();
    DataGrid grid;
    grid.setTable(&t);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("old.xls"));
    {
        // The inner scope closes the file, so its bytes are on disk before the export tries to
        // replace it.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    QString error;
    EXPECT_FALSE(GridExporter::exportGrid(&grid, path, GridExportFormat::Xls, {}, &error));
    // The message has to name the row limit, not just report a failure.
    EXPECT_TRUE(error.contains(QStringLiteral("65536"))) << error.toStdString();
    EXPECT_EQ(readAll(path), QByteArray("old"));
    // Hidden files are counted as well, so a half-written temporary file left beside the old one
    // would be noticed.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);

    // Two paths into a folder that does not exist, and one empty path.
    const struct
    {
        GridExportFormat format;
        QString path;
    } bad[] = {
        {GridExportFormat::Xlsx, dir.filePath(QStringLiteral("nofolder/a.xlsx"))},
        {GridExportFormat::Text, dir.filePath(QStringLiteral("nofolder/a.txt"))},
        {GridExportFormat::Xml, QString()},
    };
    for (const auto &b : bad) {
        // Cleared each time, so that a message from the previous export cannot satisfy the check
        // below.
        error.clear();
        EXPECT_FALSE(GridExporter::exportGrid(&grid, b.path, b.format, {}, &error)) << b.path.toStdString();
        EXPECT_FALSE(error.isEmpty());
    }
}

TEST(GridExporter, TextRowsAreBareValuesJoinedByCommas)
{
    MemTable t;
    FillGridTestTable(t);
    DataGrid grid;
    grid.setColumns({GridColumn::make("billcode", "单号"), GridColumn::make("companyname", "客户")});
    grid.setTable(&t);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.txt"));
    QString error;
    ASSERT_TRUE(GridExporter::exportGrid(&grid, path, GridExportFormat::Text, {}, &error));
    // Compared as raw bytes because readText would also accept needless quotes. Only the name
    // containing a comma may be quoted.
    const QByteArray want =
        "\xEF\xBB\xBF"
        "单号,客户\r\nSH001,甲公司\r\nSH002,乙公司\r\nSH003,甲公司\r\nSH004,\"丙,公司\"\r\n"
        "SH005,乙公司\r\n";
    EXPECT_EQ(readAll(path), want);
}

TEST(GridExporter, FilterIndexesMapToTheFiveFormats)
{
    // The indexes start at 1, so 0 and 6 are the nearest values outside the range and must be
    // refused.
    const std::pair<int, const char *> cases[] = {
        {1, "xlsx"}, {2, "xls"}, {3, "txt"}, {4, "html"}, {5, "xml"}};
    for (const auto &[index, ext] : cases) {
        GridExportFormat f{};
        ASSERT_TRUE(GridExporter::formatFromIndex(index, f));
        EXPECT_EQ(GridExporter::extension(f), QString::fromLatin1(ext));
    }
    GridExportFormat f{};
    EXPECT_FALSE(GridExporter::formatFromIndex(0, f));
    EXPECT_FALSE(GridExporter::formatFromIndex(6, f));
}

} // namespace
