/*
 * Checks the path of the grid column settings from a JSON seed to the screen. GridCfgSeed parses
 * the seed and builds a SQLite file, the loaders read that file into a MemTable, and from there
 * come the list of fields to fetch and the captions put on a form's labels. The file is found
 * through a connection name kept in the global session, so a test must define that name before
 * loading and release it afterwards. The later tests check the content of the built-in seed and
 * the rules of the seed format; CheckAllBoxes is tested apart from all this.
 */
#include "core/grid/ColumnSettings.h"
#include "core/grid/GridCfgSeed.h"
#include "core/session/Session.h"
#include "platform/data/LocalDatabase.h"
#include "platform/data/MemTable.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>
#include <QVBoxLayout>

#include <gtest/gtest.h>

// The local defaults of the column settings over a real SQLite file in a fresh program
// folder, the label captions and the seed the client ships.
namespace {

// The hidden rows stand between shown ones so that sorting and filtering are visible in the
// results. The second grid repeats the caption 客户名称 with another shown text, so a label lookup
// that mixed up the grids would return the wrong one.
const char kSeed[] = R"({
  "defaults": {"m_colwidth": 80},
  "presets": {"hidden": {"m_showflag": false}, "amt": {"d_colproperties": 4, "d_decimalplaces": 2},
              "sum": {"d_footer": true, "d_totalfooterkind": 5}},
  "grids": [
    {"gridname": "客户目录主项", "rows": [
      {"s_truecolname": "tablecode", "d_colcaption": "客户编号"},
      {"s_truecolname": "remark", "d_colcaption": "备注", "use": ["hidden"]},
      {"s_truecolname": "name", "d_colcaption": "客户名称", "s_bycolname": "namecode"},
      {"s_truecolname": "fax", "d_colcaption": "传真", "use": ["hidden"]},
      {"s_truecolname": "t_rveamt", "d_colcaption": "未收金额", "use": ["amt", "sum"], "m_colcaption": "欠款"}
    ]},
    {"gridname": "其它", "rows": [
      {"s_truecolname": "x", "d_colcaption": "客户名称", "m_colcaption": "别的"}
    ]}
  ]
})";

// Reads one field of every row as text, in table order. A Boolean cell comes out as "true" or
// "false", which is what the expected lists hold.
QStringList column(const MemTable &t, const char *name)
{
    QStringList out;
    const int c = t.fieldIndex(QString::fromLatin1(name));
    for (int r = 0; r < t.rowCount(); ++r)
        out << t.value(r, c).toString();
    return out;
}

class LocalColumnSettings : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        file = dir.path() + QStringLiteral("/cltgridcfg.mdb");
        session().AppDir = dir.path();
        // The session outlives a single test, so each test gets a fresh connection name and can't
        // pick up the file of an earlier one.
        session().ConDefGridCfg = QStringLiteral("test-gridcfg-") + QUuid::createUuid().toString();
        LocalDatabase::define(session().ConDefGridCfg, file);
        QString error;
        ASSERT_TRUE(GridCfgSeed::build(file, kSeed, &error)) << error.toStdString();
    }
    void TearDown() override
    {
        // Runs before the fixture's members are destroyed, so the connection is let go before
        // QTemporaryDir deletes the folder with the file in it.
        LocalDatabase::disconnectThread();
        LocalDatabase::undefine(session().ConDefGridCfg);
    }

    QTemporaryDir dir;
    QString file;
};

