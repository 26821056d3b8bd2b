/*
 * Works the rights grid without a window: codes are loaded as marks, cells are ticked or cleared,
 * and the result is packed into the inserts and deletes the rights table would send. Loaded keeps
 * matrix and table together and runs the loading steps in order; its pack() applies pending marks
 * to the table before packing it. A code such as 0100302 splits into 01, module 003 and operation
 * 02, and its cell stands in column 2, row 3. The edge cases sit in one parameter table, each with
 * loaded codes, an action and the expected counts.
 */
#include "staff/RightsMatrix.h"
#include "core/protocol/DeltaPack.h"
#include "core/session/Rights.h"
#include "platform/data/MemTable.h"

#include <gtest/gtest.h>

// The mark tables of the rights matrix and the change set they leave in the rights table.
namespace {

// xt_authoritydetail as the editor reads it, with the given codes as loaded rows.
MemTable rightsTable(const QStringList &codes)
{
    MemTable t;
    // The column order matters, because the rows below are filled by index 0, 1 and 2.
    t.setColumns({MemColumn::make(QStringLiteral("authoritydetailid"), FieldDataType::Int32),
                  MemColumn::make(QStringLiteral("staffid"), FieldDataType::Int32),
                  MemColumn::make(QStringLiteral("tablecode"), FieldDataType::WideString, 20)});
    t.open();
    // The id is raised before use, so the first row gets 101 and the second 102.
    int id = 100;
    for (const QString &code : codes) {
        t.append();
        t.setFieldValue(0, ++id);
        t.setFieldValue(1, 7);
        t.setFieldValue(2, code);
        t.post();
    }
    // Committing makes the rows count as loaded. Left as pending changes they would be packed as
    // inserts and spoil every expected count.
    t.commitChanges();
    t.first();
    return t;
}

struct Loaded
{
    RightsMatrix matrix;
    MemTable rights;
    explicit Loaded(const QStringList &codes) : rights(rightsTable(codes))
    {
        // The order is needed: the building step alone gives the two fixed columns, and the
        // operation columns show once the loaded rows have been marked and filled in.
        matrix.BuildRightsGrid();
        matrix.MarkLoadedRights(rights);
        matrix.FillRightsGrid();
    }
    DeltaPack pack()
    {
        DeltaPack p;
        // Changes are applied only when some are pending, but the table is packed in either case,
        // so changes applied earlier and not yet sent are still counted.
        if (matrix.CountRightChanges()) {
            EXPECT_TRUE(matrix.ApplyRightChanges(rights));
        }
        EXPECT_TRUE(p.PackDelta(rights, QStringLiteral("authoritydetailid")));
        return p;
    }
    QStringList markedCodes() const
    {
        QStringList out;
        // Row 0 is the header, so the walk starts at 1. Going row by row returns the codes in
        // rising order, which the expected lists rely on.
        for (int row = 1; row <= RightsMatrix::kModuleRows; ++row)
            for (int col = RightsMatrix::kFirstOperationColumn; col <= RightsMatrix::kLastOperationColumn;
                 ++col)
                if (matrix.text(col, row) == RightsMatrix::Granted)
                    out.append(RightsMatrix::CellCode(col, row));
        return out;
    }
};

int operationColumn(int operation)
{
    return operation; // operation 02 stands in grid column 2
}

TEST(RightsMatrix, ShowsTheFixedCellsAndTheLoadedMarksOnly)
{
    Loaded l({QStringLiteral("0100302"), QStringLiteral("0102803")});
    // Twelve columns are the number, the module name and operations 2 to 11; twenty-nine rows are
    // the header and 28 modules.
    EXPECT_EQ(l.matrix.columnCount(), 12);
    EXPECT_EQ(l.matrix.rowCount(), 29);
    EXPECT_EQ(l.matrix.text(0, 0), QStringLiteral("序"));
    EXPECT_EQ(l.matrix.text(1, 0), QStringLiteral("模块名称"));
    EXPECT_EQ(l.matrix.text(2, 0), QStringLiteral("浏览"));
    EXPECT_EQ(l.matrix.text(11, 0), QStringLiteral("打印"));
    EXPECT_EQ(l.matrix.text(0, 28), QStringLiteral("28"));
    EXPECT_EQ(l.matrix.text(1, 3), QStringLiteral("员工目录"));
    EXPECT_EQ(l.matrix.text(1, 28), QStringLiteral("权限设置"));
    EXPECT_EQ(l.markedCodes(), (QStringList{QStringLiteral("0100302"), QStringLiteral("0102803")}));
    EXPECT_FALSE(l.matrix.CountRightChanges());
}

TEST(RightsMatrix, CodesOutsideTheMatrixMarkNothing)
{
    // Each code misses in its own way: another prefix, module 029 past the last row, module 000,
    // operations 01 and 12 on either side of the range 02 to 11, seven characters that are no
    // digits, and a code that is too short.
    Loaded l({QStringLiteral("0200302"), QStringLiteral("0102903"), QStringLiteral("0100012"),
              QStringLiteral("0100301"), QStringLiteral("0100312"), QStringLiteral("zqvsoft"),
              QStringLiteral("01003")});
    EXPECT_TRUE(l.markedCodes().isEmpty());
}

TEST(RightsMatrix, BeforeTheRowsArriveOnlyTheFixedColumnsShow)
{
    RightsMatrix m;
    m.BuildRightsGrid();
    EXPECT_EQ(m.columnCount(), 2);
    // Only columns 0 and 1 exist at this point, so column 2 lies outside the grid.
    m.selectCell(2, 3);
    m.ToggleRightCell(); // no operation cell yet
    EXPECT_FALSE(m.CountRightChanges());
}

TEST(RightsMatrix, TickingAndClearingACellTwiceRestoresIt)
{
    Loaded l({});
    l.matrix.selectCell(operationColumn(2), 9);
    l.matrix.ToggleRightCell();
    // A change is measured against the loaded mark and not counted per click, so the second toggle
    // leaves nothing pending.
    EXPECT_TRUE(l.matrix.isChanged(2, 9));
    l.matrix.ToggleRightCell();
    EXPECT_FALSE(l.matrix.isChanged(2, 9));
    EXPECT_FALSE(l.matrix.CountRightChanges());
    const DeltaPack p = l.pack();
    EXPECT_EQ(p.InsertCount() + p.DeleteCount(), 0);
}

TEST(RightsMatrix, FixedCellsToggleNothing)
{
    Loaded l({});
    // In turn: the number column, the module name, the header row and the corner.
    for (const auto &[col, row] : {std::pair{0, 3}, {1, 3}, {2, 0}, {0, 0}}) {
        l.matrix.selectCell(col, row);
        l.matrix.ToggleRightCell();
    }
    EXPECT_FALSE(l.matrix.CountRightChanges());
}

// One case per edge of the change set: what the cells do and what the packed rights
// table then sends.
struct ChangeCase
{
    const char *name;
    QStringList loaded;
    std::function<void(RightsMatrix &)> act;
    int inserts;
    int deletes;
    // An empty list skips the comparison of values; the counts are checked in every case.
    QStringList insertedCodes; // the value lists, when checked
};

// GoogleTest finds this overload by its name and prints the case name for a failing parameter
// instead of its raw bytes.
void PrintTo(const ChangeCase &c, std::ostream *os)
{
    *os << c.name;
}

class RightsMatrixChanges : public ::testing::TestWithParam<ChangeCase>
{
};

TEST_P(RightsMatrixChanges, PackAsTheCellsSay)
{
    const ChangeCase &c = GetParam();
    Loaded l(c.loaded);
    c.act(l.matrix);
    const DeltaPack p = l.pack();
    EXPECT_EQ(p.InsertCount(), c.inserts);
    EXPECT_EQ(p.DeleteCount(), c.deletes);
    if (!c.insertedCodes.isEmpty()) {
        QStringList values;
        for (int i = 0; i < p.InsertCount(); ++i) {
            // Each insert takes five strings in InsertRows(), the field list first and the value
            // list second. For the third insert, i = 2, these are entries 10 and 11.
            EXPECT_EQ(p.InsertRows().at(i * 5), QStringLiteral("tablecode")); // the staff id is the server's
            values.append(p.InsertRows().at(i * 5 + 1));
        }
        EXPECT_EQ(values, c.insertedCodes);
    }
    // Applied cells are saved: a second apply adds nothing.
    EXPECT_FALSE(l.matrix.CountRightChanges());
}

// With 28 module rows and 10 operation columns this comes to 280.
const int kAllCells = int(RightModules().size() * RightOperations().size());

INSTANTIATE_TEST_SUITE_P(
    Cases, RightsMatrixChanges,
    ::testing::Values(
        ChangeCase{"TickGoodsBrowse",
                   {},
                   [](RightsMatrix &m) {
                       m.selectCell(2, 9);
                       m.ToggleRightCell();
                   },
                   1,
                   0,
                   {QStringLiteral("'0100902'")}},
        ChangeCase{"ClearLoadedStaffBrowse",
                   {QStringLiteral("0100302"), QStringLiteral("0100303")},
                   [](RightsMatrix &m) {
                       // Of the two held rows only 0100302 is cleared; 0100303 stays and sends
                       // nothing.
                       m.selectCell(2, 3);
                       m.ToggleRightCell();
                   },
                   0,
                   1,
                   {}},
        ChangeCase{"AddAllOnNoRights",
                   {},
                   [](RightsMatrix &m) { m.SetAllRights(RightsMatrix::Granted); },
                   kAllCells,
                   0,
                   {}},
        ChangeCase{"AddAllKeepsHeldRows",
                   {QStringLiteral("0100302")},
                   [](RightsMatrix &m) { m.SetAllRights(RightsMatrix::Granted); },
                   kAllCells - 1,
                   0,
                   {}},
        ChangeCase{"ClearAllOnFive",
                   {QStringLiteral("0100102"), QStringLiteral("0100302"), QStringLiteral("0100902"),
                    QStringLiteral("0101302"), QStringLiteral("0102803")},
                   [](RightsMatrix &m) { m.SetAllRights(QString()); },
                   0,
                   5,
                   {}},
        ChangeCase{"RowOfTheSelectedModule",
                   {},
                   [](RightsMatrix &m) {
                       // Only the selected row counts here. Row 13 gives 0101302 to 0101311,
                       // whatever column is selected.
                       m.selectCell(5, 13);
                       m.SetRowRights(RightsMatrix::Granted);
                   },
                   10,
                   0,
                   {QStringLiteral("'0101302'"), QStringLiteral("'0101303'"), QStringLiteral("'0101304'"),
                    QStringLiteral("'0101305'"), QStringLiteral("'0101306'"), QStringLiteral("'0101307'"),
                    QStringLiteral("'0101308'"), QStringLiteral("'0101309'"), QStringLiteral("'0101310'"),
                    QStringLiteral("'0101311'")}},
        ChangeCase{"ColumnWithTheModuleColumnSelected",
                   {},
                   [](RightsMatrix &m) {
                       // Column 1 holds the module names and is no operation column, so nothing is
                       // marked.
                       m.selectCell(1, 4);
                       m.SetColumnRights(RightsMatrix::Granted);
                   },
                   0,
                   0,
                   {}},
        ChangeCase{"ColumnOfTheSelectedOperation",
                   {QStringLiteral("0100110")},
                   [](RightsMatrix &m) {
                       // Module 1 already holds operation 10, which leaves 27 of the 28 rows to
                       // insert.
                       m.selectCell(10, 4);
                       m.SetColumnRights(RightsMatrix::Granted);
                   },
                   27,
                   0,
                   {}},
        ChangeCase{"ClearColumnRevokesOnlyHeldOnes",
                   {QStringLiteral("0100110"), QStringLiteral("0100902")},
                   [](RightsMatrix &m) {
                       // 0100110 lies in column 10 and is deleted; 0100902 lies in column 2 and
                       // stays.
                       m.selectCell(10, 1);
                       m.SetColumnRights(QString());
                   },
                   0,
                   1,
                   {}},
        ChangeCase{"RowOnTheHeaderRowDoesNothing",
                   {},
                   [](RightsMatrix &m) {
                       m.selectCell(3, 0);
                       m.SetRowRights(RightsMatrix::Granted);
                   },
                   0,
                   0,
                   {}},
        ChangeCase{"TickThenUntick",
                   {},
                   [](RightsMatrix &m) {
                       // Both steps run before anything is applied, so all the ticks cancel out.
                       m.SetAllRights(RightsMatrix::Granted);
                       m.SetAllRights(QString());
                   },
                   0,
                   0,
                   {}}),
    [](const ::testing::TestParamInfo<ChangeCase> &info) { return std::string(info.param.name); });

TEST(RightsMatrix, AGrantAppliedAndRevokedBeforeTheSaveSendsNothing)
{
    Loaded l({});
    l.matrix.selectCell(2, 9);
    l.matrix.ToggleRightCell();
    ASSERT_TRUE(l.matrix.ApplyRightChanges(l.rights));
    // The first mark has been applied, so this toggle is a new change. Applying it takes out a row
    // that no save has sent yet, and neither an insert nor a delete remains.
    l.matrix.ToggleRightCell();
    const DeltaPack p = l.pack();
    EXPECT_EQ(p.InsertCount(), 0);
    EXPECT_EQ(p.DeleteCount(), 0);
}

TEST(RightsMatrix, ARightsTableThatNeverOpenedStopsTheWalk)
{
    RightsMatrix m;
    m.BuildRightsGrid();
    m.MarkLoadedRights(MemTable());
    m.FillRightsGrid();
    m.selectCell(2, 1);
    m.ToggleRightCell();
    MemTable closed;
    EXPECT_FALSE(m.ApplyRightChanges(closed));
    // The mark stays pending after the failed apply, so the change is not lost.
    EXPECT_TRUE(m.isChanged(2, 1)); // not applied
}

} // namespace
