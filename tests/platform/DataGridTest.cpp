#include "platform/grid/CheckColumnDelegate.h"
#include "platform/grid/CurrencyColumnDelegate.h"
#include "platform/grid/GridHelpers.h"
#include "platform/grid/ImageComboColumnDelegate.h"
#include "platform/grid/PopupColumnDelegate.h"
#include "platform/grid/ProgressColumnDelegate.h"
#include "platform/widgets/CurrencyEdit.h"
#include "tests/platform/GridTestTable.h"
#include "tests/support/GridTextCheck.h"

#include <QApplication>

#include <QHeaderView>
#include <QImage>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class DataGridTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FillGridTestTable(table);
        grid.setColumns(GridTestColumns());
        grid.setTable(&table);
        grid.resize(700, 300);
    }
    MemTable table;
    DataGrid grid;
};

TEST_F(DataGridTest, CurrentRowAndTableCursorFollowEachOther)
{
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    const QRect cell = grid.visualRect(grid.gridModel()->index(3, 1));
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(table.recNo(), 4);
    EXPECT_EQ(grid.currentTableRow(), 3);

    // Sorted, the display row and the table row differ.
    grid.sortByColumn(0, Qt::DescendingOrder);
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {},
                      grid.visualRect(grid.gridModel()->index(0, 1)).center());
    EXPECT_EQ(table.recNo(), 5);

    table.setRecNo(2);
    grid.syncToTableCursor();
    EXPECT_EQ(grid.currentIndex().row(), 3);
    EXPECT_EQ(grid.currentTableRow(), 1);
}

// Columns fitted to the width share it by their design widths: none lies beyond the edge,
// also once a vertical scroll bar takes its strip. Where the width is too small for the
// captions, none is cut: the columns keep what they need and the grid scrolls.
TEST_F(DataGridTest, FittedColumnsShareTheWidthByTheirDesign)
{
    grid.setColumnsFitWidth(true);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    for (const QSize size : {QSize(1200, 300), QSize(700, 60), QSize(400, 300), QSize(200, 300)}) {
        grid.resize(size);
        QCoreApplication::processEvents();
        const std::string at = std::to_string(size.width()) + "x" + std::to_string(size.height());
        int total = 0;
        for (int c : grid.visibleColumnsInOrder())
            total += grid.columnWidth(c);
        EXPECT_EQ(CutHeaderTexts(grid, *grid.horizontalHeader()), QStringList()) << at;
        if (size.width() >= 700) {
            EXPECT_EQ(CutGridTexts(grid), QStringList()) << at;
            EXPECT_EQ(total, grid.viewport()->width()) << at;
            EXPECT_FALSE(grid.horizontalScrollBar()->isVisible()) << at;
            // 单号 80 against 客户名称 120.
            EXPECT_NEAR(double(grid.columnWidth(1)) / grid.columnWidth(0), 120.0 / 80.0, 0.1) << at;
        } else if (total > grid.viewport()->width()) {
            EXPECT_TRUE(grid.horizontalScrollBar()->isVisible()) << at;
            EXPECT_GT(grid.horizontalScrollBar()->maximum(), 0) << at;
        } else {
            EXPECT_EQ(total, grid.viewport()->width()) << at;
        }
    }
}

// Enter walks the editable cells, also when it ends an edit; a number field refuses text
// that is no number instead of storing 0.
TEST_F(DataGridTest, EnterWalksTheCellsAndNumbersStayNumbers)
{
    QVector<GridColumn> columns = GridTestColumns();
    columns[0].readOnly = true;
    columns[2].editorKind = GridEditorKind::Text; // qty typed as text
    grid.setColumns(columns);
    grid.setEnterMovesToNextCell(true);
    grid.setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    grid.setFocus();
    grid.setCurrentIndex(grid.model()->index(0, 1));
    QTest::keyClick(&grid, Qt::Key_Return);
    EXPECT_EQ(grid.currentIndex(), grid.model()->index(0, 2));
    QTest::keyClick(&grid, Qt::Key_7);
    QWidget *editor = grid.indexWidget(grid.currentIndex());
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_DOUBLE_EQ(table.value(0, 2).toDouble(), 7);
    EXPECT_EQ(grid.currentIndex(), grid.model()->index(0, 3));
    // From the last column to the next row's first editable cell (the first is read-only).
    grid.setCurrentIndex(grid.model()->index(0, 5));
    QTest::keyClick(&grid, Qt::Key_Enter);
    EXPECT_EQ(grid.currentIndex(), grid.model()->index(1, 1));
    // The last cell of all keeps the focus where it is.
    grid.setCurrentIndex(grid.model()->index(4, 5));
    QTest::keyClick(&grid, Qt::Key_Return);
    EXPECT_EQ(grid.currentIndex(), grid.model()->index(4, 5));

    QAbstractItemModel *model = grid.model();
    EXPECT_FALSE(model->setData(model->index(1, 2), QStringLiteral("abc")));
    EXPECT_DOUBLE_EQ(table.value(1, 2).toDouble(), 0);
    EXPECT_TRUE(model->setData(model->index(1, 2), QStringLiteral(" 2.5 ")));
    EXPECT_DOUBLE_EQ(table.value(1, 2).toDouble(), 2.5);
    EXPECT_TRUE(model->setData(model->index(1, 2), QString()));
    EXPECT_TRUE(table.isNull(1, 2));
}