TEST_F(LocalColumnSettings, TheFileKeepsAccessYesAndAllRowsListShownRowsFirst)
{
    {
        // Reads the raw numbers, past the loader's conversion: yes is stored as -1, not 1. The
        // sixth value belongs to the second grid. The block releases the query before the loader
        // runs.
        QSqlDatabase db = LocalDatabase::connection(session().ConDefGridCfg);
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("select m_showflag from s_gridcfg order by recid")));
        QList<int> stored;
        while (q.next())
            stored << q.value(0).toInt();
        EXPECT_EQ(stored, (QList<int>{-1, 0, -1, 0, -1, -1}));
    }
    MemTable t;
    LoadDefaultGridColumns(t, QStringLiteral("客户目录主项"), false);
    ASSERT_TRUE(t.isActive());
    // Shown rows come first, and within each group the rows keep their m_colno order, which gives
    // 1, 3, 5 and then 2, 4. The stored -1 and 0 arrive here as real Booleans.
    EXPECT_EQ(column(t, "s_truecolname"), (QStringList{"tablecode", "name", "t_rveamt", "remark", "fax"}));
    EXPECT_EQ(column(t, "m_showflag"), (QStringList{"true", "true", "true", "false", "false"}));
    EXPECT_EQ(column(t, "m_colno"), (QStringList{"1", "3", "5", "2", "4"}));
    EXPECT_EQ(t.column(t.fieldIndex(QStringLiteral("m_showflag"))).kind, FieldKind::Boolean);
    EXPECT_EQ(t.recNo(), 1);
}

TEST_F(LocalColumnSettings, ShownOnlyFindsTheRowsStoredAsAccessYes)
{
    MemTable t;
    LoadDefaultGridColumns(t, QStringLiteral("客户目录主项"), true);
    // A filter that compared the flag with 1 would find nothing here, as the file holds -1. The 4
    // in d_totalfooterkind is the value of rows that set none; the preset "sum" gives the last row
    // its 5.
    EXPECT_EQ(column(t, "s_truecolname"), (QStringList{"tablecode", "name", "t_rveamt"}));
    EXPECT_EQ(column(t, "m_colcaption"), (QStringList{"客户编号", "客户名称", "欠款"}));
    EXPECT_EQ(column(t, "d_footer"), (QStringList{"false", "false", "true"}));
    EXPECT_EQ(column(t, "d_totalfooterkind"), (QStringList{"4", "4", "5"}));
}

TEST_F(LocalColumnSettings, ReadsThatFindNothingLeaveTheTableEmpty)
{
    // The grid name has to be compared as a plain value. Were it pasted into the SQL text, the
    // quote in the second name would break the statement and the third would match every row.
    struct Case
    {
        const char16_t *grid;
        bool shownOnly;
    } cases[] = {{u"没有的表格", true}, {u"客户'目录主项", false}, {u"x' or '1'='1", false}, {u"", true}};
    for (const Case &c : cases) {
        MemTable t;
        LoadDefaultGridColumns(t, QString::fromUtf16(c.grid), c.shownOnly);
        EXPECT_EQ(t.rowCount(), 0) << QString::fromUtf16(c.grid).toStdString();
    }
}

TEST_F(LocalColumnSettings, AFailedLocalReadLeavesTheTableClosed)
{
    MemTable t;
    LoadDefaultGridColumns(t, QStringLiteral("客户目录主项"), true);
    // The table must hold rows first; otherwise the checks below could not tell that a failed load
    // clears what an earlier one left.
    ASSERT_EQ(t.rowCount(), 3);

    // Without this the next load could go on reading through the connection that is already open
    // and never notice that the file is gone.
    LocalDatabase::disconnectThread();
    ASSERT_TRUE(QFile::remove(file));
    LoadDefaultGridColumns(t, QStringLiteral("客户目录主项"), true);
    EXPECT_FALSE(t.isActive());
    EXPECT_EQ(t.rowCount(), 0);
    // SQLite by default creates a missing file when it opens one, so the loader has to prevent
    // that itself.
    EXPECT_FALSE(QFile::exists(file)) << "a missing local file must not be made empty";

    // A file that is no database at all.
    QFile text(file);
    // SQLite reads the file header only at the first statement, so this failure comes from the
    // query and not from opening the file.
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a database\n");
    text.close();
    LoadDefaultGridColumns(t, QStringLiteral("客户目录主项"), false);
    EXPECT_FALSE(t.isActive());
}

