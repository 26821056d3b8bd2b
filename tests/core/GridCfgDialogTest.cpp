/*
 * Tests the dialog in which an operator sets up the columns of a grid, from the requests it builds
 * to the rows that end up on the server. The first tests call the request builders directly on
 * tables filled by hand. The fixture tests open the dialog over a freshly seeded local database of
 * defaults, press its buttons and then look at the journal, the messages shown, the window title
 * and the server's table. settle() follows the clicks so that replies have arrived before anything
 * is checked.
 */
#include "core/grid/GridCfgSeed.h"
#include "core/grid/GridStyles.h"
#include "core/grid/OpenGridCfg.h"
#include "core/grid/TFrm_Clt_GridCfg.h"
#include "core/runtime/WindowFactoryRegistry.h"
#include "platform/data/LocalDatabase.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/GridHelpers.h"
#include "tests/core/LookupTestSupport.h"
#include "tests/support/ModalDriver.h"

#include <QApplication>
#include <QDialog>
#include <QHeaderView>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUuid>

// The column-settings dialog against the reference server: what it saves, restores and
// copies, as the server's journal recorded it, over local defaults of its own.
namespace {

using lookuptest::member;
using lookuptest::members;

// Has to equal the gridname in the seed below, because the dialog finds its default rows by this
// name.
const QString kGrid = QStringLiteral("客户目录主项");

// Three columns for one grid. The width of 80 from the defaults turns up again in the saved rows,
// and fax uses the preset that carries m_showflag false.
const char kGridCfgSeed[] = R"({
  "defaults": {"m_colwidth": 80},
  "presets": {"hidden": {"m_showflag": false}},
  "grids": [
    {"gridname": "客户目录主项", "rows": [
      {"s_truecolname": "tablecode", "d_colcaption": "客户编号"},
      {"s_truecolname": "name", "d_colcaption": "客户名称", "s_bycolname": "namecode"},
      {"s_truecolname": "fax", "d_colcaption": "传真", "use": ["hidden"]}
    ]}
  ]
})";

// Only text columns get a length, 50; the other types are made with 0.
MemColumn column(const char *name, FieldDataType type)
{
    return MemColumn::make(QLatin1String(name), type, type == FieldDataType::WideString ? 50 : 0);
}

TEST(GridCfgRequest, SendsTheSettingColumnsByNameWithTheValuesQuoted)
{
    // recid is filled but must not be sent, and the table's own gridname must give way to the
    // argument. The operator's number, 5, comes from the argument too and leads every row.
    MemTable rows;
    rows.setColumns({column("recid", FieldDataType::Int32), column("gridname", FieldDataType::WideString),
                     column("s_truecolname", FieldDataType::WideString),
                     column("d_colcaption", FieldDataType::WideString),
                     column("m_colcaption", FieldDataType::WideString)});
    rows.open();
    const QStringList values[] = {{u"tablecode"_qs, u"客户编号"_qs, u"客户'名称"_qs},
                                  {u"name"_qs, QString(), u"x"_qs}};
    for (const QStringList &v : values) {
        rows.append();
        rows.setFieldValue(QStringLiteral("recid"), 9);
        rows.setFieldValue(QStringLiteral("gridname"), QStringLiteral("别的"));
        rows.setFieldValue(QStringLiteral("s_truecolname"), v[0]);
        // A null QString stands for a caption that was never set and is stored as a null value. In
        // the request it has to arrive as '', unlike a missing number, which is sent as null.
        rows.setFieldValue(QStringLiteral("d_colcaption"), v[1].isNull() ? QVariant() : QVariant(v[1]));
        rows.setFieldValue(QStringLiteral("m_colcaption"), v[2]);
        rows.post();
    }
    // The request head takes the account and operator from the session, so the account expected
    // below is set here.
    session().AccountID = 1;
    const ServerRequest r = TFrm_Clt_GridCfg::ColumnConfigRequest(rows, kGrid, 5);
    EXPECT_EQ(
        members(r.serialize()),
        (QStringList{u"loginflag=0"_qs, u"accountid=1"_qs, u"opid="_qs + QString::number(session().OpID),
                     u"gridname=客户目录主项"_qs, u"rowcnt=2"_qs,
                     u"fldname=staffid,gridname,s_truecolname,d_colcaption,m_colcaption"_qs,
                     u"insertdata0=[5,'客户目录主项','tablecode','客户编号','客户''名称']"_qs,
                     u"insertdata1=[5,'客户目录主项','name','','x']"_qs}));
}

