/*
 * Opens the staff editor against the reference server, works it with mouse and keyboard, and
 * checks the body of the save request, the rows the server then holds and the host grid's table.
 * open() builds a new form over newly loaded host rows and empties the journal last, so what a
 * test finds there comes from its own actions. save() clicks a button and waits, after which
 * saved() returns the latest AA_EditMulit body. The clock stands still during a test because the
 * expected texts contain the save time. The last tests repeat saves as an operator who is no
 * administrator.
 */
#include "core/lookup/TFrm_AA_OneQuery.h"
#include "core/protocol/Endpoints.h"
#include "core/protocol/RecordRequests.h"
#include "core/protocol/ServerRequest.h"
#include "core/runtime/Clock.h"
#include "core/session/Rights.h"
#include "platform/grid/DataGrid.h"
#include "platform/widgets/DateBox.h"
#include "platform/widgets/PopupEdit.h"
#include "server/store/DemoData.h"
#include "staff/RightsGridView.h"
#include "staff/RightsMatrix.h"
#include "staff/TFrm_AA_StaffEdit1.h"
#include "tests/staff/StaffFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

// The staff editor against the reference server: what its save sends (the journal's
// bodies), what the server then holds, and how the form and its host grid follow.
namespace {

// The single-digit hour and second show that times are padded: the save must write 09:30:05. The
// date part also turns up as the start date of a new record.
const QDateTime kStaffEditorNow(QDate(2023, 8, 15), QTime(9, 30, 5));

class StaffEditor : public StaffFixture
{
protected:
    void SetUp() override
    {
        StaffFixture::SetUp();
        Clock::setFixed(kStaffEditorNow);
        grid = std::make_unique<DataGrid>();
        grid->setTable(&hostRows);
    }
    void TearDown() override
    {
        // The form goes first, because its HostView points at the grid; the grid goes next,
        // because it points at hostRows.
        form.reset();
        grid.reset();
        // The fixed time belongs to the Clock class and not to this fixture, so it would otherwise
        // carry over into later tests.
        Clock::clearFixed();
        StaffFixture::TearDown();
    }

    // The host grid holding the rows of the condition, the first one current.
    void loadHost(const QString &condition)
    {
        HttpClient c;
        SrvGetPackData(hostRows, c, 0, QStringLiteral("v_aa_stafflist a"), QStringLiteral("*"),
                       QStringLiteral("staffid asc"), 1, condition);
        // The table was filled behind the grid's back, so the grid has to be told before a row can
        // be made current.
        grid->refresh();
        if (hostRows.rowCount() > 0)
            grid->setCurrentTableRow(0);
    }

    TFrm_AA_StaffEdit1 &open(int editFlag, qint64 staffId = 0,
                             const std::function<void(TFrm_AA_StaffEdit1 &)> &before = {})
    {
        // An earlier form still points at the grid, so it is destroyed before the host rows are
        // replaced under it.
        form.reset();
        // For a new record staffId is 0, which matches nobody, so the host grid starts empty.
        // Tests that expect one host row after the first save rely on this.
        loadHost(QStringLiteral("staffid=") + QString::number(staffId));
        form = std::make_unique<TFrm_AA_StaffEdit1>();
        // An editFlag of 0 opens a new record and 1 opens the host's current one. Flag, host and
        // whatever the before hook sets must be in place when the form is shown.
        form->EditFlag = editFlag;
        form->HostView = grid.get();
        if (before)
            before(*form);
        form->show();
        settle();
        // Requests sent while the form was loading are dropped here, after settle() has let them
        // finish.
        server.journal().clear();
        return *form;
    }

    void type(QLineEdit *edit, const QString &text)
    {
        // As typed: the box is focused and its text replaced (keyClicks knows no Chinese).
        edit->setFocus();
        edit->selectAll();
        edit->insert(text);
    }
    void save(QPushButton *button)
    {
        QTest::mouseClick(button, Qt::LeftButton);
        settle();
    }
    QByteArray saved() { return lastBody(QStringLiteral("AA_EditMulit")); }