// A key typed on a focused cell opens its editor with the typed text in place of the value,
// whatever the editor kind; Enter stores it. A 10-decimal price editor shows 0.0000000000,
// which the typed digits must replace, not follow.
TEST_F(DataGridTest, TypingOnAFocusedCellReplacesItsValue)
{
    CurrencyEdit::setNumberText(&NumberText::format, &NumberText::parse);
    struct Case
    {
        GridEditorKind kind;
        int decimals;
        int column;
        const char *typed;
        QVariant stored;
    };
    const Case cases[] = {
        {GridEditorKind::Currency, 10, 2, "4.5", 4.5},
        {GridEditorKind::Currency, 2, 2, "12", 12.0},
        {GridEditorKind::Calculator, -1, 2, "2*3", 6.0},
        {GridEditorKind::Text, -1, 1, "Abc", QStringLiteral("Abc")},
        {GridEditorKind::Currency, 10, 3, "0.25", 0.25},
    };
    grid.show();
    grid.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&grid));
    for (const Case &c : cases) {
        QVector<GridColumn> columns = GridTestColumns();
        columns[c.column].editorKind = c.kind;
        columns[c.column].decimalPlaces = c.decimals;
        grid.setColumns(columns);
        grid.setFocus();
        const QModelIndex cell = grid.model()->index(1, c.column);
        grid.setCurrentIndex(cell);
        // Each key goes where the operator's would: to the focused widget.
        for (const QChar ch : QString::fromUtf8(c.typed))
            QTest::keyClicks(QApplication::focusWidget(), QString(ch));
        QWidget *editor = grid.indexWidget(cell);
        ASSERT_NE(editor, nullptr) << c.typed;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCoreApplication::processEvents();
        EXPECT_EQ(table.value(1, c.column), c.stored) << c.typed;
        EXPECT_EQ(grid.indexWidget(cell), nullptr) << c.typed;
    }
    // A read-only cell opens nothing and keeps its value.
    QVector<GridColumn> columns = GridTestColumns();
    columns[0].readOnly = true;
    grid.setColumns(columns);
    grid.setCurrentIndex(grid.model()->index(1, 0));
    QTest::keyClicks(&grid, QStringLiteral("9"));
    EXPECT_EQ(grid.indexWidget(grid.model()->index(1, 0)), nullptr);
    EXPECT_EQ(table.value(1, 0).toString(), QStringLiteral("SH002"));
}

TEST_F(DataGridTest, MovingOffAnEditedRowPostsItFirst)
{
    table.setRecNo(1);
    grid.syncToTableCursor();
    ASSERT_TRUE(table.edit());
    table.setFieldValue(QStringLiteral("companyname"), QStringLiteral("改名"));
    grid.setCurrentTableRow(2);
    EXPECT_EQ(table.value(0, 1).toString(), QStringLiteral("改名"));
    EXPECT_EQ(table.value(2, 1).toString(), QStringLiteral("甲公司"));
    EXPECT_EQ(table.recNo(), 3);
}

TEST_F(DataGridTest, UpdateModeShowsTheNewRowsAtTheEnd)
{
    grid.beginUpdate();
    table.close();
    FillGridTestTable(table);
    table.addLoadedRow();
    table.setLoadedText(0, QStringLiteral("SH006"));
    EXPECT_EQ(grid.recordCount(), 5);
    grid.endUpdate();
    EXPECT_EQ(grid.recordCount(), 6);
    EXPECT_EQ(grid.gridModel()->cellText(5, 0), QStringLiteral("SH006"));
}

