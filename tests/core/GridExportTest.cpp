/*
 * Tests the export of a grid to a file, from the proposed name to the bytes written, and the
 * shared grid styles. The fixture fixes the clock, puts a grid with five rows into a titled window
 * and replaces the file dialog by a chooser that records what it was offered and returns a
 * prepared answer. Each test sets that answer, calls ExportGridToFile and then compares its return
 * value, the messages shown and the file on disk. The message recorder answers the overwrite
 * question in place of a user.
 */
#include "core/grid/GridExport.h"
#include "core/runtime/Clock.h"
#include "core/grid/GridStyles.h"
#include "core/runtime/MessageSink.h"
#include "core/session/Session.h"
#include "platform/data/MemTable.h"
#include "platform/grid/DataGrid.h"
#include "tests/support/MessageRecorder.h"

#include <QFile>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// Row i gets the code SH followed by i + 1 padded to three digits, and i + 1 as quantity, so row 0
// is SH001 with 1. With rows at 0 the table is open but empty.
void fill(MemTable &t, int rows)
{
    t.setColumns({MemColumn::make(QStringLiteral("billcode"), FieldDataType::WideString, 20),
                  MemColumn::make(QStringLiteral("qty"), FieldDataType::Double)});
    for (int i = 0; i < rows; ++i) {
        t.addLoadedRow();
        t.setLoadedText(0, QStringLiteral("SH%1").arg(i + 1, 3, 10, QLatin1Char('0')));
        t.setLoadedFloat(1, i + 1);
    }
    t.open();
}

// A file that cannot be opened reads as empty, so a missing export fails the comparison in the
// test.
QByteArray gridExportReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Holds the window, grid, table and output folder shared by the tests. With answer unset the
// chooser behaves like a cancelled dialog; choose() fills it in.
class GridExportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The proposed names end in the current time, so it is fixed to make 20230807140509
        // predictable.
        Clock::setFixed(QDateTime(QDate(2023, 8, 7), QTime(14, 5, 9)));
        window.setWindowTitle(QStringLiteral("送货查询"));
        grid = new DataGrid(&window);
        fill(table, 5);
        grid->setColumns({GridColumn::make("billcode", "单号"), GridColumn::make("qty", "数量")});
        grid->setTable(&table);
        ASSERT_TRUE(dir.isValid());
        // The chooser is set globally and captures this fixture, so TearDown has to clear it
        // before the fixture is gone.
        SetGridExportFileChooser([this](QWidget *, const QString &proposed, const QString &filter) {
            proposedNames << proposed;
            filters << filter;
            if (!answer)
                return std::optional<GridExportChoice>();
            return answer;
        });
    }
    void TearDown() override
    {
        SetGridExportFileChooser({});
        Clock::clearFixed();
    }
    // filterIndex counts from 1 in the order of the offered filters: 1 is xlsx, 2 xls, 3 txt, 4
    // html and 5 xml.
    void choose(const QString &name, int filterIndex) { answer = GridExportChoice{name, filterIndex}; }

    QWidget window;
    DataGrid *grid = nullptr;
    MemTable table;
    QTemporaryDir dir;
    MessageRecorder boxes;
    std::optional<GridExportChoice> answer;
    QStringList proposedNames;
    QStringList filters;
};

TEST_F(GridExportTest, ProposedNamesFromWindowTabAndClock)
{
    EXPECT_EQ(ProposedExportName(&window, grid), QStringLiteral("送货查询_20230807140509"));
    // Without a window the title part is empty, but the underscore before the time remains.
    EXPECT_EQ(ProposedExportName(nullptr, grid), QStringLiteral("_20230807140509"));

    // A grid lying right on a tab page takes the tab's caption too.
    QTabWidget tabs(&window);
    auto *page = new QWidget;
    tabs.addTab(new QWidget, QStringLiteral("主项"));
    tabs.addTab(page, QStringLiteral("明细"));
    auto *onTab = new DataGrid(page);
    EXPECT_EQ(ProposedExportName(&window, onTab), QStringLiteral("送货查询_明细_20230807140509"));
    // Deeper inside a page it does not.
    auto *inner = new QWidget(page);
    auto *deeper = new DataGrid(inner);
    EXPECT_EQ(ProposedExportName(&window, deeper), QStringLiteral("送货查询_20230807140509"));
    // Separators and ".." never reach the file name.
    tabs.setTabText(1, QStringLiteral("../a/b\\c"));
    window.setWindowTitle(QStringLiteral("x/..y"));
    // Slashes and backslashes are dropped first and a remaining ".." shrinks to one dot: "x/..y"
    // becomes "x..y" and then "x.y", and the tab's text becomes ".abc".
    EXPECT_EQ(ProposedExportName(&window, onTab), QStringLiteral("x.y_.abc_20230807140509"));
}