    // Clicks the operation cell of a module row (1..28) and an operation (2..11).
    void clickCell(int module, int operation, Qt::MouseButton button = Qt::LeftButton)
    {
        // The cell has a place to click only while its page is in front, and the pending events
        // let the page lay itself out first.
        form->cxPageControl1->setCurrentWidget(form->cxTabSheet2);
        QApplication::processEvents();
        RightsGridView *view = form->StringGrid1;
        // The model index takes the row first and then the column, while mark() takes the column
        // first: clickCell(9, 2) is read back as mark(2, 9).
        const QModelIndex index = form->Rights->index(module, operation);
        // The cell must be scrolled into view before its rectangle is read, or the click could
        // land outside the viewport.
        view->scrollTo(index);
        QTest::mouseClick(view->viewport(), button, Qt::NoModifier, view->visualRect(index).center());
    }

    // The staff id a name was saved under; 0 when none.
    qint64 staffIdOf(const QString &name)
    {
        return scalar(QStringLiteral("select staffid from aa_staff where name = ?"), {name}).toLongLong();
    }

    // Declared before the grid and the form, so that it also outlives them when the members are
    // destroyed.
    MemTable hostRows;
    std::unique_ptr<DataGrid> grid;
    std::unique_ptr<TFrm_AA_StaffEdit1> form;
};

TEST_F(StaffEditor, ANewRecordWithoutCodeIsNumberedByTheServer)
{
    TFrm_AA_StaffEdit1 &f = open(0);
    EXPECT_TRUE(f.CB_SKR->isChecked());
    EXPECT_FALSE(f.LB_UpdateLog->isVisible());
    type(f.Edit1, QStringLiteral("周文"));
    f.Edit4->setFocus(); // leaving the name fills the search code
    EXPECT_EQ(f.Edit2->text(), QStringLiteral("ZW"));
    save(f.BitBtn2);

    const QByteArray body = saved();
    ASSERT_FALSE(body.isEmpty());
    // The first seventeen keys are compared as a list, so their order is part of the check and not
    // just their presence.
    EXPECT_EQ(keysOf(body).mid(0, 17),
              (QStringList{"loginflag", "accountid", "opid", "updateflag", "tbcnt", "tbname", "fldname",
                           "fldcontent", "condition", "repeat", "tbid", "checkid", "checkfld", "m_tbid",
                           "billflag", "billid", "referbillid"}));
    EXPECT_EQ(member(body, "updateflag"), QStringLiteral("1"));
    // There are 14 field names here but only 13 values below. tablecode stands last without a
    // value, because the server supplies the number.
    EXPECT_EQ(member(body, "fldname"),
              QStringLiteral(
                  "name,namecode,useflag,loginflag_p,loginflag_m,gly_flag,zg_flag,kj_flag,sk_flag,ywy_flag,"
                  "startdate,updatetime,updateopid,tablecode"));
    // The single 1 among the flags is the ninth value, sk_flag, from the box that is ticked on a
    // new record. The 1 at the end is updateopid.
    EXPECT_EQ(member(body, "fldcontent"),
              QStringLiteral("'周文','ZW',0,0,0,0,0,0,1,0,'2023-08-15','2023-08-15 09:30:05',1"));
    EXPECT_EQ(member(body, "condition"), QStringLiteral("tablecode=''"));
    EXPECT_EQ(member(body, "checkid"), QStringLiteral("tablecode=''"));
    EXPECT_EQ(member(body, "checkfld"), QString());
    // billflag is 1 here, where the server has to number the record, and 0 when a record that has
    // its code is saved.
    EXPECT_EQ(member(body, "billflag"), QStringLiteral("1"));
    EXPECT_EQ(member(body, "billid"), QStringLiteral("3"));
    EXPECT_EQ(member(body, "m_tbid"), QStringLiteral("0"));
    EXPECT_EQ(member(body, "detailtbname0"), QStringLiteral("xt_authoritydetail"));
    EXPECT_EQ(member(body, "insertcnt0"), QStringLiteral("0"));

    const qint64 id = staffIdOf(QStringLiteral("周文"));
    ASSERT_GT(id, 0);
    const QString code =
        scalar(QStringLiteral("select tablecode from aa_staff where staffid = ?"), {id}).toString();
    EXPECT_TRUE(code.startsWith(u"YG")) << code.toStdString();
    // The saved row, read back with its code, stands in the host grid; the form closed.
    ASSERT_EQ(hostRows.rowCount(), 1);
    // The code was made on the server, so the host row can hold it only if the form read the
    // record back after saving.
    EXPECT_EQ(hostRows.value(0, hostRows.fieldIndex(QStringLiteral("tablecode"))).toString(), code);
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
}

TEST_F(StaffEditor, AnUnchangedRecordSendsOnlyTheUpdateStamp)
{
    const qint64 id = addStaff(QStringLiteral("孟夏"), QStringLiteral("YG0101"));
    // The three dates are filled because empty ones are written as null on every save, and
    // fldcontent would then hold more than the stamp.
    execSql(QStringLiteral("update aa_staff set birthday='1990-01-02', entrydate='2020-03-04', "
                           "leavedate='2023-05-06' where staffid=?"),
            {id});
    TFrm_AA_StaffEdit1 &f = open(1, id);
    EXPECT_EQ(f.Edit_D1->text(), QStringLiteral("1990-01-02"));
    EXPECT_TRUE(f.LB_UpdateLog->isVisible());
    save(f.BitBtn2);
    const QByteArray body = saved();
    EXPECT_EQ(member(body, "updateflag"), QStringLiteral("2"));
    // An update leaves the field names empty and carries whole assignments in fldcontent.
    EXPECT_EQ(member(body, "fldname"), QString());
    EXPECT_EQ(member(body, "fldcontent"), QStringLiteral("updatetime='2023-08-15 09:30:05',updateopid=1"));
    EXPECT_EQ(member(body, "condition"), QStringLiteral("staffid=%1").arg(id));
    // No row has a negative id, so an unchanged code is not tested against other records.
    EXPECT_EQ(member(body, "checkfld"), QStringLiteral("staffid<0"));
    EXPECT_EQ(member(body, "m_tbid"), QString::number(id));
    EXPECT_EQ(member(body, "billflag"), QStringLiteral("0"));
    EXPECT_EQ(scalar(QStringLiteral("select updatetime from aa_staff where staffid=?"), {id}).toString(),
              QStringLiteral("2023-08-15 09:30:05"));
    EXPECT_EQ(f.result(), QDialog::Accepted);
}

TEST_F(StaffEditor, AChangedCodeIsTestedAndQuotesAreDoubled)
{
    const qint64 id = addStaff(QStringLiteral("孟夏"), QStringLiteral("YG0101"));
    TFrm_AA_StaffEdit1 &f = open(1, id);
    type(f.Edit1, QStringLiteral("a'b"));
    type(f.Edit3, QStringLiteral("X'1"));
    f.CB_ZG->setChecked(true);
    save(f.BitBtn2);
    const QByteArray body = saved();
    // Besides the three edited fields the three empty dates go out as null, although nobody
    // touched them.
    EXPECT_EQ(
        member(body, "fldcontent"),
        QStringLiteral("name='a''b',tablecode='X''1',birthday=null,entrydate=null,leavedate=null,zg_flag=1,"
                       "updatetime='2023-08-15 09:30:05',updateopid=1"));
    // The code was changed, so the duplicate test now names the new one. The quote is doubled on
    // the way, X''1, and arrives in the table as X'1.
    EXPECT_EQ(member(body, "checkfld"), QStringLiteral("tablecode='X''1'"));
    EXPECT_EQ(rows(QStringLiteral("select name, tablecode, zg_flag from aa_staff where staffid=?"), {id}),
              QStringList{QStringLiteral("a'b|X'1|1")});
    // The host row follows the saved record.
    EXPECT_EQ(hostRows.value(0, hostRows.fieldIndex(QStringLiteral("name"))).toString(),
              QStringLiteral("a'b"));
}

TEST_F(StaffEditor, AnEmptyBirthdayIsWrittenNullOnEverySave)
{
    const qint64 id = addStaff(QStringLiteral("孟夏"), QStringLiteral("YG0101"));
    TFrm_AA_StaffEdit1 &f = open(1, id);
    type(f.Edit4, QStringLiteral("123"));
    save(f.BitBtn2);
    EXPECT_TRUE(member(saved(), "fldcontent").contains(u"phone='123',birthday=null,"));
    TFrm_AA_StaffEdit1 &again = open(1, id);
    save(again.BitBtn2);
    // Nothing was edited in the second form, yet the null dates still lead the assignments.
    EXPECT_TRUE(member(saved(), "fldcontent").startsWith(u"birthday=null,entrydate=null,leavedate=null,"));
}

TEST_F(StaffEditor, EmptyNameOrCodeStopsTheSaveWithTheLabelsCaption)
{
    const qint64 id = addStaff(QStringLiteral("孟夏"), QStringLiteral("YG0101"));
    TFrm_AA_StaffEdit1 &f = open(1, id);
    type(f.Edit3, QString());
    f.Edit3->clear();
    save(f.BitBtn2);
    EXPECT_EQ(messages.last().text, QStringLiteral("员工编号不能为空，请重新输入！"));
    EXPECT_TRUE(f.Edit3->hasFocus());
    // The code is still empty at this point, and the message is about the name: the name is tested
    // first.
    f.Edit1->clear();
    save(f.BitBtn2);
    EXPECT_EQ(messages.last().text, QStringLiteral("员工姓名不能为空，请重新输入！"));
    // Neither attempt got as far as a request.
    EXPECT_TRUE(sent(QStringLiteral("AA_EditMulit")).isEmpty());
}

TEST_F(StaffEditor, TheIdentityCardFillsTheBirthday)
{
    TFrm_AA_StaffEdit1 &f = open(0);
    const struct
    {
        const char *card;
        const char *birthday;
    } cases[] = {{"110105850317123", "1985-03-17"},
                 {"11010519900102123X", "1990-01-02"},
                 {"1101051990", "1990-01-02"}}; // another length keeps the date
    // The order of the cases matters. Fifteen digits carry a two-digit year, 850317 for
    // 1985-03-17; eighteen characters carry the full 19900102. The third card has ten digits and
    // must leave the date of the second one standing.
    for (const auto &c : cases) {
        type(f.Edit9, QLatin1String(c.card));
        // The birthday is filled when the focus leaves the card number, not while typing.
        f.Edit10->setFocus();
        EXPECT_EQ(f.Edit_D1->text(), QLatin1String(c.birthday)) << c.card;
    }
}

TEST_F(StaffEditor, SaveAndNewKeepsTheRightsForTheNextRecord)
{
    // The default department is given before the form is shown, since showing the form puts it
    // into the box.
    TFrm_AA_StaffEdit1 &f = open(0, 0, [](TFrm_AA_StaffEdit1 &e) {
        e.DefaultGroupID = 1;
        e.DefaultGroupName = QStringLiteral("销售部");
    });
    EXPECT_EQ(f.Box_Department->text(), QStringLiteral("销售部"));
    clickCell(9, 2);  // 产品目录 浏览
    clickCell(13, 3); // 送货开单 新增
    type(f.Edit1, QStringLiteral("甲"));
    // BitBtn1 saves and stays open for the next record, while BitBtn2 in the other tests saves and
    // closes.
    save(f.BitBtn1);
    EXPECT_EQ(member(saved(), "insertcnt0"), QStringLiteral("2"));
    const qint64 first = staffIdOf(QStringLiteral("甲"));
    EXPECT_EQ(rightsOf(first), (QStringList{"0100902", "0101303"}));
    // The department is sent because the record has one; the new record without a default leaves
    // this field out.
    EXPECT_TRUE(member(saved(), "fldname").contains(u"departmentid"));
    // Cleared for the next record, the department kept, the rights marked still.
    EXPECT_EQ(f.Edit1->text(), QString());
    EXPECT_TRUE(f.CB_SKR->isChecked());
    EXPECT_EQ(f.Box_Department->text(), QStringLiteral("销售部"));
    EXPECT_EQ(f.Box_Department->tag(), 1);
    EXPECT_EQ(f.Rights->mark(2, 9), RightsMatrix::Granted);
    // A RecordID of 0 makes the next save an insert again and not an update of the person just
    // saved.
    EXPECT_EQ(f.RecordID, 0);
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(hostRows.rowCount(), 1);

    type(f.Edit1, QStringLiteral("乙"));
    save(f.BitBtn1);
    // The first save already applied these two marks, yet they must go out once more as inserts
    // for the new person. The next line makes sure they were not taken from the first one.
    EXPECT_EQ(rightsOf(staffIdOf(QStringLiteral("乙"))), (QStringList{"0100902", "0101303"}));
    EXPECT_EQ(rightsOf(first), (QStringList{"0100902", "0101303"}));
    EXPECT_EQ(hostRows.rowCount(), 2);
}

TEST_F(StaffEditor, TheDepartmentIsPickedFromItsDropDown)
{
    TFrm_AA_StaffEdit1 &f = open(0);
    f.Box_Department->setFocus();
    // Down in the box opens the list, and opening it is what loads the departments.
    QTest::keyClick(f.Box_Department->lineEdit(), Qt::Key_Down);
    settle();
    ASSERT_TRUE(f.Box_Department->isPopupOpen());
    EXPECT_TRUE(lastBody(QStringLiteral("AA_GetPackData")).contains("aa_department"));
    QTest::keyClick(f.Frm_AA_OneQuery1->Edit1, Qt::Key_Return); // takes the first row
    // The expected pick is worked out separately: the lowest id among departments with useflag=0,
    // which is the first row of the drop-down.
    const qint64 first =
        scalar(QStringLiteral(
                   "select departmentid from aa_department where useflag=0 order by departmentid limit 1"))
            .toLongLong();
    // The box keeps the id in its tag and shows only the name, so both have to follow the pick.
    EXPECT_EQ(f.Box_Department->tag(), first);
    EXPECT_EQ(
        f.Box_Department->text(),
        scalar(QStringLiteral("select name from aa_department where departmentid=?"), {first}).toString());
}

TEST_F(StaffEditor, EnterWalksTheFieldsInTheirOrder)
{
    TFrm_AA_StaffEdit1 &f = open(0);
    // Starting with the rights page in front shows that Enter itself brings the basic page forward
    // when the walk reaches it.
    f.cxPageControl1->setCurrentWidget(f.cxTabSheet2);
    f.Edit1->setFocus();
    const QList<QWidget *> order = {f.Edit2,          f.Edit3,   f.Edit4,   f.Edit_D1, f.Box_Sex,
                                    f.Edit5,          f.Box_EDU, f.Edit6,   f.Edit7,   f.Edit8,
                                    f.Box_Department, f.Edit_D2, f.Edit_D3, f.Edit9,   f.Edit10,
                                    f.Edit11,         f.Edit12,  f.Edit13,  f.Edit14,  f.Memo1};
    for (QWidget *next : order) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // Date, combo and popup boxes may hold the focus in an inner edit, so a focused child of
        // the expected widget counts as well.
        EXPECT_TRUE(next->isAncestorOf(QApplication::focusWidget()) || next == QApplication::focusWidget())
            << next->objectName().toStdString() << " got "
            << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString()
                                            : "none");
        if (next == f.Edit_D1) { // Enter in 联系电话 brought 基本信息 forward
            EXPECT_EQ(f.cxPageControl1->currentWidget(), f.cxTabSheet1);
        }
    }
    // In 备注 Enter starts a new line.
    QTest::keyClick(f.Memo1, Qt::Key_Return);
    // The memo ends the walk: Enter is text there and must not move the focus on.
    EXPECT_TRUE(f.Memo1->hasFocus());
    EXPECT_EQ(f.Memo1->toPlainText(), QStringLiteral("\n"));
}

