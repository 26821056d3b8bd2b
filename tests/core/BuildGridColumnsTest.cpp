/*
 * Checks the step from column-settings rows to a finished grid. Rows built in memory go through
 * BuildGridColumns together with the options WindowGridOptions gives for a window and grid number,
 * and the result holds the field list, column properties, value lists and footer totals that the
 * tests compare as plain text. One test then hands such a result to ApplyGridColumns and looks at
 * a real DataGrid. Number formats come from the shared account settings and state icons from a
 * shared image set, so a fixture sets both before a test builds anything and resets them
 * afterwards.
 */
#include "core/grid/BuildGridColumns.h"
#include "core/session/AccountSettings.h"
#include "core/grid/GridCfgRow.h"
#include "core/grid/GridStateImages.h"
#include "core/grid/WindowGridOptions.h"
#include "platform/data/MemTable.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/PopupColumnDelegate.h"

#include <QPixmap>

#include <gtest/gtest.h>

// The grids built from column-settings rows: field lists, column properties, value lists
// and footer totals for every window that builds one.
namespace {

// Settings rows as the loader leaves them: the server's columns and types, yes as true.
MemTable settingsTable(const QList<GridCfgRow> &rows)
{
    MemTable t;
    // The names must match the field names set below and those BuildGridColumns reads. The yes/no
    // fields are Boolean here; LocalYesValuesCountAsYes covers the same flags in integer columns.
    t.setColumns({MemColumn::make(QStringLiteral("stafflvcfgid"), FieldDataType::Int32),
                  MemColumn::make(QStringLiteral("s_truecolname"), FieldDataType::WideString, 50),
                  MemColumn::make(QStringLiteral("s_bycolname"), FieldDataType::WideString, 50),
                  MemColumn::make(QStringLiteral("m_colcaption"), FieldDataType::WideString, 50),
                  MemColumn::make(QStringLiteral("m_colwidth"), FieldDataType::Int32),
                  MemColumn::make(QStringLiteral("d_colproperties"), FieldDataType::Int32),
                  MemColumn::make(QStringLiteral("d_readonly"), FieldDataType::Boolean),
                  MemColumn::make(QStringLiteral("d_decimalplaces"), FieldDataType::Int32),
                  MemColumn::make(QStringLiteral("d_coldisplayformat"), FieldDataType::WideString, 50),
                  MemColumn::make(QStringLiteral("d_footer"), FieldDataType::Boolean),
                  MemColumn::make(QStringLiteral("d_totalfooterkind"), FieldDataType::Int32),
                  MemColumn::make(QStringLiteral("d_totalfooterposition"), FieldDataType::Int32),
                  MemColumn::make(QStringLiteral("d_groupfooter"), FieldDataType::Boolean),
                  MemColumn::make(QStringLiteral("d_groupfooterkind"), FieldDataType::Int32),
                  MemColumn::make(QStringLiteral("d_groupfooterposition"), FieldDataType::Int32),
                  MemColumn::make(QStringLiteral("d_popupcontrolflag"), FieldDataType::Int32)});
    // The columns are set before the table is opened, and rows are appended only to the open
    // table.
    t.open();
    int id = 0;
    for (const GridCfgRow &r : rows) {
        t.append();
        // The ids run 1, 2, 3 in list order, so row order and id order agree.
        t.setFieldValue(QStringLiteral("stafflvcfgid"), ++id);
        t.setFieldValue(QStringLiteral("s_truecolname"), r.s_truecolname);
        t.setFieldValue(QStringLiteral("s_bycolname"), r.s_bycolname);
        t.setFieldValue(QStringLiteral("m_colcaption"), r.m_colcaption);
        t.setFieldValue(QStringLiteral("m_colwidth"), r.m_colwidth);
        t.setFieldValue(QStringLiteral("d_colproperties"), r.d_colproperties);
        t.setFieldValue(QStringLiteral("d_readonly"), r.d_readonly);
        t.setFieldValue(QStringLiteral("d_decimalplaces"), r.d_decimalplaces);
        t.setFieldValue(QStringLiteral("d_coldisplayformat"), r.d_coldisplayformat);
        t.setFieldValue(QStringLiteral("d_footer"), r.d_footer);
        t.setFieldValue(QStringLiteral("d_totalfooterkind"), r.d_totalfooterkind);
        t.setFieldValue(QStringLiteral("d_totalfooterposition"), r.d_totalfooterposition);
        t.setFieldValue(QStringLiteral("d_groupfooter"), r.d_groupfooter);
        t.setFieldValue(QStringLiteral("d_groupfooterkind"), r.d_groupfooterkind);
        t.setFieldValue(QStringLiteral("d_groupfooterposition"), r.d_groupfooterposition);
        t.setFieldValue(QStringLiteral("d_popupcontrolflag"), r.d_popupcontrolflag);
        t.post();
    }
    return t;
}

// Builds a settings row with the fields nearly every case needs; callers set footers, formats and
// flags on the returned copy. The kind goes into d_colproperties, and second names an extra field
// to fetch, with the empty default meaning none.
GridCfgRow row(const char *field, int kind, const char16_t *caption, const char *second = "")
{
    GridCfgRow r;
    r.s_truecolname = QLatin1String(field);
    r.s_bycolname = QLatin1String(second);
    r.m_colcaption = QString::fromUtf16(caption);
    r.d_colproperties = kind;
    // The width depends on the field name, so a width taken from another row tends to show:
    // billcode has 8 characters and gets 78.
    r.m_colwidth = 70 + int(r.s_truecolname.size());
    return r;
}

// One row of every kind the windows treat differently.
QList<GridCfgRow> everyKind()
{
    // The order matters to the callers: billcode is column 0, where the total label is expected,
    // and billstate is column 1. Ten rows give ten columns but eleven field names, because
    // tablecode also brings goodsid.
    GridCfgRow code = row("billcode", 0, u"送货单号");
    code.d_readonly = true;
    GridCfgRow amt = row("amt", 4, u"金额");
    amt.d_decimalplaces = 3;
    // This format is not expected to come through as written. Where the window formats amounts,
    // the account settings turn it into "#,##0.00", while the 3 decimals of the row are kept as
    // they are.
    amt.d_coldisplayformat = QStringLiteral("#.####");
    amt.d_footer = true;
    // A stored kind of 5 comes out as summary kind 1, which adds up the column.
    amt.d_totalfooterkind = 5;
    GridCfgRow qty = row("qty", 7, u"数量");
    qty.d_coldisplayformat = QStringLiteral("#.##");
    GridCfgRow unit = row("unit_name", 5, u"单位");
    // Flag 0 is a real picker number, so a column without a picker has to report -1 instead.
    unit.d_popupcontrolflag = 0;
    GridCfgRow goods = row("tablecode", 5, u"产品编号", "goodsid");
    goods.d_popupcontrolflag = 1;
    return {code,
            row("billstate", 3, u"单据状态"),
            row("printqty", 3, u"打印状态"),
            row("billsource", 3, u"单据来源"),
            amt,
            qty,
            row("d_remark", 8, u"说明"),
            row("color_name", 8, u"颜色"),
            unit,
            goods};
}

// Finds a column by field name and returns a pointer into the build, valid only while that build
// lives and its column list is unchanged. A missing field gives nullptr, and the callers
// dereference the result directly, so they ask only for fields that everyKind contains.
const GridColumn *columnOf(const GridColumnsBuild &b, const char *field)
{
    for (const GridColumn &c : b.columns)
        if (c.fieldName == QLatin1String(field))
            return &c;
    return nullptr;
}

// Turns value-list items into "value:description" strings, so that a whole list compares as one
// joined text and a mismatch prints readably. The order of the items is part of the comparison.
QStringList texts(const QVector<GridComboItem> &items)
{
    QStringList out;
    for (const GridComboItem &i : items)
        out << QString::number(i.value.toInt()) + u':' + i.description;
    return out;
}

// Writes each summary as "field/kind/format", with the kind as its enum number. A label is a
// summary too, with the label text in the format part, as in "billcode/4/合计".
QStringList summaries(const QVector<GridSummaryItem> &items)
{
    QStringList out;
    for (const GridSummaryItem &i : items)
        out << i.fieldName + u'/' + QString::number(int(i.kind)) + u'/' + i.format;
    return out;
}

// The account settings and state images outlive a single test. Setting them in SetUp and clearing
// them in TearDown, which runs even after a failed ASSERT, keeps the tests independent of their
// order.
class GridBuild : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AccountSettings s;
        // Two decimals with the thousands separator give "#,##0.00" for amounts; one decimal
        // without it gives "0.0" for quantities.
        s.point_amt = 2;
        s.comma_amt = 1;
        s.point_qty = 1;
        s.comma_qty = 0;
        accountSettings() = s;
        // A QPixmap needs a QGuiApplication, so the test program must have created one before this
        // runs.
        QPixmap red(8, 8);
        red.fill(Qt::red);
        // Three, one and two images, the same counts as the entries expected for billstate,
        // printqty and billsource where a window shows them as states.
        SetGridStateImages({red, red, red}, {red}, {red, red});
    }
    void TearDown() override
    {
        accountSettings() = AccountSettings{};
        SetGridStateImages({}, {}, {});
    }
};

