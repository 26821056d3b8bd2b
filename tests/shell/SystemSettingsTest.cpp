/*
 * Drives the system settings dialog from loading to saving, against the server that the base
 * fixture provides. Opening the dialog loads two tables, the account set settings and the number
 * rules, each shown in its own grid. The tests change cells through the grid models, which post at
 * once and apply the before-post rules, and then click the save button. The result is checked at
 * up to three places: the table in the dialog, the request body in the server's journal and the
 * row in the database. Requests run asynchronously, so a test has to wait until the dialog is idle
 * before it looks at any of them.
 */
#include "core/runtime/Clock.h"
#include "core/runtime/WindowFactoryRegistry.h"
#include "platform/widgets/ActivityIndicator.h"
#include "shell/FittedGridView.h"
#include "shell/PostingTableModel.h"
#include "shell/SettingsWindowFactories.h"
#include "shell/TFrm_Clt_SysCfg.h"
#include "tests/shell/SettingsDialogFixture.h"
#include "tests/support/GridTextCheck.h"
#include "tests/support/ScreenshotFolder.h"

#include <QComboBox>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <memory>

namespace {

// Adds to the base fixture a fixed date, the registered window factories and one dialog at a time.
class SystemSettings : public SettingsDialogFixture
{
protected:
    void SetUp() override
    {
        SettingsDialogFixture::SetUp();
        // The examples of the number rules contain the date, so expected texts such as
        // SH-2023-08-07-0001 need a fixed one.
        Clock::setFixed(QDateTime(QDate(2023, 8, 7), QTime(9, 30)));
        // open() asks the registry for the dialog by name, so the factories have to be there
        // first.
        RegisterSettingsWindows(WindowFactoryRegistry::instance());
    }
    void TearDown() override
    {
        // The dialog goes before the base fixture is taken down, and not until its requests have
        // ended, so no reply arrives for a dialog that is gone. As a plain member it would live on
        // past TearDown().
        if (dialog) {
            waitIdle(dialog.get());
            dialog.reset();
        }
        Clock::clearFixed();
        SettingsDialogFixture::TearDown();
    }

    // The dialog as the main window makes it, shown, with both loads done.
    TFrm_Clt_SysCfg *open()
    {
        // Made without a parent, so the unique_ptr is its one owner.
        QDialog *made = WindowFactoryRegistry::instance().create(SettingsWindowNames::SysCfg, nullptr);
        dialog.reset(qobject_cast<TFrm_Clt_SysCfg *>(made));
        EXPECT_NE(dialog, nullptr);
        dialog->show();
        // EXPECT is used here because the ASSERT macros return without a value and so need a void
        // function.
        EXPECT_TRUE(waitIdle(dialog.get()));
        return dialog.get();
    }

    // The grid row of the table row whose column holds the value; -1 when none.
    static int rowWhere(const MemTable &t, const QString &column, const QString &value)
    {
        // Returns the first match. The callers use this table row as the row of the grid model,
        // which holds as long as the grid shows the rows in table order.
        const int c = t.fieldIndex(column);
        for (int r = 0; r < t.rowCount(); ++r)
            if (t.value(r, c).toString() == value)
                return r;
        return -1;
    }
    // Finds a column by its field name, so that edits do not depend on the order of the grid's
    // columns; -1 when the grid does not show the field.
    static int gridColumn(const PostingTableModel *model, const QString &field)
    {
        for (int c = 0; c < model->gridColumns().size(); ++c)
            if (model->gridColumns()[c].field == field)
                return c;
        return -1;
    }
    // Types a value into the grid cell, which posts it at once.
    static bool setCell(PostingTableModel *model, int row, const QString &field, const QVariant &value,
                        int role = Qt::EditRole)
    {
        // The before-post rule runs on the way, so the stored value can differ from the one passed
        // in; tests read it back with cell().
        return model->setData(model->index(row, gridColumn(model, field)), value, role);
    }
    // Reads the table behind the grid and not the grid model, so it gives the stored text.
    static QString cell(const MemTable &t, int row, const QString &field)
    {
        return t.value(row, t.fieldIndex(field)).toString();
    }

    // Goes through the real button and returns after the reply was handled, so the journal, the
    // database and the dialog's result can be checked right away.
    void save()
    {
        QTest::mouseClick(dialog->BitBtn4, Qt::LeftButton);
        ASSERT_TRUE(waitIdle(dialog.get()));
    }