TEST_F(StaffEditor, EscClosesWithoutSaving)
{
    TFrm_AA_StaffEdit1 &f = open(0);
    type(f.Edit1, QStringLiteral("不存"));
    QTest::keyClick(&f, Qt::Key_Escape);
    settle();
    EXPECT_FALSE(f.isVisible());
    EXPECT_TRUE(sent(QStringLiteral("AA_EditMulit")).isEmpty());
}

TEST_F(StaffEditor, TheAnswerNoCountsAsSaved)
{
    const qint64 id = addStaff(QStringLiteral("孟夏"), QStringLiteral("YG0101"));
    TFrm_AA_StaffEdit1 &f = open(1, id);
    // The canned answer takes the place of the server's own, so this tests only how the form reads
    // it: "no" closes the form without a message, just as an empty msg does.
    server.setCannedReply(QStringLiteral("AA_EditMulit"), R"({"result":[{"msg":"no","tbid":0}]})");
    save(f.BitBtn2);
    server.setCannedReply(QStringLiteral("AA_EditMulit"), QByteArray(), 0);
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_TRUE(messages.texts().isEmpty());
}

TEST_F(StaffEditor, ARefusalIsShownAndTheFormKeepsItsValues)
{
    addStaff(QStringLiteral("孟夏"), QStringLiteral("YG0101"));
    TFrm_AA_StaffEdit1 &f = open(0);
    type(f.Edit1, QStringLiteral("另一个"));
    // This code is already taken by the record added above, so the server refuses the insert.
    type(f.Edit3, QStringLiteral("YG0101"));
    save(f.BitBtn2);
    EXPECT_EQ(messages.last().text, QStringLiteral("员工编号已存在，请重新输入！"));
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(f.Edit1->text(), QStringLiteral("另一个"));
    // The host was loaded with staffid=0 and holds nothing; a refused record must not be added to
    // it.
    EXPECT_EQ(hostRows.rowCount(), 0);
}