// Runs the same ten rows through the options of thirteen window and grid pairs. Since the rows
// stay the same, a difference between two results can come only from the options.
TEST_F(GridBuild, EveryWindowsOptionsGiveItsFieldListAndColumnProperties)
{
    const MemTable settings = settingsTable(everyKind());
    // Starts with a comma because the key fields of the window are put in front. Windows without
    // keys are expected to keep that leading comma.
    const QString fields = QStringLiteral(
        ",billcode,billstate,printqty,billsource,amt,qty,d_remark,color_name,unit_name,tablecode,goodsid");
    const QString billStates = QStringLiteral("0:待审核|1:已审核|2:已作废");
    // The company list gives these nine price levels to its three kind 3 columns, whatever their
    // field names, in place of bill, print or source states.
    const QString levels = QStringLiteral(
        "0:单价1|1:单价2|2:单价3|3:单价4|4:单价5|5:单价6|6:最新历史价|7:客户产品价格|8:客户最新历史价");
    // Holds what differs between windows. Checks that come out the same for them, such as caption,
    // width and alignment, stand in the loop instead.
    struct Case
    {
        const char *window;
        int grid;
        const char16_t *gridName;
        const char *keys;
        QString billstate, printqty, billsource; // image-combo items, "|"-joined
        int remarkKind;                          // editor kind of d_remark and color_name
        bool remarkItems;                        // d_remark carries the line remarks
        bool currency;                           // amt takes 3 decimals and "#,##0.00"
        bool calcFormat;                         // qty takes "0.0"
        int popupPicker;                         // of tablecode; -1 none
        bool totals;                             // amt sum and "合计" under billcode
    };
    const Case cases[] = {
        {"TFrm_AA_CompanyList", 0, u"客户目录主项", "companyid", levels, levels, levels, 8, false, true,
         false, -1, true},
        {"TFrm_AA_GoodsList", 0, u"产品目录主项", "goodsid", "", "", "", 0, false, true, false, -1, false},
        {"TFrm_AA_GoodsList", 1, u"产品目录明细1", "goodsid,goodspriceid", "", "", "", 0, false, true, false,
         -1, false},
        {"TFrm_SS_ChargeEdit1", 1, u"收款查询明细1", "", "", "", "", 8, true, true, false, -1, true},
        {"TFrm_SS_ChargeQuery1", 0, u"待收款送货单主项", "saleid,billtype", "", "", "", 8, false, true, false,
         -1, true},
        {"TFrm_SS_ChargeQuery2", 0, u"收款查询主项", "chargeid,billtype", billStates, "0:待打印", "", 0,
         false, true, false, -1, false},
        {"TFrm_SS_ChargeQuery2", 1, u"收款查询明细1", "chargeid,chargedetailid,referbillid", "", "", "", 0,
         false, true, false, -1, false},
        {"TFrm_SS_SaleInfo1", 1, u"送货查询明细1", "", "", "", "", 8, true, true, true, 1, true},
        {"TFrm_SS_SaleQuery1", 0, u"送货查询主项", "saleid,billtype", billStates, "0:待打印", "", 0, false,
         true, true, -1, false},
        {"TFrm_SS_SaleQuery1", 1, u"送货查询明细1", "saleid,saledetailid", "", "", "", 0, false, true, true,
         -1, false},
        {"TFrm_Clt_GoodsSel1", 0, u"选择产品主项", "goodsid", "", "", "", 0, false, true, false, -1, false},
        {"TFrm_Clt_HistoryPrice1", 0, u"历史价格主项", "saleid", billStates, "", "0:电脑端|1:手机端", 8,
         false, true, false, -1, true},
        {"TFrm_AA_StaffList", 0, u"员工目录主项", "staffid", "", "", "", 8, false, false, false, -1, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.window) + " " + std::to_string(c.grid));
        const GridBuildOptions options = WindowGridOptions(QLatin1String(c.window), c.grid);
        EXPECT_EQ(options.gridName, QString::fromUtf16(c.gridName));
        // The remark "加急" is offered to every window, but only those with remarkItems set may pass
        // it on, and then to d_remark alone.
        const GridColumnsBuild b = BuildGridColumns(settings, options, {QStringLiteral("加急")});
        EXPECT_EQ(b.fieldList, QLatin1String(c.keys) + fields);
        // An ASSERT, because the lines below index into the columns and would read out of range in
        // an empty list.
        ASSERT_EQ(b.columns.size(), 10);
        EXPECT_EQ(b.columns[0].caption, QStringLiteral("送货单号"));
        EXPECT_EQ(b.columns[0].width, 78);
        EXPECT_EQ(b.columns[0].headerAlignment, Qt::AlignCenter);
        EXPECT_TRUE(b.columns[0].readOnly);
        EXPECT_FALSE(b.columns[1].readOnly);
        EXPECT_EQ(texts(columnOf(b, "billstate")->imageItems).join(u'|'), c.billstate);
        EXPECT_EQ(texts(columnOf(b, "printqty")->imageItems).join(u'|'), c.printqty);
        EXPECT_EQ(texts(columnOf(b, "billsource")->imageItems).join(u'|'), c.billsource);
        EXPECT_EQ(int(columnOf(b, "d_remark")->editorKind), c.remarkKind);
        EXPECT_EQ(int(columnOf(b, "color_name")->editorKind), c.remarkKind);
        // color_name has the same kind as d_remark in the settings, so the next check shows that
        // the remarks are tied to the field and not to the kind.
        EXPECT_EQ(columnOf(b, "d_remark")->comboItems, (c.remarkItems ? QStringList{"加急"} : QStringList{}));
        EXPECT_TRUE(columnOf(b, "color_name")->comboItems.isEmpty());
        const GridColumn *amt = columnOf(b, "amt");
        // Without currency formatting the row's 3 decimals are dropped as well: -1 stands for no
        // setting.
        EXPECT_EQ(amt->decimalPlaces, c.currency ? 3 : -1);
        EXPECT_EQ(amt->displayFormat, c.currency ? QStringLiteral("#,##0.00") : QString());
        EXPECT_EQ(columnOf(b, "qty")->displayFormat, c.calcFormat ? QStringLiteral("0.0") : QString());
        EXPECT_EQ(columnOf(b, "tablecode")->popupPicker, c.popupPicker);
        // Both popup columns follow the same option, so unit_name has picker 0 exactly where
        // tablecode has a picker at all.
        EXPECT_EQ(columnOf(b, "unit_name")->popupPicker, c.popupPicker < 0 ? -1 : 0);
        // The label comes before the sum because the summaries follow column order, and the sum
        // carries the same number format as its column.
        EXPECT_EQ(summaries(b.footerSummaries),
                  (c.totals ? QStringList{"billcode/4/合计", "amt/1/#,##0.00"} : QStringList{}));
        EXPECT_TRUE(b.groupSummaries.isEmpty());
        EXPECT_TRUE(b.groupFields.isEmpty());
    }
    // An unknown window gives options with an empty grid name, which a caller can test for.
    EXPECT_TRUE(WindowGridOptions(QStringLiteral("TFrm_Unknown")).gridName.isEmpty());
}