TEST(GridCfgRequest, FlagsAreOneAndZeroNumbersPlainAndAMissingNumberIsNull)
{
    MemTable rows;
    // stafflvcfgid and staffid are in the table but drop out of the field list; the staffid that
    // is sent is the argument, 1. m_colno is never given a value, which produces the closing null.
    rows.setColumns({column("stafflvcfgid", FieldDataType::Int32), column("m_colwidth", FieldDataType::Int32),
                     column("m_showflag", FieldDataType::Boolean),
                     column("d_readonly", FieldDataType::Boolean), column("staffid", FieldDataType::Int32),
                     column("m_colno", FieldDataType::Int32)});
    rows.open();
    rows.append();
    rows.setFieldValue(QStringLiteral("m_colwidth"), 120);
    rows.setFieldValue(QStringLiteral("m_showflag"), true);
    rows.setFieldValue(QStringLiteral("d_readonly"), false);
    rows.post();
    const ServerRequest r = TFrm_Clt_GridCfg::ColumnConfigRequest(rows, kGrid, 1);
    EXPECT_EQ(member(r.serialize(), u"fldname"_qs),
              u"staffid,gridname,m_colwidth,m_showflag,d_readonly,m_colno"_qs);
    EXPECT_EQ(members(r.serialize()).last(), u"insertdata0=[1,'客户目录主项',120,1,0,null]"_qs);
}

TEST(GridCfgRequest, CopyNamesTheSourceAndEachTarget)
{
    const ServerRequest r = TFrm_Clt_GridCfg::ColumnCopyRequest(kGrid, 1, {u"2"_qs, u"3"_qs});
    const QStringList m = members(r.serialize());
    // The first three members are loginflag, accountid and opid, common to both requests, so the
    // comparison starts after them. Each target gets its own insertdata line, and rowcnt has to
    // equal their number.
    EXPECT_EQ(m.mid(3), (QStringList{u"gridname=客户目录主项"_qs, u"souid=1"_qs, u"rowcnt=2"_qs,
                                     u"insertdata0=[2]"_qs, u"insertdata1=[3]"_qs}));
}

// Gives each test its own file of seeded defaults and a dialog on request, on top of the server,
// session and message recorder of the client fixture. Tests call open() when they need the dialog,
// after anything it must find in place, such as a registered picker.
class GridCfgDialog : public lookuptest::ClientFixture
{
protected:
    void SetUp() override
    {
        ClientFixture::SetUp();
        ASSERT_TRUE(dir.isValid());
        const QString file = dir.path() + QStringLiteral("/cltgridcfg.mdb");
        // A new connection name for each test keeps one test's definition from meeting another's.
        session().ConDefGridCfg = QStringLiteral("test-gridcfg-") + QUuid::createUuid().toString();
        LocalDatabase::define(session().ConDefGridCfg, file);
        QString error;
        ASSERT_TRUE(GridCfgSeed::build(file, kGridCfgSeed, &error)) << error.toStdString();
    }
    void TearDown() override
    {
        // The dialog goes first, while the server and the local database definition it works with
        // still exist. The picker is unregistered because the registry outlives the test and its
        // factory holds a pointer to this fixture.
        dialog.reset();
        WindowFactoryRegistry::instance().remove(TFrm_Clt_GridCfg::StaffPickerName);
        ClientFixture::TearDown();
        LocalDatabase::undefine(session().ConDefGridCfg);
    }
    // Sets the grid name before showing the dialog and returns once loading has settled, so
    // callers can look at the rows at once. A second call would build the new dialog before the
    // old one is destroyed; the restore loop therefore resets it between rounds.
    TFrm_Clt_GridCfg &open()
    {
        dialog = std::make_unique<TFrm_Clt_GridCfg>();
        dialog->CfgGridName = kGrid;
        dialog->show();
        settle();
        return *dialog;
    }
    // Counts on the server, not in the dialog, the rows that operator 1 has for the test grid.
    qint64 ownRows()
    {
        return count(u"select count(*) from aa_stafflvcfg where staffid = 1 and gridname = ?"_qs, {kGrid});
    }
    // The picker stand-in: confirmed with the source and the ticked operators given.
    void registerPicker(int source, const QStringList &ticked)
    {
        // The factory runs long after this call has returned, so source and ticked are captured by
        // value.
        WindowFactoryRegistry::instance().add(
            TFrm_Clt_GridCfg::StaffPickerName, [=, this](QWidget *owner, const QVariantMap &m) {
                pickerMode = m.value(u"SelectMode"_qs).toInt();
                auto *picker = new QDialog(owner);
                picker->setProperty(TFrm_Clt_GridCfg::PickerConfirmed, true);
                picker->setProperty(TFrm_Clt_GridCfg::PickerSourceID, source);
                picker->setProperty(TFrm_Clt_GridCfg::PickerCheckedIDs, ticked);
                // The zero timer fires only when events are processed, so the picker is accepted
                // after it has been handed to its caller and not while it is still being built.
                QTimer::singleShot(0, picker, &QDialog::accept);
                return picker;
            });
    }