TEST_F(StaffEditor, WithoutTheRightsRightTheTabIsHiddenAndTheRecordStillSaves)
{
    // 0102803, the code of the rights module, is missing here. It governs both the rights page and
    // the administrator box.
    actWithRights(QStringLiteral("0100303,0100304"));
    TFrm_AA_StaffEdit1 &f = open(0);
    EXPECT_FALSE(f.cxPageControl1->isTabVisible(f.cxPageControl1->indexOf(f.cxTabSheet2)));
    EXPECT_FALSE(f.CB_GLY->isEnabled());
    EXPECT_TRUE(f.BitBtn1->isEnabled());
    EXPECT_TRUE(f.BitBtn2->isEnabled());
    type(f.Edit1, QStringLiteral("丙"));
    save(f.BitBtn2);
    const QByteArray body = saved();
    // All three counts are still sent, as 0, when the page is hidden.
    EXPECT_EQ(member(body, "insertcnt0"), QStringLiteral("0"));
    EXPECT_EQ(member(body, "editcnt0"), QStringLiteral("0"));
    EXPECT_EQ(member(body, "delcnt0"), QStringLiteral("0"));
    EXPECT_GT(staffIdOf(QStringLiteral("丙")), 0);
}

TEST_F(StaffEditor, TheSaveButtonsFollowTheAddAndEditRights)
{
    // Only the add right is given. Without 0100304, the edit right, saving and closing is disabled
    // even for a new record, while saving and starting the next one stays open.
    actWithRights(QStringLiteral("0100303"));
    TFrm_AA_StaffEdit1 &f = open(0);
    EXPECT_TRUE(f.BitBtn1->isEnabled());
    EXPECT_FALSE(f.BitBtn2->isEnabled());
}