TEST_F(GridBuild, FieldListsAndTheTotalLabelFollowTheRows)
{
    const GridBuildOptions query = WindowGridOptions(QStringLiteral("TFrm_SS_SaleQuery1"), 0);
    // Two rows, the second with a second field: the key prefix and three names.
    const MemTable two =
        settingsTable({row("billcode", 0, u"送货单号"), row("kh_name", 0, u"客户", "companyid")});
    GridColumnsBuild b = BuildGridColumns(two, query);
    // The extra field follows directly after the name of its own row, not at the end of all rows.
    EXPECT_EQ(b.fieldList, QStringLiteral("saleid,billtype,billcode,kh_name,companyid"));
    ASSERT_EQ(b.columns.size(), 2); // the second field gets no column
    EXPECT_EQ(b.columns[1].fieldName, QStringLiteral("kh_name"));

    // Empty settings (or none loaded): no columns, the prefix alone.
    MemTable none = settingsTable({});
    EXPECT_EQ(BuildGridColumns(none, query).fieldList, QStringLiteral("saleid,billtype"));
    EXPECT_TRUE(BuildGridColumns(none, query).columns.isEmpty());
    // A closed table must act like an empty one: the key prefix remains and no row is read.
    none.close();
    EXPECT_EQ(BuildGridColumns(none, query).fieldList, QStringLiteral("saleid,billtype"));

    // "合计" only when the first column has no total of its own; never under a later column.
    const GridBuildOptions lines = WindowGridOptions(QStringLiteral("TFrm_SS_SaleInfo1"), 1);
    // The first column here has a total of its own. Its stored kind 1 becomes summary kind 4, the
    // number a label also uses, so only the format part tells the two apart.
    GridCfgRow counted = row("tablecode", 0, u"产品编号");
    counted.d_footer = true;
    counted.d_totalfooterkind = 1;
    GridCfgRow second = row("name", 0, u"产品名称");
    EXPECT_EQ(summaries(BuildGridColumns(settingsTable({counted, second}), lines).footerSummaries),
              QStringList{"tablecode/4/"});
    // With the rows swapped, name comes first and has no total, so it takes the label while
    // tablecode keeps its own summary.
    EXPECT_EQ(summaries(BuildGridColumns(settingsTable({second, counted}), lines).footerSummaries),
              (QStringList{"name/4/合计", "tablecode/4/"}));
}