    QTemporaryDir dir;
    std::unique_ptr<TFrm_Clt_GridCfg> dialog;
    // -1 means that no picker has been opened yet.
    int pickerMode = -1;
};

TEST_F(GridCfgDialog, SavingTheDefaultsStoresThemAsTheOperatorsOwnRows)
{
    TFrm_Clt_GridCfg &d = open();
    EXPECT_EQ(d.windowTitle(), u"表格列配置(当前：默认配置)"_qs);
    ASSERT_EQ(d.FDM_Master1.rowCount(), 3);
    // A caption typed with a quote, through the grid's model.
    QAbstractItemModel *model = d.cxGrid1->model();
    // Column 1 is the operator's own caption. The edit is left as it is, without a separate post,
    // and the save has to pick it up.
    ASSERT_TRUE(model->setData(model->index(0, 1), u"客户'编号"_qs));
    // Drops the requests made while loading, so that the counts below see only the save.
    server.journal().clear();

    d.BitBtn1->click();
    settle();
    const QList<RequestJournal::Entry> saves = sent(u"XT_ColCfg"_qs);
    ASSERT_EQ(saves.size(), 1);
    const QByteArray body = saves[0].body;
    EXPECT_EQ(member(body, u"gridname"_qs), kGrid);
    EXPECT_EQ(member(body, u"rowcnt"_qs), u"3"_qs);
    EXPECT_TRUE(member(body, u"fldname"_qs)
                    .startsWith(u"staffid,gridname,s_truecolname,s_bycolname,d_colcaption,m_colcaption,"_qs))
        << member(body, u"fldname"_qs).toStdString();
    // Members 0 to 5 are loginflag, accountid, opid, gridname, rowcnt and fldname, which puts the
    // first data row at index 6. In it the default caption is unchanged, the edited one has its
    // quote doubled, and 80 is the seeded width.
    const QStringList m = members(body);
    EXPECT_TRUE(
        m[6].startsWith(u"insertdata0=[1,'客户目录主项','tablecode','','客户编号','客户''编号',80,1,1,"_qs))
        << m[6].toStdString();
    EXPECT_EQ(messages.texts(), QStringList{u"保存成功！"_qs});
    EXPECT_TRUE(d.CfgChanged);
    EXPECT_EQ(ownRows(), 3);
    // The doubled quote existed only in the request; the stored caption has a single one again.
    EXPECT_EQ(
        scalar(u"select m_colcaption from aa_stafflvcfg where staffid = 1 and s_truecolname = 'tablecode'"_qs)
            .toString(),
        u"客户'编号"_qs);
    // The reload after the save shows the operator's own rows.
    EXPECT_EQ(d.windowTitle(), u"表格列配置(当前：自定义配置)"_qs);
}