TEST_F(StaffEditor, AddAllRightsSendsOneInsertPerCodeOfTheMatrix)
{
    TFrm_AA_StaffEdit1 &f = open(0);
    // The action is found by its object name and triggered directly, so the menu need not be open.
    f.PopupMenu2->findChild<QAction *>(QStringLiteral("N_AddAll"))->trigger();
    type(f.Edit1, QStringLiteral("全权"));
    save(f.BitBtn2);
    const int all = int(RightModules().size() * RightOperations().size());
    // With 28 modules and 10 operations this means 280 inserts, and the server must then hold the
    // same number.
    EXPECT_EQ(member(saved(), "insertcnt0"), QString::number(all));
    EXPECT_EQ(rightsOf(staffIdOf(QStringLiteral("全权"))).size(), all);
}

TEST_F(StaffEditor, ClearAllRightsDeletesEachHeldRow)
{
    const qint64 id = addStaff(QStringLiteral("孟夏"), QStringLiteral("YG0101"));
    // The rows are stored before the form opens, so it loads them as held rights and clearing them
    // has to produce deletes.
    grant(id, {"0100102", "0100302", "0100902", "0101302", "0102803"});
    TFrm_AA_StaffEdit1 &f = open(1, id);
    EXPECT_EQ(f.Rights->mark(2, 3), RightsMatrix::Granted);
    f.PopupMenu2->findChild<QAction *>(QStringLiteral("N_ClearAll"))->trigger();
    save(f.BitBtn2);
    const QByteArray body = saved();
    EXPECT_EQ(member(body, "delcnt0"), QStringLiteral("5"));
    EXPECT_EQ(member(body, "insertcnt0"), QStringLiteral("0"));
    // A delete names its row by the key authoritydetailid and not by the right's code.
    EXPECT_TRUE(items(body, QStringLiteral("deldata0")).first().startsWith(u"authoritydetailid="));
    EXPECT_TRUE(rightsOf(id).isEmpty());
}

