/*
 * Tests how the grid model maps display rows to table rows while sorting, grouping, collapsing,
 * ticking, editing and freezing. Most tests share a fixture with the five test records, change the
 * model through one of these features and then check cell texts, row types or the row order. Ticks
 * and edits are tied to table rows, display positions are not, and much of the checking is about
 * keeping the two apart. The table can also change behind the model, in which case freeze() and
 * thaw() mark when it may be read again.
 */
#include "platform/grid/GridModel.h"
#include "tests/platform/GridTestTable.h"

#include <gtest/gtest.h>

namespace {

class GridModelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FillGridTestTable(table);
        model.setColumns(GridTestColumns());
        model.setTable(&table);
    }
    // Collects a column's texts in display order, so the result follows the current sort and
    // grouping.
    QStringList column(int c) const
    {
        QStringList out;
        for (int r = 0; r < model.rowCount(); ++r)
            out << model.cellText(r, c);
        return out;
    }
    // Comes before the model so that it outlives it; members are destroyed in reverse order.
    MemTable table;
    GridModel model;
};

TEST_F(GridModelTest, ShowsTheColumnsTextsWithoutCopyingOrder)
{
    EXPECT_EQ(model.rowCount(), 5);
    EXPECT_EQ(model.columnCount(), 6);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("客户名称"));
    EXPECT_EQ(model.cellText(0, 2), QStringLiteral("5.00"));
    EXPECT_EQ(model.cellText(1, 3), QStringLiteral("1,234.50"));
    EXPECT_EQ(model.cellText(0, 4), QStringLiteral("2023-08-01"));
    // The last record has no date, which must show as empty text.
    EXPECT_EQ(model.cellText(4, 4), QString());
    EXPECT_EQ(column(5), (QStringList{"待审核", "已审核", "已作废", "已审核", "待审核"}));
    // Lists the table row behind each display row, so without a sort it simply counts up.
    EXPECT_EQ(model.tableRowsInOrder(), (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST_F(GridModelTest, SortsByTextNumberAndDateBothWaysAndClears)
{
    struct Case
    {
        int column;
        Qt::SortOrder order;
        std::vector<int> rows;
    };
    const Case cases[] = {
        {0, Qt::DescendingOrder, {4, 3, 2, 1, 0}}, {2, Qt::AscendingOrder, {1, 4, 2, 0, 3}},
        {2, Qt::DescendingOrder, {3, 0, 2, 4, 1}}, {4, Qt::AscendingOrder, {4, 0, 1, 2, 3}}, // no date first
        {5, Qt::AscendingOrder, {0, 4, 1, 3, 2}}, // equal keys keep table order
    };
    // The sorts follow each other without a reset. The date sort puts row 4 before row 0, and the
    // state sort after it must bring back 0 before 4, so ties go by table order and not by the
    // previous display.
    for (const Case &c : cases) {
        model.sort(c.column, c.order);
        EXPECT_EQ(model.tableRowsInOrder(), c.rows) << c.column;
        // The two mappings must be inverse to each other after every sort.
        for (int r = 0; r < 5; ++r)
            EXPECT_EQ(model.displayRowOfTableRow(model.tableRow(r)), r);
    }
    model.clearSort();
    EXPECT_EQ(model.sortColumn(), -1);
    EXPECT_EQ(model.tableRowsInOrder(), (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST_F(GridModelTest, FooterSummariesOfEveryKind)
{
    struct Case
    {
        SummaryKind kind;
        QString field;
        QString format;
        QString text;
    };
    // The quantities are 5, 0, 2.5, 10 and 1, so the average is 18.5 / 5 = 3.7. A format without
    // digit places, like 合计, appears as plain text in place of the count.
    const Case cases[] = {
        {SummaryKind::Sum, "amt", "#,##0.00", "1,350.10"},
        {SummaryKind::Count, "billcode", "合计", "合计"},
        {SummaryKind::Count, "billcode", "0", "5"},
        {SummaryKind::Average, "qty", "0.0", "3.7"},
        {SummaryKind::Max, "qty", "0", "10"},
        {SummaryKind::Min, "amt", "0.00", "0.10"},
        {SummaryKind::None, "qty", "0", ""},
        {SummaryKind::Min, "billdate", "", "2023-08-01"}, // the empty date is not a value
    };
    for (const Case &c : cases) {
        model.setFooterSummaries({GridSummaryItem{c.field, c.kind, SummaryPosition::Footer, c.format}});
        EXPECT_EQ(model.footerText(model.columnIndex(c.field)), c.text) << c.field.toStdString();
    }
}

TEST_F(GridModelTest, FooterFollowsEditsAndReloads)
{
    model.setFooterSummaries({GridSummaryItem{"qty", SummaryKind::Sum, SummaryPosition::Footer, "0.##"}});
    EXPECT_EQ(model.footerText(2), QStringLiteral("18.5"));
    // Replaces quantity 0 by 4, so the sum rises from 18.5 to 22.5 with no further call.
    ASSERT_TRUE(model.setData(model.index(1, 2), 4.0));
    EXPECT_EQ(model.footerText(2), QStringLiteral("22.5"));
    table.addLoadedRow();
    table.setLoadedFloat(2, 1.5);
    // The new row went straight into the table. thaw() must pick it up even though no freeze()
    // came before it.
    model.thaw();
    EXPECT_EQ(model.rowCount(), 6);
    EXPECT_EQ(model.footerText(2), QStringLiteral("24"));
}

TEST_F(GridModelTest, GroupRowsAndGroupFootersInGroupOrder)
{
    // The two positions end up in different rows: the sum in the group footer under its column,
    // the count behind the group title, as in "甲公司  2".
    model.setGroupSummaries(
        {GridSummaryItem{"amt", SummaryKind::Sum, SummaryPosition::Footer, "0.00"},
         GridSummaryItem{"billcode", SummaryKind::Count, SummaryPosition::GroupRow, "0"}});
    model.setGroupFields({QStringLiteral("companyname")});
    using T = GridModel::RowType;
    // 丙,公司 / 乙公司 / 甲公司 in collation order, each: group row, its notes, group footer.
    std::vector<std::pair<T, int>> shape;
    for (int r = 0; r < model.rowCount(); ++r)
        shape.emplace_back(model.rowType(r), model.tableRow(r));
    ASSERT_EQ(model.rowCount(), 3 + 5 + 3);
    EXPECT_EQ(model.groupCount(), 3);
    EXPECT_EQ(model.recordCount(), 5);
    QStringList groups;
    QStringList footers;
    for (int r = 0; r < model.rowCount(); ++r) {
        if (model.rowType(r) == T::Group)
            groups << model.groupText(r);
        if (model.rowType(r) == T::GroupFooter)
            footers << model.groupFooterText(r, 3);
    }
    EXPECT_EQ(groups.size(), 3);
    EXPECT_TRUE(groups.contains(QStringLiteral("客户名称 : 甲公司  2"))) << groups.join('|').toStdString();
    EXPECT_TRUE(groups.contains(QStringLiteral("客户名称 : 乙公司  2")));
    EXPECT_TRUE(groups.contains(QStringLiteral("客户名称 : 丙,公司  1")));
    // Sorted as text to be independent of the group order, so 100.00 comes before 12.60 and that
    // before 1237.50. The sums are 100, 12.5 + 0.1 and 1234.5 + 3.
    QStringList sortedFooters = footers;
    sortedFooters.sort();
    EXPECT_EQ(sortedFooters, (QStringList{"100.00", "12.60", "1237.50"}));
    EXPECT_EQ(model.rowType(0), T::Group);
    EXPECT_EQ(model.rowType(model.rowCount() - 1), T::GroupFooter);

    // A sort orders the rows inside each group.
    model.sort(2, Qt::DescendingOrder);
    // Looks the group up by its title so that the check does not depend on where the group stands.
    // The assertion below stops the test if it was not found.
    const int jia = [&] {
        for (int r = 0; r < model.rowCount(); ++r)
            if (model.rowType(r) == T::Group && model.groupText(r).contains(QStringLiteral("甲")))
                return r;
        return -1;
    }();
    ASSERT_GE(jia, 0);
    EXPECT_EQ(model.tableRow(jia + 1), 0); // qty 5
    EXPECT_EQ(model.tableRow(jia + 2), 2); // qty 2.5
}

TEST_F(GridModelTest, CollapsedGroupHidesItsRowsUntilExpanded)
{
    model.setGroupFields({QStringLiteral("companyname")});
    // Three titles and five notes make 8 rows; with no group summary there are no group footers.
    const int before = model.rowCount();
    model.setGroupExpanded(0, false);
    EXPECT_FALSE(model.isGroupExpanded(0));
    EXPECT_LT(model.rowCount(), before);
    // Row 1 was a note of the first group and is now the title of the second.
    EXPECT_EQ(model.rowType(1), GridModel::RowType::Group);
    model.collapseAllGroups();
    EXPECT_EQ(model.rowCount(), 3);
    // A record inside a collapsed group has no display row, which is reported as -1.
    EXPECT_EQ(model.displayRowOfTableRow(0), -1);
    model.expandAllGroups();
    EXPECT_EQ(model.rowCount(), before);
    EXPECT_EQ(model.tableRowsInOrder().size(), 5u);
    model.setGroupFields({});
    EXPECT_EQ(model.rowCount(), 5);
}

TEST_F(GridModelTest, TwoGroupLevelsNestInsideEachOther)
{
    model.setGroupFields({QStringLiteral("companyname"), QStringLiteral("billstate")});
    // Records the nesting depth of each group title from top to bottom, 0 for the company and 1
    // for the state inside it.
    std::vector<int> levels;
    for (int r = 0; r < model.rowCount(); ++r)
        if (model.rowType(r) == GridModel::RowType::Group)
            levels.push_back(model.groupLevel(r));
    // 丙 (state 1) / 乙 (states 0, 1) / 甲 (states 0, 2)
    EXPECT_EQ(levels, (std::vector<int>{0, 1, 0, 1, 1, 0, 1, 1}));
    // Every note has its own pair of company and state, so there are 3 + 5 titles and 5 notes.
    EXPECT_EQ(model.rowCount(), 8 + 5);
}

TEST_F(GridModelTest, TicksStayWithTheirRowsAcrossSortsAndGroups)
{
    model.setRowChecked(1, true);
    model.setRowChecked(3, true);
    model.sort(2, Qt::AscendingOrder);
    model.setGroupFields({QStringLiteral("companyname")});
    // The numbers are table rows, so the same two records stay ticked wherever sorting and
    // grouping have moved them.
    EXPECT_EQ(model.checkedCount(), 2);
    EXPECT_TRUE(model.isRowChecked(1));
    EXPECT_TRUE(model.isRowChecked(3));
    EXPECT_FALSE(model.isRowChecked(0));
    model.setRowChecked(1, false);
    EXPECT_EQ(model.checkedCount(), 1);
    // A deleted row takes its tick with it.
    table.setRecNo(4);
    // Record number 4 is table row 3, the one still ticked, as record numbers start at 1.
    ASSERT_TRUE(table.deleteRow());
    model.thaw();
    EXPECT_EQ(model.checkedCount(), 0);
    model.setAllRowsChecked(true);
    // Four of the five records are left after the deletion.
    EXPECT_EQ(model.checkedCount(), 4);
    model.setAllRowsChecked(false);
    EXPECT_EQ(model.checkedCount(), 0);
}

TEST_F(GridModelTest, TicksGoWhenTheTableIsReloadedOrCommitted)
{
    model.setRowChecked(2, true);
    // Freezing comes first, so the model does not read the table while it is closed and refilled.
    model.freeze();
    table.close(); // refilled by a worker: storage rows start again at 0
    FillGridTestTable(table);
    model.thaw();
    // The refilled table holds the same records, but a row number no longer proves it is the same
    // record, so the tick is dropped.
    EXPECT_EQ(model.checkedCount(), 0);
    EXPECT_FALSE(model.isRowChecked(2));

    model.setRowChecked(1, true);
    table.commitChanges(); // saved: the rows are numbered afresh
    model.thaw();
    EXPECT_EQ(model.checkedCount(), 0);
    // Ticking must work again on the new numbering.
    model.setRowChecked(3, true);
    EXPECT_EQ(model.checkedCount(), 1);
    EXPECT_TRUE(model.isRowChecked(3));
}

TEST_F(GridModelTest, FrozenModelReadsNothingFromTheTable)
{
    model.freeze();
    table.close(); // a worker refills it
    FillGridTestTable(table);
    table.addLoadedRow();
    // The old row count stays while frozen, although the table now has six rows, and cells and
    // footer come back empty.
    EXPECT_EQ(model.rowCount(), 5);
    EXPECT_FALSE(model.data(model.index(0, 0)).isValid());
    EXPECT_EQ(model.footerText(0), QString());
    table.close(); // emptied meanwhile: a paint of the old rows' ticks must not reach it
    EXPECT_FALSE(model.isRowChecked(4));
    FillGridTestTable(table);
    table.addLoadedRow();
    // From here the model reads the table again and sees the sixth row.
    model.thaw();
    EXPECT_EQ(model.rowCount(), 6);
    EXPECT_EQ(model.cellText(0, 0), QStringLiteral("SH001"));
}

TEST_F(GridModelTest, EditsGoToTheTableRowBehindTheDisplayRow)
{
    model.sort(0, Qt::DescendingOrder);
    ASSERT_TRUE(model.setData(model.index(0, 1), QStringLiteral("丁公司")));
    // Display row 0 is table row 4 under the descending sort, so the edit has to land there.
    EXPECT_EQ(table.value(4, 1).toString(), QStringLiteral("丁公司"));
    model.setColumnReadOnly(1, true);
    // A read-only column must refuse the write itself and also not offer an editor through its
    // flags.
    EXPECT_FALSE(model.setData(model.index(0, 1), QStringLiteral("x")));
    EXPECT_FALSE(model.flags(model.index(0, 1)) & Qt::ItemIsEditable);
}

TEST(GridModel, CheckBoxColumnWritesTheFieldsOwnType)
{
    MemTable t;
    FillGridTestTable(t);
    GridModel m;
    m.setColumns({GridColumn::make("checked", "选", 30, GridEditorKind::CheckBox),
                  GridColumn::make("billstate", "状态", 30, GridEditorKind::CheckBox)});
    m.setTable(&t);
    // Shows that a whole-number field can drive a check box: state 1 counts as checked.
    EXPECT_EQ(m.data(m.index(1, 1), Qt::CheckStateRole).toInt(), Qt::Checked); // state 1
    ASSERT_TRUE(m.setData(m.index(0, 0), Qt::Checked, Qt::CheckStateRole));
    // The value must be stored as a bool in the bool field and as 1 or 0 in the number field, not
    // as Qt's check state, where Checked is 2.
    EXPECT_EQ(t.value(0, 6).typeId(), QMetaType::Bool);
    EXPECT_TRUE(t.value(0, 6).toBool());
    ASSERT_TRUE(m.setData(m.index(0, 1), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(t.value(0, 5).toInt(), 1);
    ASSERT_TRUE(m.setData(m.index(1, 1), Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_EQ(t.value(1, 5).toInt(), 0);
    // A check box column has no text even when it is ticked.
    EXPECT_EQ(m.cellText(0, 0), QString());
}

TEST(GridModel, WithoutColumnsShowsEveryTableColumn)
{
    MemTable t;
    FillGridTestTable(t);
    GridModel m;
    m.setTable(&t);
    // The table has seven fields, one more than GridTestColumns shows, and the field name serves
    // as the title.
    EXPECT_EQ(m.columnCount(), 7);
    EXPECT_EQ(m.headerData(2, Qt::Horizontal).toString(), QStringLiteral("qty"));
    EXPECT_EQ(m.cellText(3, 0), QStringLiteral("SH004"));
}

} // namespace