TEST_F(GridExportTest, EmptyGridSaysSoAndAsksForNoFile)
{
    MemTable empty;
    fill(empty, 0);
    grid->setTable(&empty);
    EXPECT_FALSE(ExportGridToFile(&window, grid));
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("当前无数据！")});
    EXPECT_EQ(boxes.last().title, QStringLiteral("提示"));
    // The chooser was never called: the check for rows comes before the question for a name.
    EXPECT_TRUE(proposedNames.isEmpty());
}

TEST_F(GridExportTest, CancelledDialogEndsSilently)
{
    // No answer was prepared, so the chooser reports a cancel. The export returns false without a
    // message, unlike a failed one.
    EXPECT_FALSE(ExportGridToFile(&window, grid));
    EXPECT_EQ(boxes.count(), 0);
    EXPECT_EQ(proposedNames, QStringList{QStringLiteral("送货查询_20230807140509")});
    EXPECT_EQ(filters.value(0).split(QStringLiteral(";;")),
              (QStringList{"Excel2007 文件(*.xlsx)", "Excel2003 文件(*.xls)", "文本文件(*.txt)",
                           "HTML文件(*.html)", "XML文件(*.xml)"}));
}

TEST_F(GridExportTest, WritesTheChosenTypeAndReportsTheTrimmedName)
{
    const QString path = dir.filePath(QStringLiteral("送货.txt"));
    // The blanks around the path must be gone both from the file's name and from the path in the
    // message.
    choose(QStringLiteral("  ") + path + QStringLiteral(" "), 3);
    EXPECT_TRUE(ExportGridToFile(&window, grid));
    // The text file starts with the UTF-8 byte order mark, separates fields by commas, ends lines
    // with CR LF and writes the quantity 1 without decimals.
    EXPECT_TRUE(gridExportReadAll(path).startsWith("\xEF\xBB\xBF单号,数量\r\nSH001,1\r\n"));
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("导出成功！已保存到本机电脑上：") + path});

    // Without an extension the name takes the chosen type's.
    boxes.clear();
    choose(dir.filePath(QStringLiteral("无后缀")), 5);
    EXPECT_TRUE(ExportGridToFile(&window, grid));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("无后缀.xml"))));
}

TEST_F(GridExportTest, ExistingFileIsOverwrittenOnlyAfterYes)
{
    const QString path = dir.filePath(QStringLiteral("a.txt"));
    {
        // The inner block closes the file before the export runs, so "old" is on disk and the file
        // is not held open.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    choose(path, 3);
    boxes.answerNext(MessageSink::Answer::No);
    EXPECT_FALSE(ExportGridToFile(&window, grid));
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().text, QStringLiteral("文件名已存在，是否覆盖？"));
    EXPECT_EQ(boxes.last().title, QStringLiteral("询问"));
    EXPECT_EQ(boxes.last().icon, MessageSink::Icon::Question);
    EXPECT_EQ(boxes.last().buttons, MessageSink::Buttons::YesNo);
    // After No the old content must still be there, so the file may not be opened for writing
    // before the question is answered.
    EXPECT_EQ(gridExportReadAll(path), QByteArray("old"));

    boxes.clear();
    boxes.answerNext(MessageSink::Answer::Yes);
    EXPECT_TRUE(ExportGridToFile(&window, grid));
    EXPECT_EQ(boxes.texts().last(), QStringLiteral("导出成功！已保存到本机电脑上：") + path);
    EXPECT_TRUE(gridExportReadAll(path).contains("SH005"));
}