// The shared grid, used by keyboard at 1024x768: Enter walks the cells, typing edits one at
// once, Space ticks the shown flag; the rows are numbered and the system captions stay.
TEST_F(GridCfgDialog, TheSharedGridIsEditedByKeyboard)
{
    TFrm_Clt_GridCfg &d = open();
    d.resize(1024, 768);
    DataGrid *grid = d.cxGrid1;
    ASSERT_EQ(grid->recordCount(), 3);
    EXPECT_EQ(grid->styles().selection.text, SharedGridStyles().selection.text);
    EXPECT_EQ(grid->emptyText(), session().EmptyGridText);
    ASSERT_TRUE(grid->indicatorDrawHandler());
    // Row indexes count from 0 and the numbers shown from 1, so row 2 reads "3".
    EXPECT_EQ(RowNumberIndicatorLook(grid, {GridIndicatorCell::Kind::Header, -1, {}}).text, u"序号"_qs);
    EXPECT_EQ(RowNumberIndicatorLook(grid, {GridIndicatorCell::Kind::Row, 2, {}}).text, u"3"_qs);
    EXPECT_TRUE(grid->horizontalHeader()->isVisible());

    // The first row's caption cell after the load; Enter goes to the width, then the order.
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(0, 1));
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_EQ(grid->currentIndex().column(), 2);
    QTest::keyClick(grid, Qt::Key_1); // a key opens the editor with it
    QWidget *editor = grid->indexWidget(grid->currentIndex());
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, u"50"_qs);
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents(); // the delegate commits and closes after the key
    // The 1 that opened the editor is kept and 50 is typed behind it, giving 150. Had the opening
    // key been swallowed, the width would be 50.
    EXPECT_EQ(d.FDM_Master1.value(0, d.FDM_Master1.fieldIndex(u"m_colwidth"_qs)).toInt(), 150);
    EXPECT_EQ(grid->currentIndex().column(), 3) << "the edit ended by Enter moves on";
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_EQ(grid->currentIndex().column(), 4);
    const int show = d.FDM_Master1.fieldIndex(u"m_showflag"_qs);
    const bool shown = d.FDM_Master1.value(0, show).toBool();
    // Space flips the flag in the table directly, with no editor to open or close.
    QTest::keyClick(grid, Qt::Key_Space);
    EXPECT_NE(d.FDM_Master1.value(0, show).toBool(), shown);
    // From the last cell of a row to the first editable cell of the next: the caption.
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_EQ(grid->currentIndex().row(), 1);
    EXPECT_EQ(grid->currentIndex().column(), 1);

    // The system caption is read-only; a width that is no number is refused.
    QAbstractItemModel *model = grid->model();
    EXPECT_FALSE(model->setData(model->index(1, 0), u"别的"_qs));
    EXPECT_FALSE(model->setData(model->index(1, 2), u"宽"_qs));
    // The refused text leaves the width of 80 from the seed in place.
    EXPECT_EQ(d.FDM_Master1.value(1, d.FDM_Master1.fieldIndex(u"m_colwidth"_qs)).toInt(), 80);
}

TEST_F(GridCfgDialog, AFailedSaveShowsTheServersTextAndChangesNothing)
{
    TFrm_Clt_GridCfg &d = open();
    // The server's reason sits in msg and is shown word for word. Because the save did not go
    // through, the title still names the defaults and CfgChanged stays false.
    server.setCannedReply(u"XT_ColCfg"_qs, R"({"result":[{"msg":"denied"}]})");
    d.BitBtn1->click();
    settle();
    EXPECT_EQ(messages.texts(), QStringList{u"denied"_qs});
    EXPECT_FALSE(d.CfgChanged);
    EXPECT_EQ(d.windowTitle(), u"表格列配置(当前：默认配置)"_qs);
}

TEST_F(GridCfgDialog, ConfirmedRestoreMarksTheSettingsChangedEvenWhenTheDeleteFails)
{
    // Each case starts from saved rows, answers the question and fixes what the delete request
    // meets. After a refusal or a broken reply the rows are still there, so the title stays at the
    // custom settings although CfgChanged is already true. Only the case that reaches the real
    // server returns to the defaults.
    struct Case
    {
        const char *name;
        MessageSink::Answer answer;
        QByteArray deleteReply; // empty: the real server
        int status;
        bool changed;
        // The messages expected after the question itself.
        QStringList shown;
        QString title;
    } cases[] = {
        {"no", MessageSink::Answer::No, {}, 200, false, {}, u"表格列配置(当前：自定义配置)"_qs},
        {"refused",
         MessageSink::Answer::Yes,
         R"({"result":[{"msg":"denied"}]})",
         200,
         true,
         {u"denied"_qs},
         u"表格列配置(当前：自定义配置)"_qs},
        {"no reply",
         MessageSink::Answer::Yes,
         "gateway down",
         502,
         true,
         {u"删除失败！"_qs},
         u"表格列配置(当前：自定义配置)"_qs},
        {"deleted", MessageSink::Answer::Yes, {}, 200, true, {}, u"表格列配置(当前：默认配置)"_qs},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TFrm_Clt_GridCfg &d = open();
        d.BitBtn1->click(); // own rows to restore from
        settle();
        ASSERT_EQ(d.windowTitle(), u"表格列配置(当前：自定义配置)"_qs);
        // The save just made has set the flag, so it is cleared here; otherwise the "no" case
        // could not show that declining leaves it alone.
        d.CfgChanged = false;
        messages.clear();
        // The last case needs the real server after two prepared replies, so it relies on a
        // prepared reply serving one request only.
        if (!c.deleteReply.isEmpty())
            server.setCannedReply(u"AA_Delete1"_qs, c.deleteReply, c.status);
        messages.answerNext(c.answer);
        d.SpeedButton7->click();
        settle();
        EXPECT_EQ(messages.boxes().first().text, u"是否确定恢复默认列配置？"_qs);
        // The first text is the question, checked just above, and is skipped here.
        EXPECT_EQ(messages.texts().mid(1), c.shown);
        EXPECT_EQ(d.CfgChanged, c.changed);
        EXPECT_EQ(d.windowTitle(), c.title);
        dialog.reset();
    }
    EXPECT_EQ(ownRows(), 0); // the last case deleted them
}

