/*
 * Exports one grid full of awkward cell values to xlsx and compares the sheet and style parts byte
 * for byte with stored files. fillMixedTable loads the rows and mixedColumns lays the grid columns
 * over them, so an edit to either can change the bytes and call for new stored files. Each
 * parameter set then adds sorting, grouping or ticks to that grid before the export. The result is
 * unpacked by the external unzip program, which has to be on the path, while the expected parts
 * are read from the source tree.
 */
#include "core/numbers/NumberText.h"
#include "platform/data/MemTable.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/GridExporter.h"
#include "platform/grid/GridNumberText.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The xlsx writer reads the data cells of a grid itself, for speed. The sheet and styles
// it writes for a table of every kind of cell are kept here as written by the generic
// cell walk: they must not change by one byte.
namespace {

QByteArray gridExportXlsxPart(const QString &path, const char *member)
{
    // With -p, unzip sends the one named member to standard output, so nothing is unpacked to
    // disk. If it cannot start or needs more than ten seconds, the expectation fails but the
    // function still returns whatever was read, possibly nothing.
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), path, QString::fromLatin1(member)});
    EXPECT_TRUE(unzip.waitForFinished(10000));
    return unzip.readAllStandardOutput();
}

QByteArray gridExportXlsxGolden(const char *name)
{
    // DELIVERY_SOURCE_DIR must be a string literal macro, because it is joined to the literal
    // after it at compile time. A file that cannot be opened fails the test by name and yields an
    // empty array.
    QFile f(QStringLiteral(DELIVERY_SOURCE_DIR "/tests/platform/data/") + QString::fromLatin1(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return f.readAll();
}

// Text with markup, quotes and control characters, a text longer than a cell holds, every
// number kind, dates with and without a time, times, yes/no, combo and image-combo
// columns, NULLs everywhere, and a grid column without a table field.
void fillMixedTable(MemTable &t)
{
    // The formatter is set through a static call, not on the table, so it has to be in place
    // before the export turns cells into text.
    GridNumberText::setFormatter(&NumberText::format);
    // The loading code below addresses fields by their position in this list, 0 for code up to 14
    // for group. A field inserted in the middle shifts all the later indexes.
    t.setColumns({MemColumn::make(QStringLiteral("code"), FieldDataType::WideString, 20),
                  MemColumn::make(QStringLiteral("name"), FieldDataType::WideString, 50),
                  MemColumn::make(QStringLiteral("memo"), FieldDataType::WideMemo),
                  MemColumn::make(QStringLiteral("count"), FieldDataType::Int32),
                  MemColumn::make(QStringLiteral("big"), FieldDataType::Int64),
                  MemColumn::make(QStringLiteral("qty"), FieldDataType::Double),
                  MemColumn::make(QStringLiteral("price"), FieldDataType::Currency),
                  MemColumn::make(QStringLiteral("amt"), FieldDataType::Currency),
                  MemColumn::make(QStringLiteral("day"), FieldDataType::Date),
                  MemColumn::make(QStringLiteral("stamp"), FieldDataType::DateTime),
                  MemColumn::make(QStringLiteral("at"), FieldDataType::Time),
                  MemColumn::make(QStringLiteral("done"), FieldDataType::Boolean),
                  MemColumn::make(QStringLiteral("state"), FieldDataType::Int32),
                  MemColumn::make(QStringLiteral("unit"), FieldDataType::WideString, 10),
                  MemColumn::make(QStringLiteral("group"), FieldDataType::WideString, 10)});
    // This makes 33,001 characters, above the 32,767 an Excel cell can hold. The last one differs
    // from the rest, so it shows whether the end was cut.
    const QString longText = QString(33000, QChar(u'长')) + QStringLiteral("尾");
    for (int i = 0; i < 12; ++i) {
        t.addLoadedRow();
        // True for rows 4 and 9, which hold NULL in every field except group.
        const bool nulls = i % 5 == 4;
        auto text = [&](int col, const QString &v) {
            if (nulls)
                t.setLoadedNull(col);
            else
                t.setLoadedText(col, QString(v));
        };
        text(0, QStringLiteral("SH%1").arg(i, 3, 10, QLatin1Char('0')));
        // Rows 0, 3 and 6 get markup characters, rows 1, 7 and 10 a tab, control characters and a
        // surrogate pair, and rows 2, 5, 8 and 11 an empty string, loaded as text and not as NULL.
        // Row 7 ends in half a surrogate pair, which has no valid UTF-8 form.
        text(1, i % 3 == 0   ? QStringLiteral("甲<公司> & \"乙\"")
                : i % 3 == 1 ? QStringLiteral("tab\there\x01\x1f end ") + QChar(0xD83D) + QChar(0xDE9A) +
                                   (i == 7 ? QString(QChar(0xD800)) : QString())
                             : QString());
        text(2, i == 2 ? longText : QStringLiteral("line\nbreak"));
        if (nulls) {
            for (int c = 3; c <= 12; ++c)
                t.setLoadedNull(c);
        } else {
            t.setLoadedInt(3, i - 6);
            // The magnitude is 2^53 + 1, the first whole number a double cannot hold, so a detour
            // through double would change the last digit.
            t.setLoadedInt(4, 9007199254740993LL * (i % 2 ? 1 : -1));
            // Steps of 1.125 are exact in binary and need three decimals, such as -1.875 in row 1.
            // The price below is inexact instead: 0.1 * 3 is slightly more than 0.3.
            t.setLoadedFloat(5, i * 1.125 - 3);
            t.setLoadedFloat(6, 0.1 * i);
            t.setLoadedFloat(7, 1234567.891 * i);
            // Dates are loaded as Julian day numbers, running from 1 to 12 August 2023.
            t.setLoadedInt(8, QDate(2023, 8, 1 + i).toJulianDay());
            // Even rows fall on midnight, odd rows carry a time with half a second.
            t.setLoadedInt(9, MemTable::dateTimeToStored(QDateTime(
                                  QDate(2023, 8, 1 + i), i % 2 ? QTime(13, 45, 30, 500) : QTime(0, 0))));
            // Times are loaded as milliseconds since midnight: 08:00 in row 0 is 28,800,000 and
            // each row adds 60,000.
            t.setLoadedInt(10, QTime(8, i, 0).msecsSinceStartOfDay());
            t.setLoadedInt(11, i % 2);
            t.setLoadedInt(12, i % 3);
        }
        text(13, i % 2 ? QStringLiteral("箱") : QStringLiteral("个"));
        // Loaded without the NULL check, so grouping gives exactly two groups: rows 0 to 6 and
        // rows 7 to 11.
        t.setLoadedText(14, i < 7 ? QStringLiteral("一组") : QStringLiteral("二组"));
    }
    t.open();
}

QVector<GridColumn> mixedColumns()
{
    GridColumn qty =
        GridColumn::make(QStringLiteral("qty"), QStringLiteral("数量"), 60, GridEditorKind::Currency);
    qty.decimalPlaces = 3;
    GridColumn price =
        GridColumn::make(QStringLiteral("price"), QStringLiteral("单价"), 60, GridEditorKind::Calculator);
    GridColumn amt =
        GridColumn::make(QStringLiteral("amt"), QStringLiteral("金额"), 90, GridEditorKind::Currency);
    amt.displayFormat = QStringLiteral("#,##0.00");
    GridColumn state =
        GridColumn::make(QStringLiteral("state"), QStringLiteral("状态"), 70, GridEditorKind::ImageCombo);
    // The table also holds state 2, in rows 2, 5, 8 and 11, so the export meets a value that has
    // no item here.
    state.imageItems = {{0, QStringLiteral("待审核"), {}}, {1, QStringLiteral("已审核"), {}}};
    GridColumn unit =
        GridColumn::make(QStringLiteral("unit"), QStringLiteral("单位"), 40, GridEditorKind::ComboBox);
    unit.comboItems = {QStringLiteral("个"), QStringLiteral("箱")};
    // Shows the text field unit a second time, so a progress bar column gets values that are not
    // numbers.
    GridColumn progress =
        GridColumn::make(QStringLiteral("unit"), QStringLiteral("进度"), 40, GridEditorKind::ProgressBar);
    GridColumn hidden = GridColumn::make(QStringLiteral("name"), QStringLiteral("隐藏"), 40);
    hidden.visible = false;
    // The order matters: the test sorts by index 7, which is amt in this list.
    return {GridColumn::make(QStringLiteral("code"), QStringLiteral("单号"), 80),
            GridColumn::make(QStringLiteral("name"), QStringLiteral("名称"), 120),
            GridColumn::make(QStringLiteral("memo"), QStringLiteral("备注"), 120),
            GridColumn::make(QStringLiteral("count"), QStringLiteral("件数"), 50),
            GridColumn::make(QStringLiteral("big"), QStringLiteral("大数"), 50),
            qty,
            price,
            amt,
            GridColumn::make(QStringLiteral("day"), QStringLiteral("日期"), 90, GridEditorKind::Date),
            GridColumn::make(QStringLiteral("stamp"), QStringLiteral("时间"), 120, GridEditorKind::Date),
            GridColumn::make(QStringLiteral("at"), QStringLiteral("时刻"), 60),
            GridColumn::make(QStringLiteral("done"), QStringLiteral("完成"), 40, GridEditorKind::CheckBox),
            state,
            unit,
            GridColumn::make(QStringLiteral("nosuchfield"), QStringLiteral("无字段"), 40),
            progress,
            hidden};
}

struct GridExportXlsxCase
{
    // Becomes part of the stored file's name and the gtest case name, so it may hold only letters,
    // digits and underscores.
    const char *name;
    bool grouped;
    bool sorted;
    bool checkedOnly;
};

class GridExportXlsxTest : public ::testing::TestWithParam<GridExportXlsxCase>
{
};

TEST_P(GridExportXlsxTest, WritesTheSameSheetAndStylesAsTheCellWalk)
{
    const GridExportXlsxCase &c = GetParam();
    MemTable table;
    fillMixedTable(table);
    DataGrid grid;
    grid.setColumns(mixedColumns());
    grid.setTable(&table);
    grid.addFooterSummary(GridSummaryItem{"code", SummaryKind::Count, SummaryPosition::Footer, "合计"});
    grid.addFooterSummary(GridSummaryItem{"amt", SummaryKind::Sum, SummaryPosition::Footer, "#,##0.00"});
    grid.addFooterSummary(GridSummaryItem{"qty", SummaryKind::Max, SummaryPosition::Footer, ""});
    // The "grouped" and "ticked" cases both group, which adds group title and subtotal rows
    // between the data rows.
    if (c.grouped) {
        grid.addGroupSummary(GridSummaryItem{"count", SummaryKind::Sum, SummaryPosition::Footer, "0"});
        grid.setGroupFields({QStringLiteral("group")});
    }
    if (c.sorted)
        grid.sortByColumn(7, Qt::DescendingOrder);
    GridExporter::Options options;
    if (c.checkedOnly) {
        options.checkedRowsOnly = true;
        // These are table rows. Row 2 has the overlong text, row 4 is a NULL row, and both groups
        // have ticked rows.
        for (int tr : {1, 2, 4, 8, 11})
            grid.setRowChecked(tr, true);
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("mixed.xlsx"));
    QString error;
    // A failed export ends the case here, since there would be no file to unpack.
    ASSERT_TRUE(GridExporter::exportGrid(&grid, path, GridExportFormat::Xlsx, options, &error))
        << error.toStdString();
    // Cells in the sheet refer to their formats by index into styles.xml, so the two parts only
    // make sense when compared together.
    for (const char *member : {"xl/worksheets/sheet1.xml", "xl/styles.xml"}) {
        const QByteArray got = gridExportXlsxPart(path, member);
        // For the plain case this gives GridExportMixed.plain.sheet1.xml and
        // GridExportMixed.plain.styles.xml.
        const QString golden =
            QStringLiteral("GridExportMixed.%1.%2")
                .arg(QString::fromLatin1(c.name), QFileInfo(QString::fromLatin1(member)).fileName());
        const QByteArray want = gridExportXlsxGolden(golden.toLatin1().constData());
        // The temporary folder is deleted when the test ends, so the differing part is kept in the
        // system's temporary folder under the stored file's name, ready for a diff.
        if (got != want) {
            QFile out(QDir::temp().filePath(golden));
            if (out.open(QIODevice::WriteOnly))
                out.write(got);
        }
        // Two empty arrays would compare equal, so an empty expected part has to fail by itself.
        EXPECT_FALSE(want.isEmpty()) << golden.toStdString();
        EXPECT_TRUE(got == want) << golden.toStdString() << " differs; written to "
                                 << QDir::temp().filePath(golden).toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Grids, GridExportXlsxTest,
                         ::testing::Values(GridExportXlsxCase{"plain", false, false, false},
                                           GridExportXlsxCase{"sorted", false, true, false},
                                           GridExportXlsxCase{"grouped", true, true, false},
                                           GridExportXlsxCase{"ticked", true, false, true}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