// Uses hand-made options instead of those of a window, to reach grouping, hidden columns and a
// moved label.
TEST_F(GridBuild, ReportGridsGroupAndLabelTheirSubtotals)
{
    GridCfgRow date = row("by_date", 0, u"年月");
    GridCfgRow name = row("by_name", 0, u"名称");
    GridCfgRow amt = row("by_totalamt", 4, u"金额");
    // The same column is totalled in the grid footer and in the group footer, so the two lists
    // below differ only in their label.
    amt.d_footer = amt.d_groupfooter = true;
    amt.d_totalfooterkind = amt.d_groupfooterkind = 5;
    const MemTable t = settingsTable({date, name, amt});

    GridBuildOptions grouped;
    grouped.footerTotals = true;
    grouped.grouping = true;
    grouped.groupField = QStringLiteral("by_date");
    GridColumnsBuild b = BuildGridColumns(t, grouped);
    EXPECT_EQ(b.groupFields, QStringList{"by_date"});
    EXPECT_EQ(summaries(b.footerSummaries), (QStringList{"by_date/4/合计", "by_totalamt/1/"}));
    // The group footer has its own label, "小计", placed under the first column just as "合计" is in
    // the grid footer.
    EXPECT_EQ(summaries(b.groupSummaries), (QStringList{"by_date/4/小计", "by_totalamt/1/"}));

    GridBuildOptions flat;
    flat.footerTotals = true;
    // The label row counts from 1: 2 means by_name, the second column. The first one is hidden
    // below, and a label there could not be seen.
    flat.labelRow = 2;
    flat.hiddenFields = {QStringLiteral("by_date")};
    b = BuildGridColumns(t, flat);
    EXPECT_TRUE(b.groupFields.isEmpty());
    // The amount row still asks for a group footer, but without grouping that request has no
    // effect.
    EXPECT_TRUE(b.groupSummaries.isEmpty());
    // A hidden field stays in the column list with its position kept, so column numbers do not
    // shift.
    EXPECT_FALSE(b.columns[0].visible);
    EXPECT_EQ(summaries(b.footerSummaries), (QStringList{"by_name/4/合计", "by_totalamt/1/"}));
}