    // Holds the dialog that open() made; a test that opens a second one resets this first.
    std::unique_ptr<TFrm_Clt_SysCfg> dialog;
};

TEST_F(SystemSettings, ShowsTheAccountSetSettingsAndTheNumberRules)
{
    TFrm_Clt_SysCfg *d = open();
    EXPECT_EQ(d->windowTitle(), QStringLiteral("系统设置"));
    EXPECT_EQ(d->PageControl1->tabText(0), QStringLiteral("功能设置"));
    EXPECT_EQ(d->PageControl1->tabText(1), QStringLiteral("编号设置"));
    EXPECT_GE(d->width(), 835);
    EXPECT_GE(d->height(), 500);
    EXPECT_TRUE(d->isEnabled());
    EXPECT_TRUE(d->BitBtn4->isEnabled());
    EXPECT_FALSE(d->AID_Tree->isVisible());

    // The expected count comes from the database with the same condition that the dialog sends in
    // its request, typeflag = 0.
    const qint64 settings =
        scalar(QStringLiteral("select count(*) from xt_accountset where typeflag = 0")).toLongLong();
    EXPECT_EQ(d->DS_Master1->rowCount(), settings);
    // The database version is stored as a setting too, but is not offered for editing.
    EXPECT_EQ(rowWhere(d->FDM_Master1, QStringLiteral("cfgkey"), QStringLiteral("dbver")), -1);
    // Grouped by remark, so the yes/no settings stand together.
    QStringList remarks;
    for (int r = 0; r < d->FDM_Master1.rowCount(); ++r)
        remarks.append(cell(d->FDM_Master1, r, QStringLiteral("remark")));
    // A sorted copy serves as the expected order: if the rows arrived grouped by remark, sorting
    // changes nothing.
    QStringList sorted = remarks;
    std::stable_sort(sorted.begin(), sorted.end());
    EXPECT_EQ(remarks, sorted);

    EXPECT_EQ(d->DS_Master2->rowCount(), 5);
    const QModelIndex first = d->DS_Master2->index(0, 0);
    EXPECT_EQ(first.data().toString(), QStringLiteral("送货单"));
    EXPECT_EQ(d->DS_Master2->headerData(5, Qt::Horizontal).toString(), QStringLiteral("日期包含分隔符"));
    // This column is a check box, so its state is asked for with the check state role and not as
    // text.
    EXPECT_EQ(d->DS_Master2->index(0, 5).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);

    // Only the value and the rule cells take input.
    EXPECT_FALSE(d->DS_Master1->flags(d->DS_Master1->index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_TRUE(d->DS_Master1->flags(d->DS_Master1->index(0, 1)) & Qt::ItemIsEditable);
    EXPECT_FALSE(d->DS_Master2->flags(d->DS_Master2->index(0, 8)) & Qt::ItemIsEditable);
    EXPECT_TRUE(d->DS_Master2->flags(d->DS_Master2->index(0, 6)) & Qt::ItemIsUserCheckable);

    const QList<JsonValue> reads = bodies(QStringLiteral("AA_GetPackData"));
    ASSERT_EQ(reads.size(), 2);
    QStringList tables;
    for (const JsonValue &b : reads)
        tables.append(textOf(b, QStringLiteral("tablename")) + u'|' + textOf(b, QStringLiteral("fldname")) +
                      u'|' + textOf(b, QStringLiteral("sort")) + u'|' +
                      textOf(b, QStringLiteral("condition")) + u'|' + textOf(b, QStringLiteral("flag")));
    // The order in which the two loads reach the server is not part of the test, so the texts are
    // sorted before they are compared. In the second one the two bars in a row enclose an empty
    // condition: the number rules are read without a filter.
    tables.sort();
    EXPECT_EQ(tables, (QStringList{QStringLiteral("xt_accountset|*|remark asc,cfgkey asc|typeflag=0|0"),
                                   QStringLiteral("xt_billconfig|*|billconfigid asc||0")}));
}

// On a 1024×768 screen, from the smallest size the dialog keeps to the whole screen's width,
// each caption of the number rules is drawn whole; where they need more than the width the
// grid scrolls sideways to the last. The page draws at the smallest size; with
// DELIVERY_SCREENSHOT_DIR set its picture is kept there as number-rules-835.png.
TEST_F(SystemSettings, TheNumberRuleCaptionsAreWholeFromTheSmallestSizeUp)
{
    TFrm_Clt_SysCfg *d = open();
    // The page is changed by keyboard, with Ctrl+Tab on the focused tab control, which tests that
    // way of reaching the rules as well.
    d->PageControl1->setFocus();
    QTest::keyClick(d->PageControl1, Qt::Key_Tab, Qt::ControlModifier);
    ASSERT_EQ(d->PageControl1->currentIndex(), 1);
    // The widths go from large to small, so the dialog is left at its smallest size for the
    // picture taken after the loop.
    for (int width : {1024, 900, d->minimumWidth()}) {
        d->resize(width, 545);
        // Lets the resize and the new layout take effect before the header is measured.
        QCoreApplication::processEvents();
        QHeaderView *header = d->cxGrid2->horizontalHeader();
        EXPECT_EQ(CutHeaderTexts(*d->cxGrid2, *header), QStringList()) << width;
        // The scroll range has to cover the part that does not fit: captions of 1000 pixels in a
        // view of 800 need a maximum of at least 200.
        if (header->length() > d->cxGrid2->viewport()->width()) {
            EXPECT_GE(d->cxGrid2->horizontalScrollBar()->maximum(),
                      header->length() - d->cxGrid2->viewport()->width())
                << width;
        }
    }
    ScreenshotFolder::fromFolderVariable("DELIVERY_SCREENSHOT_DIR")
        .take(d, QStringLiteral("number-rules-835"));
}

TEST_F(SystemSettings, SaveWithoutChangesSendsZeroCountsAndCloses)
{
    TFrm_Clt_SysCfg *d = open();
    // Drops the requests made while loading, so that what is found below was sent by the save.
    server.journal().clear();
    save();

    const QList<JsonValue> sent = bodies(QStringLiteral("AA_EditBill"));
    ASSERT_EQ(sent.size(), 1);
    const JsonValue &b = sent[0];
    // The list compares the order of the keys as well as their names. Each table adds four keys
    // that end in its number, and with no changes there are no editdata keys at all.
    EXPECT_EQ(keysOf(b),
              (QStringList{"loginflag",  "accountid", "opid",       "modalflag",     "billflag",
                           "updateflag", "tbid",      "masterpk",   "masterfldname", "masterfldcontent",
                           "passflag",   "tbcnt",     "picfilecnt", "billid",        "detailtbname0",
                           "insertcnt0", "editcnt0",  "delcnt0",    "detailtbname1", "insertcnt1",
                           "editcnt1",   "delcnt1"}));
    EXPECT_EQ(textOf(b, "modalflag"), QStringLiteral("100"));
    // textOf() gives a text for numbers and strings alike, so the JSON type is checked separately:
    // modalflag travels as a string, the ids as numbers.
    EXPECT_TRUE(b.find("modalflag")->isString());
    EXPECT_TRUE(b.find("accountid")->isNumber());
    EXPECT_TRUE(b.find("opid")->isNumber());
    EXPECT_EQ(textOf(b, "tbcnt"), QStringLiteral("2"));
    EXPECT_EQ(textOf(b, "detailtbname0"), QStringLiteral("xt_accountset"));
    EXPECT_EQ(textOf(b, "detailtbname1"), QStringLiteral("xt_billconfig"));
    for (const char *k : {"insertcnt0", "editcnt0", "delcnt0", "insertcnt1", "editcnt1", "delcnt1"}) {
        EXPECT_TRUE(b.find(QLatin1String(k))->isNumber()) << k;
        EXPECT_EQ(textOf(b, QLatin1String(k)), QStringLiteral("0")) << k;
    }

    EXPECT_EQ(d->SettingsSaved, 1);
    // The value can also be read as a Qt property, so a caller that holds the dialog as a plain
    // QDialog can get at it.
    EXPECT_EQ(d->property("SettingsSaved").toInt(), 1);
    EXPECT_EQ(d->result(), QDialog::Accepted);
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(messages.count(), 0);
}

TEST_F(SystemSettings, EditedRowsTravelAsTwoChangeSetsAndReachTheServer)
{
    TFrm_Clt_SysCfg *d = open();
    const int preview = rowWhere(d->FDM_Master1, QStringLiteral("cfgkey"), QStringLiteral("printpreview"));
    const int soft = rowWhere(d->FDM_Master1, QStringLiteral("cfgkey"), QStringLiteral("softname"));
    const int sale = rowWhere(d->FDM_Master2, QStringLiteral("billtype"), QStringLiteral("送货单"));
    // These rows are used as indexes below, so a value that was not found has to end the test
    // here.
    ASSERT_GE(preview, 0);
    ASSERT_GE(soft, 0);
    ASSERT_GE(sale, 0);
    ASSERT_TRUE(setCell(d->DS_Master1, preview, QStringLiteral("cfgvalues"), QStringLiteral("0")));
    // The apostrophe is there on purpose: it would end the SQL text early if it were not escaped
    // on the way to the server.
    ASSERT_TRUE(setCell(d->DS_Master1, soft, QStringLiteral("cfgvalues"), QStringLiteral("老王's 送货单")));
    ASSERT_TRUE(
        setCell(d->DS_Master2, sale, QStringLiteral("dateseparator"), Qt::Checked, Qt::CheckStateRole));
    // The example is already recomputed when the check box is posted, before any save.
    EXPECT_EQ(cell(d->FDM_Master2, sale, QStringLiteral("example")), QStringLiteral("SH-2023-08-07-0001"));
    server.journal().clear();
    save();

    const QList<JsonValue> sent = bodies(QStringLiteral("AA_EditBill"));
    ASSERT_EQ(sent.size(), 1);
    const JsonValue &b = sent[0];
    EXPECT_EQ(textOf(b, "editcnt0"), QStringLiteral("2"));
    EXPECT_EQ(textOf(b, "editcnt1"), QStringLiteral("1"));
    // Four counts are joined into one text, so 0000 means that nothing was inserted or deleted in
    // either table.
    EXPECT_EQ(textOf(b, "insertcnt0") + textOf(b, "delcnt0") + textOf(b, "insertcnt1") + textOf(b, "delcnt1"),
              QStringLiteral("0000"));
    // The key numbers run on across the two tables.
    const QStringList keys = keysOf(b);
    // Two changed settings take the numbers 0 and 1, and the one changed rule goes on with 2
    // instead of starting again at 0.
    EXPECT_TRUE(keys.contains("editdata0") && keys.contains("editdata1") && keys.contains("editdata2"));
    // The position counts too: the data of a table stands before the name of the next table, and
    // editdata2 follows the counts of the second one.
    EXPECT_LT(keys.indexOf("editdata1"), keys.indexOf("detailtbname1"));
    EXPECT_GT(keys.indexOf("editdata2"), keys.indexOf("editcnt1"));
    // One changed row is sent as four texts; the first holds the assignments and the second picks
    // the row by its key.
    const QStringList rule = stringsOf(b, "editdata2");
    ASSERT_EQ(rule.size(), 4);
    EXPECT_TRUE(rule[0].contains(QStringLiteral("dateseparator=1"))) << rule[0].toStdString();
    EXPECT_TRUE(rule[0].contains(QStringLiteral("example='SH-2023-08-07-0001'"))) << rule[0].toStdString();
    const QString saleId = cell(d->FDM_Master2, sale, QStringLiteral("billconfigid"));
    EXPECT_EQ(rule[1], QStringLiteral("billconfigid=") + saleId);
    EXPECT_EQ(rule[2], QStringLiteral("billconfigid=0"));
    // Which of the two settings comes first does not matter here, so both are searched as one
    // text.
    const QString both = stringsOf(b, "editdata0").join(u'|') + stringsOf(b, "editdata1").join(u'|');
    // In the request the apostrophe is doubled, as an SQL literal needs it; the database below
    // holds it once again.
    EXPECT_TRUE(both.contains(QStringLiteral("cfgvalues='老王''s 送货单'"))) << both.toStdString();

    EXPECT_EQ(d->SettingsSaved, 1);
    EXPECT_EQ(scalar(QStringLiteral("select cfgvalues from xt_accountset where cfgkey = 'printpreview'"))
                  .toString(),
              QStringLiteral("0"));
    EXPECT_EQ(
        scalar(QStringLiteral("select cfgvalues from xt_accountset where cfgkey = 'softname'")).toString(),
        QStringLiteral("老王's 送货单"));
    EXPECT_EQ(
        scalar(QStringLiteral("select example from xt_billconfig where billtype = '送货单'")).toString(),
        QStringLiteral("SH-2023-08-07-0001"));
    EXPECT_EQ(
        scalar(QStringLiteral("select dateseparator from xt_billconfig where billtype = '送货单'")).toInt(),
        1);
}

// The yes/no rule on the rows the server sent: a value other than 0 or 1 becomes 1.
TEST_F(SystemSettings, YesNoSettingsKeepOnlyZeroOrOne)
{
    TFrm_Clt_SysCfg *d = open();
    const int preview = rowWhere(d->FDM_Master1, QStringLiteral("cfgkey"), QStringLiteral("printpreview"));
    const int tax = rowWhere(d->FDM_Master1, QStringLiteral("cfgkey"), QStringLiteral("taxrate"));
    ASSERT_GE(preview, 0);
    ASSERT_GE(tax, 0);
    const struct
    {
        const char *typed;
        // The text is compared as it stands, without trimming, so a 0 with a blank before it
        // becomes 1, and so does an empty text.
        const char *stored;
    } cases[] = {{"2", "1"}, {"是", "1"}, {"", "1"}, {"0", "0"}, {"1", "1"}, {" 0", "1"}};
    for (const auto &c : cases) {
        setCell(d->DS_Master1, preview, QStringLiteral("cfgvalues"), QString::fromUtf8(c.typed));
        EXPECT_EQ(cell(d->FDM_Master1, preview, QStringLiteral("cfgvalues")), QString::fromUtf8(c.stored))
            << c.typed;
    }
    // Not a yes/no row: whatever is typed stays.
    setCell(d->DS_Master1, tax, QStringLiteral("cfgvalues"), QStringLiteral("abc"));
    EXPECT_EQ(cell(d->FDM_Master1, tax, QStringLiteral("cfgvalues")), QStringLiteral("abc"));
}

// Calls the rule directly on a small table, without a dialog or a server. It applies to rows whose
// remark is exactly the yes/no text with three blanks between its halves; one blank less, a
// trailing blank or no remark leaves the typed value alone.
TEST(SystemSettingsYesNoRule, RemarkMustMatchExactly)
{
    MemTable t;
    t.setColumns({MemColumn::make(QStringLiteral("accountsetid"), FieldDataType::Int32),
                  MemColumn::make(QStringLiteral("cfgvalues"), FieldDataType::WideString, 500),
                  MemColumn::make(QStringLiteral("remark"), FieldDataType::WideString, 200)});
    t.open();
    const struct
    {
        QString remark;
        QString typed;
        QString stored;
    } cases[] = {
        {QStringLiteral("1---是   0---否"), QStringLiteral("x"), QStringLiteral("1")},
        {QStringLiteral("1---是  0---否"), QStringLiteral("x"), QStringLiteral("x")},   // one blank less
        {QStringLiteral("1---是   0---否 "), QStringLiteral("x"), QStringLiteral("x")}, // trailing blank
        {QString(), QStringLiteral("2"), QStringLiteral("2")},
    };
    for (const auto &c : cases) {
        t.append();
        t.setFieldValue(QStringLiteral("remark"), c.remark);
        t.setFieldValue(QStringLiteral("cfgvalues"), c.typed);
        // The rule changes the row while it is still in edit, so it has to run between setting the
        // fields and post().
        TFrm_Clt_SysCfg::FDM_Master1BeforePost(t);
        EXPECT_EQ(t.fieldValue(QStringLiteral("cfgvalues")).toString(), c.stored) << c.remark.toStdString();
        t.post();
    }
}

TEST_F(SystemSettings, TypedRulesAreReplacedAndTheExampleFollows)
{
    TFrm_Clt_SysCfg *d = open();
    const int sale = rowWhere(d->FDM_Master2, QStringLiteral("billtype"), QStringLiteral("送货单"));
    const int goods = rowWhere(d->FDM_Master2, QStringLiteral("billtype"), QStringLiteral("产品资料"));
    ASSERT_GE(sale, 0);
    ASSERT_GE(goods, 0);
    // Untouched rows keep the example the server sent.
    EXPECT_EQ(cell(d->FDM_Master2, goods, QStringLiteral("example")), QStringLiteral("SP0001"));

    // An unknown date part becomes 自定义, which has no date, so the example shrinks to SH-0001.
    setCell(d->DS_Master2, sale, QStringLiteral("codetype"), QStringLiteral("年年"));
    EXPECT_EQ(cell(d->FDM_Master2, sale, QStringLiteral("codetype")), QStringLiteral("自定义"));
    EXPECT_EQ(cell(d->FDM_Master2, sale, QStringLiteral("example")), QStringLiteral("SH-0001"));
    // The serial 1 is replaced by 0001, and the example stays the same.
    setCell(d->DS_Master2, sale, QStringLiteral("startno"), QStringLiteral("1"));
    EXPECT_EQ(cell(d->FDM_Master2, sale, QStringLiteral("startno")), QStringLiteral("0001"));
    // Each cell is posted by itself, so the example is computed twice here; the check looks at the
    // state after both, month and year of the fixed date between dots.
    setCell(d->DS_Master2, sale, QStringLiteral("codetype"), QStringLiteral("月年"));
    setCell(d->DS_Master2, sale, QStringLiteral("separator"), QStringLiteral("."));
    EXPECT_EQ(cell(d->FDM_Master2, sale, QStringLiteral("example")), QStringLiteral("SH.082023.0001"));
    // A typed separator is kept.
    setCell(d->DS_Master2, sale, QStringLiteral("separator"), QStringLiteral("/"));
    EXPECT_EQ(cell(d->FDM_Master2, sale, QStringLiteral("separator")), QStringLiteral("/"));
    EXPECT_EQ(cell(d->FDM_Master2, sale, QStringLiteral("example")), QStringLiteral("SH/082023/0001"));
    // The edits above ran the rule on their own row and left this one alone.
    EXPECT_EQ(cell(d->FDM_Master2, goods, QStringLiteral("example")), QStringLiteral("SP0001"));
}

TEST_F(SystemSettings, AnOpenCellEditorIsPostedBeforeTheSave)
{
    TFrm_Clt_SysCfg *d = open();
    const int sale = rowWhere(d->FDM_Master2, QStringLiteral("billtype"), QStringLiteral("送货单"));
    ASSERT_GE(sale, 0);
    // The rules grid is on the second page, which has to be in front before a cell editor is
    // opened in it.
    d->PageControl1->setCurrentIndex(1);
    const QModelIndex index = d->DS_Master2->index(sale, 4); // 起始编号
    d->cxGrid2->setCurrentIndex(index);
    d->cxGrid2->edit(index);
    auto *box = qobject_cast<QComboBox *>(d->cxGrid2->indexWidget(index));
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isEditable());
    // Seven choices, as many as there are serials from 01 to 00000001.
    EXPECT_EQ(box->count(), 7);
    // This changes the editor alone; the table still holds the old serial until the editor is
    // closed. The save has to post it first, or the edit would be missing from the request.
    box->setEditText(QStringLiteral("000001"));
    server.journal().clear();
    save();

    const QList<JsonValue> sent = bodies(QStringLiteral("AA_EditBill"));
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(textOf(sent[0], "editcnt1"), QStringLiteral("1"));
    // One query reads the serial and the example together, joined by a bar, so it also shows that
    // the example was recomputed from the late edit.
    EXPECT_EQ(scalar(QStringLiteral(
                         "select startno || '|' || example from xt_billconfig where billtype = '送货单'"))
                  .toString(),
              QStringLiteral("000001|SH-20230807-000001"));
}

TEST_F(SystemSettings, RefusedSaveShowsTheMessageAndKeepsTheEdits)
{
    TFrm_Clt_SysCfg *d = open();
    const int preview = rowWhere(d->FDM_Master1, QStringLiteral("cfgkey"), QStringLiteral("printpreview"));
    ASSERT_GE(preview, 0);
    setCell(d->DS_Master1, preview, QStringLiteral("cfgvalues"), QStringLiteral("0"));
    // A message from the server is shown as it is. A body that is not JSON gives the general text,
    // and so does status 500, even though its body is well formed.
    const struct
    {
        QByteArray body;
        int status;
        QString shown;
    } cases[] = {
        {replyWithMsg(QStringLiteral("账套已锁定，请稍后再试！")), 200,
         QStringLiteral("账套已锁定，请稍后再试！")},
        {"not json", 200, QStringLiteral("保存失败！")},
        {R"({"result":[{"tbid":0}]})", 500, QStringLiteral("保存失败！")},
    };
    // Cleared once before the loop, so the requests of all three attempts add up for the count
    // below.
    server.journal().clear();
    for (const auto &c : cases) {
        // Set anew for every case; the save after the loop sets none and reaches the database.
        server.setCannedReply(QStringLiteral("AA_EditBill"), c.body, c.status);
        messages.clear();
        save();
        ASSERT_EQ(messages.count(), 1);
        EXPECT_EQ(messages.last().text, c.shown);
        EXPECT_EQ(messages.last().title, QStringLiteral("提示"));
        // A failed save leaves the dialog open with its edits, so the user can try again.
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(d->SettingsSaved, 0);
    }
    // Every attempt sent the same pending change; the server still holds the old value.
    const QList<JsonValue> sent = bodies(QStringLiteral("AA_EditBill"));
    ASSERT_EQ(sent.size(), 3);
    for (const JsonValue &b : sent) {
        EXPECT_EQ(textOf(b, "editcnt0"), QStringLiteral("1"));
        EXPECT_TRUE(keysOf(b).contains("editdata0"));
        // A failed attempt neither drops the change nor queues it a second time: there is one
        // editdata key in each request.
        EXPECT_FALSE(keysOf(b).contains("editdata1"));
    }
    EXPECT_EQ(scalar(QStringLiteral("select cfgvalues from xt_accountset where cfgkey = 'printpreview'"))
                  .toString(),
              QStringLiteral("1"));
    // The server answers again: the same change is saved.
    save();
    EXPECT_EQ(d->SettingsSaved, 1);
    EXPECT_EQ(scalar(QStringLiteral("select cfgvalues from xt_accountset where cfgkey = 'printpreview'"))
                  .toString(),
              QStringLiteral("0"));
}

TEST_F(SystemSettings, ExitAndEscCloseWithoutARequest)
{
    // The first round uses the exit button, the second the Esc key; both have to end the same way.
    for (int way = 0; way < 2; ++way) {
        TFrm_Clt_SysCfg *d = open();
        // Leaves a posted change behind, so that closing really has something to discard.
        setCell(d->DS_Master1, 0, QStringLiteral("cfgvalues"), QStringLiteral("x"));
        server.journal().clear();
        if (way == 0)
            QTest::mouseClick(d->BitBtn1, Qt::LeftButton);
        else
            QTest::keyClick(d, Qt::Key_Escape);
        EXPECT_FALSE(d->isVisible()) << way;
        EXPECT_EQ(d->result(), QDialog::Rejected);
        EXPECT_EQ(d->SettingsSaved, 0);
        EXPECT_TRUE(bodies(QStringLiteral("AA_EditBill")).isEmpty());
        // Lets the next round start with a new dialog that loads the stored values again.
        dialog.reset();
    }
}

// While the rule rows still load the save would read their table as it fills.
TEST_F(SystemSettings, NoSaveOrCloseWhileTheRulesLoad)
{
    // The delay is set before the dialog exists, so that it is in place when the loads begin.
    // open() cannot be used here, because it returns after both loads are done.
    server.setStall(2, 1500);
    dialog = std::make_unique<TFrm_Clt_SysCfg>();
    dialog->show();
    QDeadlineTimer deadline(5000);
    // Runs the event loop by hand until the activity indicator shows that a load is under way; the
    // deadline keeps a missing indicator from hanging the test.
    while (!dialog->AID_Tree->isVisible() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    ASSERT_TRUE(dialog->AID_Tree->isVisible());
    EXPECT_FALSE(dialog->BitBtn4->isEnabled());
    // Called directly, as a click on the disabled button would do nothing. The save and the close
    // each have to refuse by themselves while the rules load.
    dialog->StartSaveSystemSettings();
    dialog->reject();
    EXPECT_TRUE(dialog->isVisible());
    ASSERT_TRUE(waitIdle(dialog.get()));
    EXPECT_TRUE(dialog->BitBtn4->isEnabled());
    EXPECT_FALSE(dialog->AID_Tree->isVisible());
    EXPECT_EQ(dialog->DS_Master2->rowCount(), 5);
    // Checked after the loads have ended, so it also shows that the refused save was not kept and
    // sent later.
    EXPECT_TRUE(bodies(QStringLiteral("AA_EditBill")).isEmpty());
}

} // namespace
