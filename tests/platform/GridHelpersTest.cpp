/*
 * Checks the helpers around the grid: the row number column, the mapping of numeric codes to
 * editors and summaries, the calculator's expression reader and the busy indicator. The row number
 * tests share a fixture with a filled grid whose third row is selected, and ask for the look of a
 * cell or paint it into an image. The remaining tests stand alone, with tables of input and
 * expected result that include values the helpers must refuse.
 */
#include "platform/grid/GridHelpers.h"
#include "platform/grid/CalcColumnDelegate.h"
#include "platform/widgets/ActivityIndicator.h"
#include "tests/platform/GridTestTable.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

// The grid is filled and sized before row 2 is selected, and the tests rely on that selection for
// the highlighted number.
class RowNumberIndicator : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FillGridTestTable(table);
        grid.setColumns(GridTestColumns());
        grid.setTable(&table);
        grid.resize(600, 300);
        grid.selectRow(2);
    }
    // Asks for the look of one cell without painting. Header and footer cells belong to no display
    // row, so they keep the default of -1.
    IndicatorLook look(GridIndicatorCell::Kind kind, int row = -1) const
    {
        GridIndicatorCell cell;
        cell.kind = kind;
        cell.displayRow = row;
        return RowNumberIndicatorLook(&grid, cell);
    }
    MemTable table;
    DataGrid grid;
};

TEST_F(RowNumberIndicator, TextsAndFontsOfEveryCell)
{
    const QColor text = grid.palette().color(QPalette::WindowText);
    struct Case
    {
        GridIndicatorCell::Kind kind;
        int row;
        QString text;
        bool fontSet;
        QColor color;
        bool bold;
    };
    using K = GridIndicatorCell::Kind;
    // The number is the display row plus one. The selected row 2 alone is bold and dark red, and
    // the footer leaves font and colour unset, which shows as an invalid QColor.
    const Case cases[] = {
        {K::Header, -1, "序号", true, text, false}, {K::Row, 0, "1", true, text, false},
        {K::Row, 1, "2", true, text, false},        {K::Row, 2, "3", true, QColor(128, 0, 0), true},
        {K::Row, 4, "5", true, text, false},        {K::Footer, -1, "", false, QColor(), false},
    };
    for (const Case &c : cases) {
        const IndicatorLook l = look(c.kind, c.row);
        EXPECT_EQ(l.text, c.text) << c.row;
        EXPECT_EQ(l.fontSet, c.fontSet) << c.row;
        EXPECT_EQ(l.color, c.color) << c.row;
        EXPECT_EQ(l.bold, c.bold) << c.row;
    }
}

// Grouped with subtotals: the group header and 小计 rows have no number and the records are
// numbered 1, 2, 3... across the groups.
TEST_F(RowNumberIndicator, GroupAndSubtotalRowsAreNotNumbered)
{
    grid.setGroupFields({QStringLiteral("companyname")});
    grid.addGroupSummary({QStringLiteral("amt"), SummaryKind::Sum, SummaryPosition::Footer, {}});
    const GridModel *model = grid.gridModel();
    ASSERT_EQ(model->rowCount(), 5 + 3 + 3); // five notes, three customers, three subtotals
    // Raised for data rows only, so the count has to run on from one group into the next. A group
    // of two notes reads blank, 1, 2, blank, and the next note gets 3.
    int expected = 0;
    for (int r = 0; r < model->rowCount(); ++r) {
        const QString text = look(GridIndicatorCell::Kind::Row, r).text;
        if (model->rowType(r) == GridModel::RowType::Data)
            EXPECT_EQ(text, QString::number(++expected)) << r;
        else
            EXPECT_EQ(text, QString()) << r;
    }
    // Guards the loop itself: all five notes must have been met as data rows.
    EXPECT_EQ(expected, 5);
}

TEST_F(RowNumberIndicator, ViewWithoutRecordsDrawsRegular)
{
    // Has the same columns but no rows, so the display row 0 asked for below has no record behind
    // it. The look must still come back in the regular font and the normal text colour.
    MemTable empty;
    empty.setColumns(table.columns());
    empty.open();
    grid.setTable(&empty);
    const IndicatorLook l = look(GridIndicatorCell::Kind::Row, 0);
    EXPECT_FALSE(l.bold);
    EXPECT_EQ(l.color, grid.palette().color(QPalette::WindowText));
}

TEST_F(RowNumberIndicator, DrawingFillsWithTheBrushAndSetsDone)
{
    QImage image(40, 20, QImage::Format_RGB32);
    // The image starts white, so green at the checked pixel can only come from the call.
    image.fill(Qt::white);
    QPainter p(&image);
    p.setBrush(QColor(0, 200, 0));
    GridIndicatorCell cell;
    cell.kind = GridIndicatorCell::Kind::Footer;
    cell.bounds = QRect(0, 0, 40, 20);
    bool done = false;
    DrawRowNumberIndicator(&grid, &p, cell, done);
    // Painting must be finished before the pixels are read.
    p.end();
    EXPECT_TRUE(done);
    // This is the middle of the cell. A footer has no text, so nothing but the fill is expected
    // there.
    EXPECT_EQ(image.pixelColor(20, 10), QColor(0, 200, 0));
}