TEST_F(GridBuild, LocalYesValuesCountAsYes)
{
    // The local defaults store yes as Access's -1 in integer columns.
    MemTable t;
    // Only four of the settings columns exist here, so the build must also cope with a table that
    // lacks the others.
    t.setColumns({MemColumn::make(QStringLiteral("s_truecolname"), FieldDataType::WideString, 50),
                  MemColumn::make(QStringLiteral("d_readonly"), FieldDataType::Int32),
                  MemColumn::make(QStringLiteral("d_footer"), FieldDataType::Int32),
                  MemColumn::make(QStringLiteral("d_totalfooterkind"), FieldDataType::Int32)});
    t.open();
    t.append();
    t.setFieldValue(QStringLiteral("s_truecolname"), QStringLiteral("amt"));
    t.setFieldValue(QStringLiteral("d_readonly"), -1);
    t.setFieldValue(QStringLiteral("d_footer"), -1);
    t.setFieldValue(QStringLiteral("d_totalfooterkind"), 5);
    t.post();
    const GridColumnsBuild b = BuildGridColumns(t, WindowGridOptions(QStringLiteral("TFrm_SS_SaleInfo1"), 1));
    ASSERT_EQ(b.columns.size(), 1);
    EXPECT_TRUE(b.columns[0].readOnly);
    // The format is empty although this window formats amounts, since the table has no column kind
    // or display format. There is no label either, because the only column already has a total.
    EXPECT_EQ(summaries(b.footerSummaries), QStringList{"amt/1/"});
}