TEST_F(StaffEditor, ARightClickTogglesTheCellSelectedLastThenOpensTheMenu)
{
    TFrm_AA_StaffEdit1 &f = open(0);
    clickCell(3, 2); // 员工目录 浏览: ticked and selected
    EXPECT_EQ(f.Rights->mark(2, 3), RightsMatrix::Granted);
    // The right click does not move the selection. It toggles the cell in row 3, which goes back
    // to empty, and leaves the cell under the mouse alone.
    clickCell(20, 5, Qt::RightButton); // another cell: the selected one flips back
    EXPECT_EQ(f.Rights->mark(2, 3), QString());
    EXPECT_EQ(f.Rights->mark(5, 20), QString());
    EXPECT_TRUE(f.PopupMenu2->isVisible());
    // Closing the menu does not change the selected cell, so the row action below still works on
    // row 3.
    f.PopupMenu2->close();
    // 添加本行所有权限 then covers the row of the cell selected last.
    f.PopupMenu2->findChild<QAction *>(QStringLiteral("N_AddRow"))->trigger();
    for (int op = 2; op <= 11; ++op)
        EXPECT_EQ(f.Rights->mark(op, 3), RightsMatrix::Granted) << op;
    // Ten grants are pending, one for each of operations 2 to 11. The tick and untick of the first
    // cell have cancelled out and add nothing.
    EXPECT_EQ(f.Rights->grantsPending(), 10);
}