TEST(GridCodeMaps, EditorClassNamesAndSummaryCodes)
{
    // Codes outside 0 to 9, here 10 and -1, give an empty name.
    const std::pair<int, const char *> editors[] = {
        {0, "TcxTextEditProperties"},
        {1, "TcxImageProperties"},
        {2, "TcxCheckBoxProperties"},
        {3, "TcxImageComboBoxProperties"},
        {4, "TcxCurrencyEditProperties"},
        {5, "TcxPopupEditProperties"},
        {6, "TcxDateEditProperties"},
        {7, "TcxCalcEditProperties"},
        {8, "TcxComboBoxProperties"},
        {9, "TcxProgressBarProperties"},
        {10, ""},
        {-1, ""},
    };
    for (const auto &[code, name] : editors)
        EXPECT_EQ(EditorPropertiesClassName(code), QString::fromLatin1(name)) << code;

    // Code 4 is a regular code for no summary. Unknown codes such as 6 and -1 give the same
    // result.
    const std::pair<int, SummaryKind> kinds[] = {
        {0, SummaryKind::Average}, {1, SummaryKind::Count}, {2, SummaryKind::Max},  {3, SummaryKind::Min},
        {4, SummaryKind::None},    {5, SummaryKind::Sum},   {6, SummaryKind::None}, {-1, SummaryKind::None},
    };
    for (const auto &[code, kind] : kinds)
        EXPECT_EQ(SummaryKindFromCode(code), kind) << code;
    // Only 1 selects the group row here; the unknown code 7 falls back to the footer.
    EXPECT_EQ(SummaryPositionFromCode(0), SummaryPosition::Footer);
    EXPECT_EQ(SummaryPositionFromCode(1), SummaryPosition::GroupRow);
    EXPECT_EQ(SummaryPositionFromCode(7), SummaryPosition::Footer);
}

TEST(GridCalcEditor, ReadsSumsAndRefusesTheRest)
{
    // Covers precedence (12*3+4.5 is 36 + 4.5), brackets, spaces, and a minus sign at the start or
    // straight after an operator.
    const std::pair<const char *, double> good[] = {
        {"12", 12}, {"12*3+4.5", 40.5}, {"(1+2)*3", 9}, {"-2+5", 3}, {" 10 / 4 ", 2.5}, {"2*-3", -6},
    };
    for (const auto &[text, value] : good) {
        double v = 0;
        EXPECT_TRUE(CalcColumnDelegate::evaluate(QString::fromLatin1(text), v)) << text;
        EXPECT_DOUBLE_EQ(v, value) << text;
    }
    for (const char *bad : {"", "1+", "2/0", "(1", "abc", "1..2", "3)"}) {
        // The 7 is a marker: a refused text must leave the caller's value as it was. Division by
        // zero and a stray closing bracket count as refused too.
        double v = 7;
        EXPECT_FALSE(CalcColumnDelegate::evaluate(QString::fromLatin1(bad), v)) << bad;
        EXPECT_EQ(v, 7);
    }
}

TEST(GridActivity, ShowsAndAnimatesTogether)
{
    ActivityIndicator indicator;
    ShowActivity(&indicator, true);
    EXPECT_FALSE(indicator.isHidden());
    EXPECT_TRUE(indicator.animate());
    ShowActivity(&indicator, false);
    EXPECT_TRUE(indicator.isHidden());
    EXPECT_FALSE(indicator.animate());
}

TEST(GridActivity, GridBusyFreezesAndCentresItsIndicator)
{
    MemTable table;
    FillGridTestTable(table);
    DataGrid grid;
    grid.setColumns(GridTestColumns());
    grid.setTable(&table);
    grid.resize(600, 300);
    // The grid is the parent, so it deletes the indicator, and the position checked below is
    // relative to the grid.
    auto *indicator = new ActivityIndicator(&grid);
    indicator->setFixedSize(32, 32);
    ShowActivity(indicator, false);

    ShowGridActivity(&grid, indicator, true);
    EXPECT_TRUE(grid.isUpdating());
    // The grid is never shown, so isVisible() would be false for its child in any case. isHidden()
    // tells whether the indicator itself was switched on.
    EXPECT_FALSE(indicator->isHidden());
    EXPECT_TRUE(indicator->animate());
    // Centred in 600 by 300 with a size of 32: (600 - 32) / 2 = 284 and (300 - 32) / 2 = 134.
    EXPECT_EQ(indicator->pos(), QPoint(284, 134));

    ShowGridActivity(&grid, indicator, false);
    EXPECT_FALSE(grid.isUpdating());
    EXPECT_TRUE(indicator->isHidden());
    EXPECT_FALSE(indicator->animate());
    // A second "off" leaves an idle grid as it is.
    ShowGridActivity(&grid, indicator, false);
    EXPECT_FALSE(grid.isUpdating());
}

} // namespace