// Applies a build to a grid that already has a column and a footer, so leftovers of the earlier
// layout would show.
TEST_F(GridBuild, ApplyingReplacesTheColumnsAndBindsThePopupColumns)
{
    MemTable lines;
    lines.setColumns({MemColumn::make(QStringLiteral("tablecode"), FieldDataType::WideString, 50),
                      MemColumn::make(QStringLiteral("unit_name"), FieldDataType::WideString, 50),
                      MemColumn::make(QStringLiteral("amt"), FieldDataType::Double)});
    lines.open();
    // The two amounts add up to 27.5, which the formatted footer must show as "27.50".
    for (double v : {10.0, 17.5}) {
        lines.append();
        lines.setFieldValue(QStringLiteral("amt"), v);
        lines.post();
    }
    // Declared after the table it points to, so the grid is destroyed first and does not outlive
    // its data.
    DataGrid grid;
    grid.setTable(&lines);
    grid.setColumns({GridColumn::make(QStringLiteral("old"), QStringLiteral("旧"))});
    grid.addFooterSummary({QStringLiteral("old"), SummaryKind::Count, SummaryPosition::Footer, QString()});

    GridCfgRow code = row("tablecode", 5, u"产品编号");
    code.d_popupcontrolflag = 1;
    GridCfgRow unit = row("unit_name", 5, u"单位");
    GridCfgRow amt = row("amt", 4, u"金额");
    amt.d_decimalplaces = 2;
    amt.d_coldisplayformat = QStringLiteral("#.####");
    amt.d_footer = true;
    amt.d_totalfooterkind = 5;
    // The settings table is a temporary that is gone after this statement, so the build must hold
    // its own values by the time it is applied.
    const GridColumnsBuild b = BuildGridColumns(settingsTable({code, unit, amt}),
                                                WindowGridOptions(QStringLiteral("TFrm_SS_SaleInfo1"), 1));
    QStringList bound;
    // The callback runs for the popup columns only, in column order, and receives the column
    // number, the column description and the delegate to connect. The amount column must not
    // appear in the collected list.
    ApplyGridColumns(&grid, b, [&bound](int column, const GridColumn &spec, PopupColumnDelegate *delegate) {
        EXPECT_NE(delegate, nullptr);
        bound << QString::number(column) + u':' + spec.fieldName + u':' + QString::number(spec.popupPicker);
    });
    EXPECT_EQ(bound, (QStringList{"0:tablecode:1", "1:unit_name:0"}));
    ASSERT_EQ(grid.gridColumnCount(), 3);
    EXPECT_EQ(grid.columnIndex(QStringLiteral("old")), -1);
    EXPECT_EQ(grid.gridModel()->footerText(0), QStringLiteral("合计"));
    EXPECT_EQ(grid.gridModel()->footerText(2), QStringLiteral("27.50"));
    // Two summaries remain, the label and the sum; a surviving count on the old column would make
    // three.
    EXPECT_EQ(grid.gridModel()->footerSummaries().size(), 2);
}

} // namespace