TEST_F(DataGridTest, ClearGridSortReturnsToTableOrderAndClearsTheHeader)
{
    grid.sortByColumn(2, Qt::AscendingOrder);
    EXPECT_EQ(grid.horizontalHeader()->sortIndicatorSection(), 2);
    ClearGridSort(&grid);
    EXPECT_EQ(grid.gridModel()->sortColumn(), -1);
    EXPECT_EQ(grid.horizontalHeader()->sortIndicatorSection(), -1);
    EXPECT_EQ(grid.tableRowsInOrder(), (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST_F(DataGridTest, FocusFirstRowSelectsRowZero)
{
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    grid.selectRow(3);
    FocusFirstRow(&grid, &grid);
    EXPECT_TRUE(grid.hasFocus());
    EXPECT_EQ(grid.currentIndex().row(), 0);
    EXPECT_EQ(grid.selectedTableRows(), std::vector<int>{0});
    EXPECT_EQ(table.recNo(), 1);
}

TEST_F(DataGridTest, EachEditorKindGetsItsDelegate)
{
    EXPECT_TRUE(qobject_cast<CurrencyColumnDelegate *>(grid.itemDelegateForColumn(2)));
    EXPECT_TRUE(qobject_cast<ImageComboColumnDelegate *>(grid.itemDelegateForColumn(5)));
    grid.addColumn(GridColumn::make("checked", "选", 30, GridEditorKind::CheckBox));
    grid.addColumn(GridColumn::make("qty", "进度", 30, GridEditorKind::ProgressBar));
    EXPECT_TRUE(qobject_cast<CheckColumnDelegate *>(grid.itemDelegateForColumn(6)));
    EXPECT_TRUE(qobject_cast<ProgressColumnDelegate *>(grid.itemDelegateForColumn(7)));
    grid.addColumn(GridColumn::make("companyname", "客户", 80, GridEditorKindFromCode(5)));
    EXPECT_TRUE(qobject_cast<PopupColumnDelegate *>(grid.itemDelegateForColumn(8)));
    EXPECT_EQ(GridEditorKindFromCode(12), GridEditorKind::Text);
}

TEST_F(DataGridTest, RowCheckBoxesTickByClickAndListInDisplayOrder)
{
    grid.setRowCheckBoxesVisible(true);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    QHeaderView *indicator = grid.verticalHeader();
    auto clickCheck = [&](int row) {
        const int y = indicator->sectionViewportPosition(row) + indicator->sectionSize(row) / 2;
        QTest::mouseClick(indicator->viewport(), Qt::LeftButton, {}, QPoint(indicator->width() - 8, y));
    };
    clickCheck(4);
    clickCheck(1);
    clickCheck(3);
    clickCheck(3);
    EXPECT_EQ(grid.checkedTableRows(), (std::vector<int>{1, 4}));
    grid.sortByColumn(0, Qt::DescendingOrder);
    EXPECT_EQ(grid.checkedTableRows(), (std::vector<int>{4, 1}));
}

TEST_F(DataGridTest, PaintsFooterGroupsChecksAndEmptyText)
{
    // Every part drawn at least once offscreen, footer text and empty text included.
    grid.setIndicatorDrawHandler(&DrawRowNumberIndicator);
    grid.setRowCheckBoxesVisible(true);
    grid.addFooterSummary(GridSummaryItem{"billcode", SummaryKind::Count, SummaryPosition::Footer, "合计"});
    grid.addFooterSummary(GridSummaryItem{"amt", SummaryKind::Sum, SummaryPosition::Footer, "0.00"});
    grid.addGroupSummary(GridSummaryItem{"amt", SummaryKind::Sum, SummaryPosition::Footer, "0.00"});
    grid.setGroupFields({QStringLiteral("companyname")});
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    EXPECT_TRUE(grid.isFooterVisible());
    EXPECT_EQ(grid.gridModel()->footerText(0), QStringLiteral("合计"));
    EXPECT_EQ(grid.gridModel()->footerText(3), QStringLiteral("1350.10"));
    const QImage shot = grid.grab().toImage();
    EXPECT_FALSE(shot.isNull());
    // The footer sits under the rows, inside the grid.
    QWidget *footer = nullptr;
    for (QWidget *w : grid.findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (w->metaObject()->className() == QByteArray("GridFooter"))
            footer = w;
    ASSERT_TRUE(footer);
    EXPECT_TRUE(footer->isVisible());
    EXPECT_GE(footer->geometry().top(), grid.viewport()->geometry().bottom());

    MemTable empty;
    empty.setColumns(table.columns());
    empty.open();
    grid.setEmptyText(QStringLiteral("提示：当前没有可显示的数据！"));
    grid.setTable(&empty);
    EXPECT_EQ(grid.recordCount(), 0);
    EXPECT_FALSE(grid.grab().isNull());
}

TEST_F(DataGridTest, GroupRowToggledByDoubleClickKeepsItCurrent)
{
    grid.setGroupFields({QStringLiteral("companyname")});
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    const int rows = grid.gridModel()->rowCount();
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {},
                       grid.visualRect(grid.gridModel()->index(0, 2)).center());
    EXPECT_LT(grid.gridModel()->rowCount(), rows);
    EXPECT_EQ(grid.currentIndex().row(), 0);
    QTest::keyClick(&grid, Qt::Key_Plus);
    EXPECT_EQ(grid.gridModel()->rowCount(), rows);
}

TEST_F(DataGridTest, CellDrawHandlerSeesTheFieldAndValue)
{
    QStringList seen;
    grid.setCellDrawHandler([&](GridCellStyle &style, const GridDataCell &cell) {
        if (cell.fieldName == QLatin1String("qty")) {
            seen << cell.value.toString();
            style.text = Qt::blue;
        }
    });
    const GridCellStyle s = grid.cellStyle(grid.gridModel()->index(2, 2), false);
    EXPECT_EQ(s.text, QColor(Qt::blue));
    EXPECT_EQ(seen, QStringList{"2.5"});
    EXPECT_NE(grid.cellStyle(grid.gridModel()->index(2, 1), false).text, QColor(Qt::blue));
}

} // namespace

namespace {

// Columns whose widths are a first guess grow to their widest text when rows show, footer
// and selected (bold) rows included, and a number column to six whole digits with its
// decimals; a column with a width of its own, one already wide enough, and a column the
// operator narrowed keep theirs.
TEST_F(DataGridTest, ColumnsMarkedToWidenGrowToTheirWidestText)
{
    QVector<GridColumn> columns = GridTestColumns();
    for (GridColumn &c : columns)
        c.width = 30;
    columns[1].width = 400;         // 客户名称: wide enough already
    columns[4].widenToText = false; // 日期: a width of its own
    for (int c : {0, 1, 2, 3, 5})
        columns[c].widenToText = true;
    // Selected rows and the footer in bold, as the client's styles draw them.
    GridStyleSet styles;
    QFont bold = grid.font();
    bold.setBold(true);
    styles.selection.font = bold;
    styles.footer.font = bold;
    grid.setStyles(styles);
    table.setValue(0, 1, QStringLiteral("甲乙丙丁戊己庚辛壬癸公司")); // the widest name
    grid.beginUpdate();
    grid.setColumns(columns);
    grid.addFooterSummary(GridSummaryItem{"amt", SummaryKind::Sum, SummaryPosition::Footer, "#,##0.00"});
    EXPECT_EQ(grid.columnWidth(0), 30); // no rows shown yet
    grid.endUpdate();

    EXPECT_EQ(CutGridTexts(grid).filter(QRegularExpression(QStringLiteral("^(billcode|qty|amt|billstate):"))),
              QStringList());
    EXPECT_EQ(grid.columnWidth(1), 400);
    EXPECT_EQ(grid.columnWidth(4), 30);
    EXPECT_FALSE(CutGridTexts(grid).filter(QStringLiteral("billdate:")).isEmpty());
    // Room for 888,888.89 in bold, more than the rows need.
    EXPECT_GE(grid.columnWidth(3), QFontMetrics(bold).horizontalAdvance(QStringLiteral("888,888.89")) + 6);
    EXPECT_GE(grid.columnWidth(3), grid.widthForText(3, QStringLiteral("888,888.89"), grid.font()));

    // Rows read again with a wider value widen its column; a column the operator narrowed
    // stays as he left it.
    grid.setColumnWidth(0, 40);
    grid.beginUpdate();
    table.setValue(1, 3, 12345678.9);
    grid.endUpdate();
    EXPECT_EQ(grid.columnWidth(0), 40);
    EXPECT_EQ(CutGridTexts(grid).filter(QStringLiteral("amt:")), QStringList());
    grid.refresh();
    EXPECT_EQ(grid.columnWidth(0), 40);
    // New columns are a new first sight.
    grid.setColumns(columns);
    EXPECT_GT(grid.columnWidth(0), 40);
}

} // namespace