TEST_F(GridCfgDialog, RestoreDeletesTheOperatorsRowsOfTheGrid)
{
    TFrm_Clt_GridCfg &d = open();
    d.BitBtn1->click();
    settle();
    server.journal().clear();
    d.SpeedButton7->click(); // the recorder answers Yes, the default
    settle();
    const QList<RequestJournal::Entry> deletes = sent(u"AA_Delete1"_qs);
    ASSERT_EQ(deletes.size(), 1);
    // Both parts are needed: without the grid name the delete would also take the operator's
    // settings for other grids, and without staffid those of other operators.
    EXPECT_EQ(member(deletes[0].body, u"condition"_qs), u" staffid=1 and gridname='客户目录主项'"_qs);
    EXPECT_EQ(member(deletes[0].body, u"tbname"_qs), u"aa_stafflvcfg"_qs);
}

TEST_F(GridCfgDialog, CopySendsTheTickedOperatorsOtherThanTheSource)
{
    // The only ticked operator is the source. That leaves no target, so no copy request may go out
    // although the question was shown.
    registerPicker(1, {u"1"_qs});
    TFrm_Clt_GridCfg &d = open();
    // Saving gives operator 1 rows on the server, which are the ones copied to operator 2 at the
    // end.
    d.BitBtn1->click();
    settle();
    messages.clear();
    server.journal().clear();

    d.SpeedButton6->click();
    settle();
    EXPECT_EQ(pickerMode, 2);
    EXPECT_TRUE(sent(u"XT_ColCopy"_qs).isEmpty());
    EXPECT_EQ(messages.texts(), QStringList{u"复制操作员列配置将删除原有操作员的列配置，是否继续？"_qs});

    messages.clear();
    registerPicker(1, {u"2"_qs, u"1"_qs, u"3"_qs});
    d.SpeedButton6->click();
    settle();
    const QList<RequestJournal::Entry> copies = sent(u"XT_ColCopy"_qs);
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(members(copies[0].body).mid(3),
              (QStringList{u"gridname=客户目录主项"_qs, u"souid=1"_qs, u"rowcnt=2"_qs, u"insertdata0=[2]"_qs,
                           u"insertdata1=[3]"_qs}));
    EXPECT_EQ(messages.texts().last(), u"复制成功！"_qs);
    // The targets are cleared after the copy, so a later one does not start with operators left
    // over from this one.
    EXPECT_TRUE(d.CopyTargetIDs.isEmpty());
    EXPECT_EQ(count(u"select count(*) from aa_stafflvcfg where staffid = 2 and gridname = ?"_qs, {kGrid}), 3);
}

TEST_F(GridCfgDialog, CopyIsOffWithoutThePicker)
{
    // No picker was registered for this test, and without one the dialog has no way to ask for
    // operators.
    TFrm_Clt_GridCfg &d = open();
    EXPECT_FALSE(d.SpeedButton6->isEnabled());
}

TEST_F(GridCfgDialog, OpenGridCfgRefusesWithoutTheRightAndReportsARestore)
{
    session().RightName = u"操作员权限"_qs;
    EXPECT_FALSE(OpenGridCfg(kGrid));
    EXPECT_EQ(
        messages.texts(),
        QStringList{
            u"操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在员工目录->员工资料->表格列配置中添加【新增】权限！"_qs});

    // The same call as above now gets past the check; only the session's RightDetail has changed.
    session().RightDetail = u"0102603"_qs;
    messages.clear();
    // OpenGridCfg does not return until the dialog is closed, so the driver has to be set up
    // before the call. It restores the defaults and then closes the dialog with BitBtn3.
    ModalDriver<TFrm_Clt_GridCfg> driver([](TFrm_Clt_GridCfg *d) {
        d->SpeedButton7->click();
        settle();
        d->BitBtn3->click();
    });
    // The return value tells the caller that the settings changed; here the confirmed restore
    // alone makes it true, with nothing saved.
    EXPECT_TRUE(OpenGridCfg(kGrid));
    EXPECT_EQ(driver.runs(), 1);
}

} // namespace