TEST_F(LocalColumnSettings, TheFieldListHoldsEachSecondField)
{
    MemTable t;
    LoadDefaultGridColumns(t, QStringLiteral("客户目录主项"), true);
    // The key fields come first, then each row's own field, followed by its s_bycolname where it
    // has one: only name does, and adds namecode. The order is that of the loaded rows, so with
    // all rows loaded the hidden fields come last.
    EXPECT_EQ(GridFieldList(t, QStringLiteral("companyid")),
              QStringLiteral("companyid,tablecode,name,namecode,t_rveamt"));
    LoadDefaultGridColumns(t, QStringLiteral("客户目录主项"), false);
    EXPECT_EQ(GridFieldList(t, QStringLiteral("saleid,billtype")),
              QStringLiteral("saleid,billtype,tablecode,name,namecode,t_rveamt,remark,fax"));
    // Without rows the result is the key alone, with no comma after it.
    MemTable closed;
    EXPECT_EQ(GridFieldList(closed, QStringLiteral("staffid")), QStringLiteral("staffid"));
}

TEST_F(LocalColumnSettings, LocalLabelCaptionsTakeHiddenRowsToo)
{
    MemTable labels;
    LoadDefaultLabelCaptions(labels, QStringLiteral("客户目录主项"));
    // All five rows of the grid are loaded, hidden ones included, because a form may show a label
    // for a column that the grid hides.
    ASSERT_EQ(labels.rowCount(), 5);
    // The lookup matches d_colcaption plus the full-width colon and returns m_colcaption with the
    // same colon: 未收金额： finds the row shown as 欠款 and gives 欠款：. An ASCII colon doesn't match, and
    // no match gives an empty text.
    struct Case
    {
        const char16_t *label;
        const char16_t *caption;
    } cases[] = {
        {u"客户名称：", u"客户名称："},
        {u"备注：", u"备注："}, // hidden row, still a caption
        {u"未收金额：", u"欠款："},
        {u"未收金额", u""}, // the colon is part of the match
        {u"未收金额:", u""},
        {u"电话：", u""},
        {u"", u""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CustomLabelCaption(labels, QString::fromUtf16(c.label)), QString::fromUtf16(c.caption))
            << QString::fromUtf16(c.label).toStdString();
}

// A small form: labels of every kind the renaming must tell apart, one level deeper in a
// nested panel.
struct Form
{
    // Must stay the first member: the initialisers below run in order of declaration and take it
    // as parent, just as nested and box need panel. Being the parent, it also deletes the
    // children.
    QWidget top;
    QLabel *name = new QLabel(QStringLiteral("客户名称："), &top);
    QLabel *unmatched = new QLabel(QStringLiteral("电话："), &top);
    QLabel *hidden = new QLabel(QStringLiteral("客户名称："), &top);
    QLabel *title = new QLabel(QStringLiteral("客户名称："), &top);
    QLabel *fixed = new QLabel(QStringLiteral("客户名称："), &top);
    QWidget *panel = new QWidget(&top);
    QLabel *nested = new QLabel(QStringLiteral("未收金额："), panel);
    QCheckBox *box = new QCheckBox(QStringLiteral("客户名称："), panel);

    Form()
    {
        // The form is never shown, so isVisible() is false for all its labels. Only this explicit
        // hide() sets the label apart, and the renaming has to go by that.
        hidden->hide();
        // These two object names exempt a label from renaming; its text would otherwise match a
        // row.
        title->setObjectName(QStringLiteral("LB_BillTitle"));
        fixed->setObjectName(QStringLiteral("LB_FixedFlag_1"));
    }
};

TEST(LabelCaptions, RenameTheVisibleLabelsOfTheContainerDeeply)
{
    MemTable labels;
    labels.setColumns({MemColumn::make(QStringLiteral("d_colcaption"), FieldDataType::WideString, 50),
                       MemColumn::make(QStringLiteral("m_colcaption"), FieldDataType::WideString, 50)});
    labels.open();
    const std::pair<const char16_t *, const char16_t *> rows[] = {
        {u"客户名称", u"买方"}, {u"未收金额", u"应收未收账款"}, {u"客户名称", u"第二个"}};
    for (const auto &[system, shown] : rows) {
        labels.addLoadedRow();
        labels.setLoadedText(0, QString::fromUtf16(system));
        labels.setLoadedText(1, QString::fromUtf16(shown));
    }

    Form form;
    ApplyLabelCaptions(labels, &form.top);
    EXPECT_EQ(form.name->text(), QStringLiteral("买方：")); // the first of two rows wins
    EXPECT_EQ(form.name->font().pointSize(), 9);
    // A visible label without a matching row is emptied rather than left alone, and still gets the
    // normal font size.
    EXPECT_EQ(form.unmatched->text(), QString());
    EXPECT_EQ(form.unmatched->font().pointSize(), 9);
    EXPECT_EQ(form.nested->text(), QStringLiteral("应收未收账款：")); // 7 characters
    EXPECT_EQ(form.nested->font().pointSize(), 6);
    EXPECT_EQ(form.hidden->text(), QStringLiteral("客户名称："));
    EXPECT_EQ(form.title->text(), QStringLiteral("客户名称："));
    EXPECT_EQ(form.fixed->text(), QStringLiteral("客户名称："));
    EXPECT_EQ(form.box->text(), QStringLiteral("客户名称："));
}

TEST(LabelCaptions, FontSizeFollowsTheNewCaptionsLength)
{
    // The length counts the colon that is added: up to 5 characters keep 9 points, 6 take 7 points
    // and 7 take 6. So 五个字啊 is 4 + 1 = 5 and stays at 9, while one more character makes 6 and
    // drops to 7.
    const std::pair<const char16_t *, int> cases[] = {
        {u"四个字", 9}, {u"五个字啊", 9}, {u"五个字啊好", 7}, {u"六个字啊好吧", 6}, {u"", 9}};
    for (const auto &[shown, points] : cases) {
        MemTable labels;
        labels.setColumns({MemColumn::make(QStringLiteral("d_colcaption"), FieldDataType::WideString, 50),
                           MemColumn::make(QStringLiteral("m_colcaption"), FieldDataType::WideString, 50)});
        labels.open();
        labels.addLoadedRow();
        labels.setLoadedText(0, QStringLiteral("备注"));
        labels.setLoadedText(1, QString::fromUtf16(shown));
        QWidget top;
        auto *label = new QLabel(QStringLiteral("备注："), &top);
        ApplyLabelCaptions(labels, &top);
        EXPECT_EQ(label->font().pointSize(), points) << label->text().toStdString();
    }
}

TEST(LabelCaptions, NoRowsAtAllEmptyEveryLabel)
{
    // A closed table behaves like one without a match, so applying it blanks the visible labels. A
    // caller that wants to keep the captions must check the table before calling.
    MemTable closed;
    Form form;
    ApplyLabelCaptions(closed, &form.top);
    EXPECT_EQ(form.name->text(), QString());
    EXPECT_EQ(form.nested->text(), QString());
    EXPECT_EQ(form.title->text(), QStringLiteral("客户名称："));
}

// --- Tick all, clear all ------------------------------------------------------------------

// A kind built on QCheckBox is not a plain box and keeps its state.
class ColumnSettingsTestTriBox : public QCheckBox
{
    Q_OBJECT
};

TEST(CheckAllBoxes, TicksAndClearsTheEnabledDirectBoxesOnly)
{
    QWidget panel;
    auto *layout = new QVBoxLayout(&panel);
    auto *first = new QCheckBox(QStringLiteral("客户"), &panel);
    auto *second = new QCheckBox(QStringLiteral("产品"), &panel);
    auto *disabled = new QCheckBox(QStringLiteral("业务员"), &panel);
    disabled->setEnabled(false);
    // Q_OBJECT gives this class its own meta-object, which is how its type can be told from a
    // plain QCheckBox at run time. It also makes the moc include at the end necessary. The parent
    // is set separately because the class inherits no constructor that takes one.
    auto *derived = new ColumnSettingsTestTriBox;
    derived->setParent(&panel);
    auto *inner = new QWidget(&panel);
    auto *nested = new QCheckBox(QStringLiteral("部门"), inner);
    // This box never enters the layout yet is expected to be ticked, so boxes are found through
    // their parent widget and not through the layout.
    auto *hidden = new QCheckBox(QStringLiteral("备注"), &panel);
    hidden->hide();
    for (QWidget *w : {static_cast<QWidget *>(first), static_cast<QWidget *>(second),
                       static_cast<QWidget *>(disabled), static_cast<QWidget *>(inner)})
        layout->addWidget(w);
    // Ticked beforehand to show that the call sets the state and doesn't toggle it.
    second->setChecked(true);

    CheckAllBoxes(&panel, true);
    EXPECT_TRUE(first->isChecked());
    EXPECT_TRUE(second->isChecked());
    EXPECT_TRUE(hidden->isChecked()); // enabled though not shown
    EXPECT_FALSE(disabled->isChecked());
    EXPECT_FALSE(derived->isChecked());
    EXPECT_FALSE(nested->isChecked());

    // Both were left clear by the first call. They are ticked by hand so that a wrong clearing
    // would be noticed.
    disabled->setChecked(true);
    nested->setChecked(true);
    CheckAllBoxes(&panel, false);
    EXPECT_FALSE(first->isChecked());
    EXPECT_FALSE(second->isChecked());
    EXPECT_FALSE(hidden->isChecked());
    EXPECT_TRUE(disabled->isChecked());
    EXPECT_TRUE(nested->isChecked());

    CheckAllBoxes(nullptr, true); // no panel: nothing happens
}

// --- The seed the client ships ------------------------------------------------------------

std::optional<QList<GridCfgRow>> builtInRows()
{
    // EXPECT is used because ASSERT can't return from a function with a result. Callers therefore
    // test the returned optional with ASSERT before they use it.
    QString error;
    auto rows = GridCfgSeed::parse(GridCfgSeed::builtIn(), &error);
    EXPECT_TRUE(rows) << error.toStdString();
    return rows;
}

// Keeps the seed's row order, which callers rely on when they look at the first or second column.
// An unknown grid gives an empty list.
QList<GridCfgRow> rowsOf(const QList<GridCfgRow> &rows, const QString &grid)
{
    QList<GridCfgRow> out;
    for (const GridCfgRow &r : rows)
        if (r.gridname == grid)
            out << r;
    return out;
}

TEST(GridCfgSeedData, HasEveryGridOfTheClientWithOrderedUniqueFields)
{
    const auto rows = builtInRows();
    ASSERT_TRUE(rows);
    const QStringList grids{"客户目录主项",  "产品目录主项",  "产品目录明细1",    "员工目录主项",
                            "选择产品主项",  "历史价格主项",  "送货查询主项",     "送货查询明细1",
                            "收款查询主项",  "收款查询明细1", "待收款送货单主项", "送货统计明细",
                            "送货统计汇总0", "收款统计明细",  "收款统计汇总0"};
    // Collects each grid name at its first appearance, so the comparison below also fixes the
    // order of the grids in the seed.
    QStringList seen;
    for (const GridCfgRow &r : *rows)
        if (!seen.contains(r.gridname))
            seen << r.gridname;
    EXPECT_EQ(seen, grids);
    for (const QString &grid : grids) {
        const QList<GridCfgRow> mine = rowsOf(*rows, grid);
        QStringList fields;
        for (int i = 0; i < mine.size(); ++i) {
            // Column numbers start again at 1 in each grid and have no gaps.
            EXPECT_EQ(mine[i].m_colno, i + 1);
            EXPECT_FALSE(fields.contains(mine[i].s_truecolname))
                << grid.toStdString() << " " << mine[i].s_truecolname.toStdString();
            fields << mine[i].s_truecolname;
            EXPECT_GE(mine[i].d_colproperties, 0);
            EXPECT_LE(mine[i].d_colproperties, 9);
        }
        EXPECT_TRUE(mine.value(0).m_showflag) << grid.toStdString();
    }
}

TEST(GridCfgSeedData, LabelSetsHoldEveryCaptionTheirFormsShow)
{
    const auto rows = builtInRows();
    ASSERT_TRUE(rows);
    // The labels of the forms that follow a grid's captions; a caption without a row would
    // come out empty under the defaults.
    const std::pair<const char *, QStringList> sets[] = {
        {"客户目录主项", {"客户名称", "助记码", "客户编号", "联系电话", "类别",   "联系人",   "微信",
                          "邮编",     "地址",   "网址",     "邮箱",     "QQ",     "客户区域", "折扣",
                          "使用价格", "传真",   "税号",     "开户帐号", "开户行", "备注"}},
        {"产品目录主项",
         {"产品名称", "助记码",  "产品编号", "规格型号", "原厂编号", "类别",     "材质",   "产地",
          "单位",     "品牌",    "颜色",     "存放仓库", "包装方式", "批准文号", "保质期", "单价1",
          "单价2",    "单价3",   "单价4",    "单价5",    "单价6",    "成本价",   "单重",   "条码",
          "自定义1",  "自定义2", "自定义3",  "自定义4",  "自定义5",  "自定义6",  "参数1",  "参数2",
          "参数3",    "参数4",   "参数5",    "参数6",    "备注"}},
        {"员工目录主项", {"员工姓名", "助记码", "员工编号", "联系电话", "出生日期", "性别",     "籍贯",
                          "学历",     "专业",   "毕业院校", "职务",     "部门",     "入职日期", "离职日期",
                          "身份证号", "邮编",   "地址",     "微信",     "邮箱",     "QQ",       "备注"}},
        {"送货查询主项",
         {"送货单号", "送货日期", "开单人", "客户名称", "联系人", "联系电话", "地址", "合同号码", "客户订单",
          "送货批号", "交货方式", "送货车号", "主管", "业务员", "业务部门", "备注", "总金额", "优惠金额",
          "实际金额"}},
        {"收款查询主项", {"收款日期", "收款单号", "开单人",   "客户名称", "联系人",   "联系电话", "地址",
                          "主管",     "会计",     "收款人",   "业务员",   "业务部门", "备注",     "本次应收",
                          "本次优惠", "本次实收", "收款方式", "发票类别", "发票号码", "发票金额"}},
        {"送货统计明细", {"送货日期", "审核时间", "作废时间", "送货单号", "开单人",   "客户名称", "单据状态",
                          "联系人",   "联系电话", "地址",     "送货批号", "交货方式", "送货车号", "业务员",
                          "业务部门", "收款方式", "备注",     "产品编号", "产品名称", "规格型号"}},
        {"收款统计明细",
         {"收款日期", "审核时间", "收款单号", "开单人", "客户名称", "单据状态", "联系人", "联系电话", "地址",
          "主管", "会计", "收款人", "业务员", "业务部门", "收款方式", "发票类别", "备注"}},
    };
    for (const auto &[set, captions] : sets) {
        QStringList present;
        // Uses d_colcaption, the text a label is matched by, not the caption shown to the user.
        // Hidden rows count as well, and the colon is left out since the label lookup adds it.
        for (const GridCfgRow &r : rowsOf(*rows, QString::fromUtf8(set)))
            present << r.d_colcaption;
        for (const QString &caption : captions)
            EXPECT_TRUE(present.contains(caption)) << set << ": " << caption.toStdString();
    }
}

TEST(GridCfgSeedData, GridsFetchWhatTheirWindowsRelyOn)
{
    const auto rows = builtInRows();
    ASSERT_TRUE(rows);
    // Returns a copy of the row, as the list it searches is gone once the loop ends. The first
    // match is enough, because field names are unique within a grid.
    auto find = [&](const char *grid, const char *field) -> std::optional<GridCfgRow> {
        for (const GridCfgRow &r : rowsOf(*rows, QString::fromUtf8(grid)))
            if (r.s_truecolname == QLatin1String(field))
                return r;
        return std::nullopt;
    };
    // Pictures come with the file name the thumbnail pass needs.
    for (const char *grid : {"产品目录主项", "选择产品主项"}) {
        const auto pic = find(grid, "picfile");
        ASSERT_TRUE(pic) << grid;
        EXPECT_EQ(pic->s_bycolname, QStringLiteral("by_filename"));
        EXPECT_EQ(pic->d_colproperties, 1);
    }
    // Image-combo columns of the fixed value lists.
    for (const auto &[grid, field] : {std::pair{"送货查询主项", "billstate"},
                                      {"送货查询主项", "printqty"},
                                      {"收款查询主项", "billstate"},
                                      {"历史价格主项", "billsource"},
                                      {"客户目录主项", "useprice"},
                                      {"送货统计明细", "billstate"}}) {
        const auto r = find(grid, field);
        ASSERT_TRUE(r) << grid << " " << field;
        EXPECT_EQ(r->d_colproperties, 3) << grid << " " << field;
    }
    // The line grid of the delivery-note editor: pickers by field, remarks as a combo box.
    EXPECT_EQ(find("送货查询明细1", "tablecode")->d_colproperties, 5);
    EXPECT_EQ(find("送货查询明细1", "tablecode")->d_popupcontrolflag, 1);
    EXPECT_EQ(find("送货查询明细1", "unit_name")->d_popupcontrolflag, 0);
    EXPECT_EQ(find("送货查询明细1", "d_remark")->d_colproperties, 8);
    EXPECT_FALSE(find("送货查询明细1", "qty")->d_readonly);
    EXPECT_TRUE(find("送货查询明细1", "amt")->d_readonly);
    // Summary reports: the year-month first, the group value second.
    for (const char *grid : {"送货统计汇总0", "收款统计汇总0"}) {
        // value() returns a default row when the index is out of range, so a grid that is too
        // short fails the comparison instead of reading past the end.
        const QList<GridCfgRow> mine = rowsOf(*rows, QString::fromUtf8(grid));
        EXPECT_EQ(mine.value(0).s_truecolname, QStringLiteral("by_date"));
        EXPECT_EQ(mine.value(1).s_truecolname, QStringLiteral("by_name"));
    }
    // Detail reports group by the radio items' columns, which must be shown.
    for (const char *field : {"tablecode", "name", "by_companyname", "shph_name", "jhfs_name", "shch_name",
                              "ywy_name", "department_name"})
        EXPECT_TRUE(find("送货统计明细", field)->m_showflag) << field;
    // A hidden row drops out of a shown-only load, and GridFieldList then omits its field, as it
    // does with remark and fax above. A report grouped by that column would not have it among the
    // fetched fields.
    for (const char *field : {"by_companyname", "zg_name", "kj_name", "skr_name", "ywy_name",
                              "department_name", "skfs_name", "fplb_name", "by_billdate", "by_billcode"})
        EXPECT_TRUE(find("收款统计明细", field)->m_showflag) << field;
}

TEST(GridCfgSeedData, TheBuiltFileServesTheLoaders)
{
    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/cltgridcfg.mdb");
    QString error;
    ASSERT_TRUE(GridCfgSeed::build(file, GridCfgSeed::builtIn(), &error)) << error.toStdString();
    // Without the fixture, the test sets up and releases the name itself. From here on it uses
    // EXPECT only, because an ASSERT would return before the release at the end.
    session().ConDefGridCfg = QStringLiteral("test-builtin-") + QUuid::createUuid().toString();
    LocalDatabase::define(session().ConDefGridCfg, file);
    MemTable t;
    LoadDefaultGridColumns(t, QStringLiteral("产品目录主项"), true);
    // Only the start is compared, so columns added further back in the seed don't disturb the
    // test. It shows by_filename right behind picfile, the field it belongs to.
    EXPECT_TRUE(GridFieldList(t, QStringLiteral("goodsid"))
                    .startsWith(QStringLiteral("goodsid,picfile,by_filename,tablecode,name,")));
    MemTable labels;
    LoadDefaultLabelCaptions(labels, QStringLiteral("产品目录主项"));
    EXPECT_EQ(CustomLabelCaption(labels, QStringLiteral("单价6：")), QStringLiteral("单价6："));
    LocalDatabase::disconnectThread();
    LocalDatabase::undefine(session().ConDefGridCfg);
}

TEST(GridCfgSeedParse, RefusesSeedsThatAreNotWellFormed)
{
    // Besides wrong types and absent names, the parser refuses what would otherwise go unnoticed:
    // a grid listed twice, an unknown preset, an unknown key such as colour, and a misspelt field
    // inside a preset. It refuses m_colno too, since that number comes from the row's position.
    const char *bad[] = {
        "[]",
        "{\"grids\": {}}",
        R"({"grids": [{"rows": []}]})",
        R"({"grids": [{"gridname": "a", "rows": [{"s_truecolname": "x"}]}]})",
        R"({"grids": [{"gridname": "a", "rows": [{"d_colcaption": "x"}]}]})",
        R"({"grids": [{"gridname": "a", "rows": [{"s_truecolname": "x", "d_colcaption": "X", "m_colwidth": "9"}]}]})",
        R"({"grids": [{"gridname": "a", "rows": [{"s_truecolname": "x", "d_colcaption": "X", "m_showflag": 1}]}]})",
        R"({"grids": [{"gridname": "a", "rows": [{"s_truecolname": "x", "d_colcaption": "X", "m_colno": 3}]}]})",
        R"({"grids": [{"gridname": "a", "rows": [{"s_truecolname": "x", "d_colcaption": "X", "use": ["nope"]}]}]})",
        R"({"grids": [{"gridname": "a", "rows": []}, {"gridname": "a", "rows": []}]})",
        R"({"grids": [{"gridname": "a", "colour": 1, "rows": []}]})",
        R"({"presets": {"p": {"widht": 3}}, "grids": [{"gridname": "a", "use": ["p"], "rows": []}]})",
    };
    for (const char *seed : bad) {
        // Fresh for each seed, so a message left by the one before can't satisfy the check.
        QString error;
        EXPECT_FALSE(GridCfgSeed::parse(seed, &error)) << seed;
        EXPECT_FALSE(error.isEmpty()) << seed;
    }
}

TEST(GridCfgSeedParse, AppliesDefaultsThenPresetsThenTheRow)
{
    // Later layers win: defaults, the grid's presets, the row's presets, then the row itself. The
    // width of x goes from 70 to 90 through preset a. For y it goes on to 50 by its own value,
    // while its decimal places go from 2 to 4 through preset b.
    const auto rows = GridCfgSeed::parse(R"({
      "defaults": {"m_colwidth": 70, "d_readonly": true},
      "presets": {"a": {"m_colwidth": 90, "d_decimalplaces": 2}, "b": {"d_decimalplaces": 4}},
      "grids": [{"gridname": "g", "use": ["a"], "rows": [
        {"s_truecolname": "x", "d_colcaption": "X"},
        {"s_truecolname": "y", "d_colcaption": "Y", "use": ["b"], "m_colwidth": 50, "d_readonly": false}
      ]}]})");
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 2);
    EXPECT_EQ((*rows)[0].m_colwidth, 90);
    EXPECT_EQ((*rows)[0].d_decimalplaces, 2);
    EXPECT_TRUE((*rows)[0].d_readonly);
    // A row without m_colcaption shows its d_colcaption.
    EXPECT_EQ((*rows)[0].m_colcaption, QStringLiteral("X"));
    EXPECT_EQ((*rows)[1].m_colwidth, 50);
    EXPECT_EQ((*rows)[1].d_decimalplaces, 4);
    EXPECT_FALSE((*rows)[1].d_readonly);
    EXPECT_EQ((*rows)[1].m_colno, 2);
}

} // namespace

#include "ColumnSettingsTest.moc"