TEST_F(StaffEditor, ANewOperatorHoldsExactlyTheThreeRightsGrantedAtLogin)
{
    TFrm_AA_StaffEdit1 &f = open(0);
    type(f.Edit1, QStringLiteral("新操作员"));
    f.CB_PDL->setChecked(true);
    clickCell(9, 2);  // 0100902
    clickCell(15, 7); // 0101507
    clickCell(28, 3); // 0102803
    save(f.BitBtn2);
    const qint64 id = staffIdOf(QStringLiteral("新操作员"));
    ASSERT_GT(id, 0);

    // The login request asks the server which rights the new operator has, so the result comes
    // from the stored rows and not from the form's marks.
    ServerRequest login(Endpoint::XT_LoginUser, ServerRequest::Envelope::Operator);
    login.number(QStringLiteral("oldopid"), 0)
        .number(QStringLiteral("newopid"), id)
        .text(QStringLiteral("pwd"), QString())
        .number(QStringLiteral("loginstatus"), 1)
        .text(QStringLiteral("loginguid"), QStringLiteral("{00000000-0000-4000-8000-000000000001}"));
    ServerReply reply = post(login);
    EXPECT_EQ(key(reply, "msg"), QString());
    // HasRight() answers from the session, so the session first takes over the rights named in the
    // login reply.
    session().RightName = key(reply, "rightname");
    session().RightDetail = key(reply, "rightdetail");
    QStringList granted;
    // All 280 codes are tried, so a right too many would fail the comparison as surely as a
    // missing one.
    for (int m = 1; m <= 28; ++m)
        for (int op = 2; op <= 11; ++op)
            if (HasRight(RightCode(m, op)))
                granted.append(RightCode(m, op));
    EXPECT_EQ(granted, (QStringList{"0100902", "0101507", "0102803"}));
}