TEST_F(GridExportTest, WithRowCheckBoxesOnlyTheTickedRowsInEveryFormat)
{
    grid->setRowCheckBoxesVisible(true);
    // Rows count from 0, so 1, 2 and 4 are SH002, SH003 and SH005.
    for (int tr : {1, 2, 4})
        grid->setRowChecked(tr, true);
    const QString path = dir.filePath(QStringLiteral("ticked.txt"));
    choose(path, 3);
    EXPECT_TRUE(ExportGridToFile(&window, grid));
    EXPECT_EQ(gridExportReadAll(path), QByteArray("\xEF\xBB\xBF单号,数量\r\nSH002,2\r\nSH003,3\r\nSH005,5\r\n"));

    for (int index : {1, 2, 4, 5}) {
        // The names have no extension and receive the one of their type, which is why ticked4.html
        // and ticked5.xml are read below. None of them exists yet, so no overwrite question comes
        // up.
        const QString other = dir.filePath(QStringLiteral("ticked%1").arg(index));
        choose(other, index);
        EXPECT_TRUE(ExportGridToFile(&window, grid)) << index;
    }
    const QByteArray html = gridExportReadAll(dir.filePath(QStringLiteral("ticked4.html")));
    EXPECT_TRUE(html.contains("SH002") && html.contains("SH003") && html.contains("SH005"));
    EXPECT_FALSE(html.contains("SH001") || html.contains("SH004"));
    const QByteArray xml = gridExportReadAll(dir.filePath(QStringLiteral("ticked5.xml")));
    EXPECT_EQ(xml.count("<row>"), 3);

    // Without check boxes every row goes out, ticks or not.
    grid->setRowCheckBoxesVisible(false);
    choose(path, 3);
    // The path was already written at the start of this test, so this export asks before
    // overwriting and needs a Yes.
    boxes.answerNext(MessageSink::Answer::Yes);
    EXPECT_TRUE(ExportGridToFile(&window, grid));
    EXPECT_TRUE(gridExportReadAll(path).contains("SH001"));
}

TEST_F(GridExportTest, FailedExportTellsWhyAndClaimsNoSuccess)
{
    // The folders in this path do not exist and the export is not expected to create them.
    choose(dir.filePath(QStringLiteral("missing/folder/a.xlsx")), 1);
    EXPECT_FALSE(ExportGridToFile(&window, grid));
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_TRUE(boxes.last().text.startsWith(QStringLiteral("导出失败！\r\n原因：")))
        << boxes.last().text.toStdString();
    // The text has to be longer than its fixed beginning, so an actual reason must follow it.
    EXPECT_GT(boxes.last().text.size(), QStringLiteral("导出失败！\r\n原因：").size());
}

// Needs no window, clock or chooser and so runs outside the fixture. The empty text is checked
// against both the session and the literal, which also fixes the session's default.
TEST(GridStyles, SharedStylesAndTheEmptyGridText)
{
    DataGrid grid;
    ApplyGridStyles(&grid);
    EXPECT_EQ(grid.emptyText(), session().EmptyGridText);
    EXPECT_EQ(grid.emptyText(), QStringLiteral("提示：当前没有可显示的数据！"));
    const GridStyleSet &s = grid.styles();
    EXPECT_EQ(s.selection.background, QColor(Qt::yellow));
    EXPECT_EQ(s.selection.text, QColor(128, 0, 0));
    EXPECT_TRUE(s.selection.font->bold());
    EXPECT_EQ(s.footer.text, QColor(Qt::red));
    EXPECT_EQ(s.group.text, QColor(Qt::blue));
    EXPECT_EQ(s.groupSummary.background, QColor(255, 255, 128));
    // The size is set in pixels; for a font sized in points, pixelSize() would return -1.
    EXPECT_EQ(s.content.font->pixelSize(), 15);
    EXPECT_FALSE(s.contentEven.background.has_value());
}

} // namespace