// An operator who is no administrator, with the staff and rights codes: the server refuses
// what only an administrator may do, and keeps the record as it was.
class NonAdministratorEditor : public StaffEditor
{
protected:
    void SetUp() override
    {
        StaffEditor::SetUp();
        // The rights go in on both sides: grant() stores the rows the server judges by, and
        // actWithRights() sets what the form reads from the session. If they differed, a test
        // could stop at a disabled button and never reach the server's rule.
        grant(DemoData::kOperatorId, {"0100303", "0100304", "0102803"});
        actAs(DemoData::kOperatorId, server.settings().operatorName);
        actWithRights(DemoData::operatorRights().join(u',') + QStringLiteral(",0100303,0100304,0102803"));
        // The target record starts without any rights, so whatever rightsOf() finds later came
        // from the save under test.
        target = addStaff(QStringLiteral("孟夏"), QStringLiteral("YG0101"));
    }
    qint64 target = 0;
};

TEST_F(NonAdministratorEditor, SettingTheAdministratorFlagIsRefused)
{
    TFrm_AA_StaffEdit1 &f = open(1, target);
    // He holds 0102803, so the form lets him tick the box. The refusal therefore has to come from
    // the server.
    ASSERT_TRUE(f.CB_GLY->isEnabled());
    f.CB_GLY->setChecked(true);
    type(f.Edit4, QStringLiteral("555"));
    save(f.BitBtn2);
    EXPECT_TRUE(messages.last().text.contains(u"无权")) << messages.last().text.toStdString();
    // The phone number was harmless in itself but went out in the same save. Flag 0 and an empty
    // phone show that the record was refused as a whole.
    EXPECT_EQ(rows(QStringLiteral("select gly_flag, phone from aa_staff where staffid=?"), {target}),
              QStringList{QStringLiteral("0|")});
    EXPECT_TRUE(f.isVisible());
}

TEST_F(NonAdministratorEditor, GrantingARightHeDoesNotHoldIsRefused)
{
    TFrm_AA_StaffEdit1 &f = open(1, target);
    // One right he holds and one he lacks go out in the same save. The message must name the one
    // he lacks, and the other must not be stored either.
    clickCell(9, 2);  // 0100902: his own
    clickCell(25, 3); // 0102503 备份数据: not his
    save(f.BitBtn2);
    EXPECT_TRUE(messages.last().text.contains(u"无权")) << messages.last().text.toStdString();
    EXPECT_TRUE(messages.last().text.contains(u"0102503"));
    EXPECT_TRUE(rightsOf(target).isEmpty());
}

TEST_F(NonAdministratorEditor, RightsHeHoldsHimselfAreGranted)
{
    TFrm_AA_StaffEdit1 &f = open(1, target);
    // The same cell as in the mixed save, now alone. It passes here, so the earlier refusal was
    // due to 0102503 only.
    clickCell(9, 2); // 0100902
    save(f.BitBtn2);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
    EXPECT_EQ(rightsOf(target), QStringList{QStringLiteral("0100902")});
}

} // namespace
