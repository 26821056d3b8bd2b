/*
 * Checks list windows and edit forms from both ends: what the user sees, and what was sent to and
 * stored by the test server. The FixedLists cases run once for each entry of kKinds, which
 * supplies the table, field names and form access that differ, so a case body names no kind unless
 * its data must. They seed rows by SQL, open the list, act through its buttons and then read the
 * request journal and the database. Forms opened modally are handled by a ModalDriver set up
 * before the click. The OfficeWindows cases cover behaviour that belongs to single windows, under
 * the same fixed clock.
 */
#include "core/protocol/RecordRequests.h"
#include "core/runtime/Clock.h"
#include "core/runtime/WindowFactoryRegistry.h"
#include "core/session/WindowUtils.h"
#include "platform/grid/DataGrid.h"
#include "platform/widgets/DateBox.h"
#include "server/store/DemoData.h"
#include "staff/DeleteWalk.h"
#include "staff/TFrm_Clt_CallboardEdit1.h"
#include "staff/TFrm_Clt_CallboardList.h"
#include "staff/TFrm_Clt_CallboardQuery1.h"
#include "staff/TFrm_Clt_DepartmentEdit1.h"
#include "staff/TFrm_Clt_DepartmentList.h"
#include "staff/TFrm_Clt_NoteEdit1.h"
#include "staff/TFrm_Clt_NoteList.h"
#include "staff/TFrm_Clt_OpLog.h"
#include "tests/staff/StaffFixture.h"
#include "tests/support/FailedRecordsReader.h"
#include "tests/support/GridTextCheck.h"
#include "tests/support/ScreenshotFolder.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBrowser>

// The department, notice and note lists with their edit forms against the reference server,
// as one set of cases over the three kinds; then what only notices, notes and the two log
// windows do.
namespace {

// The fixtures freeze the clock here, which is why the expected requests can spell out the stamp
// '2023-08-20 10:00:00'.
const QDateTime kNow(QDate(2023, 8, 20), QTime(10, 0, 0));

// What differs between the three kinds of record.
struct RecordKind
{
    // Becomes the last part of the test's name, so it must be unique among the kinds and hold only
    // letters, digits or underscores.
    const char *name;
    const char *table;
    // Used both as a column in SQL and as a field of the list's table, so the two have to agree.
    const char *key;
    const char *unique; // the unique field: name or title
    // Spelled as it appears in the refusal text, since EachCommandAsksForItsRight compares the
    // whole message.
    const char *module; // in the refusals
    // Returns a new window that the caller owns; openList puts it into the fixture's unique_ptr.
    std::function<FixedListWindow *()> list;
    // The unique box of the edit form, and the other boxes filled so that a save passes.
    std::function<QLineEdit *(FixedRecordEditor *)> uniqueBox;
    // Called again on a form that may have kept some of its values, so an entry fills only the
    // boxes that are empty.
    std::function<void(FixedRecordEditor *)> fillRest;
};

// The cast is unchecked: this function must be paired in kKinds with the list that opens this very
// form. The same holds for the two below.
QLineEdit *departmentName(FixedRecordEditor *e)
{
    return static_cast<TFrm_Clt_DepartmentEdit1 *>(e)->Edit1;
}
QLineEdit *noticeTitle(FixedRecordEditor *e)
{
    return static_cast<TFrm_Clt_CallboardEdit1 *>(e)->Edit1;
}
QLineEdit *noteTitle(FixedRecordEditor *e)
{
    return static_cast<TFrm_Clt_NoteEdit1 *>(e)->Edit1;
}

// GoogleTest finds this overload by the argument's type and prints the kind's name in failure
// messages instead of the raw bytes of the struct.
void PrintTo(const RecordKind &kind, std::ostream *os)
{
    *os << kind.name;
}

// The values stand in the order of the struct's members. A department is saved with its name alone
// in these cases, so its last function does nothing.
const RecordKind kKinds[] = {
    {"Departments", "aa_department", "departmentid", "name", "部门目录",
     [] { return new TFrm_Clt_DepartmentList; }, departmentName, [](FixedRecordEditor *) {}},
    {"Notices", "oa_callboard", "callboardid", "title", "内部公告", [] { return new TFrm_Clt_CallboardList; },
     noticeTitle,
     [](FixedRecordEditor *e) {
         auto *f = static_cast<TFrm_Clt_CallboardEdit1 *>(e);
         // A form that has just saved keeps its period, and this test leaves such a period as it
         // is.
         if (f->StartOrder->isEmpty())
             f->StartOrder->setText(QStringLiteral("2023-08-01 00:00:00"));
         if (f->EndOrder->isEmpty())
             f->EndOrder->setText(QStringLiteral("2023-08-31 23:59:59"));
         if (f->Memo1->toPlainText().isEmpty())
             f->Memo1->setPlainText(QStringLiteral("内容"));
     }},
    {"Notes", "oa_note", "noteid", "title", "记事本", [] { return new TFrm_Clt_NoteList; }, noteTitle,
     [](FixedRecordEditor *e) {
         auto *f = static_cast<TFrm_Clt_NoteEdit1 *>(e);
         // The content is emptied by a save-and-new, so the next save needs it filled again.
         if (f->Memo1->toPlainText().isEmpty())
             f->Memo1->setPlainText(QStringLiteral("内容"));
     }},
};

// Fixture for the cases shared by the kinds. Its helpers look up table and field names through
// GetParam, and list holds the one window open at a time.
class FixedLists : public StaffFixture, public ::testing::WithParamInterface<RecordKind>
{
protected:
    void SetUp() override
    {
        StaffFixture::SetUp();
        Clock::setFixed(kNow);
    }
    void TearDown() override
    {
        // The window is destroyed while the clock and the base fixture's server are still set up,
        // the reverse of the order in which they were made.
        list.reset();
        Clock::clearFixed();
        StaffFixture::TearDown();
    }

    // Three records of the session's operator, A1, A2 and A3, in the list's order.
    void seedThree()
    {
        // Must run before openList, because the rows are written straight to the database and the
        // list reads them when it opens. The notices and notes carry the session's operator as
        // their writer, since another writer's record is refused.
        const RecordKind &k = GetParam();
        for (const char *title : {"A1", "A2", "A3"}) {
            if (QLatin1String(k.table) == u"aa_department")
                execSql(QStringLiteral("insert into aa_department (name, namecode) values (?, 'X')"),
                        {QLatin1String(title)});
            else if (QLatin1String(k.table) == u"oa_callboard")
                execSql(QStringLiteral(
                            "insert into oa_callboard (title, content, opid, opdate, startdate, enddate, "
                            "updatetime, updateopid) values (?, 'c', ?, '2023-08-01 08:00:00', "
                            "'2023-08-01 00:00:00', '2023-08-31 00:00:00', '2023-08-01 08:00:00', ?)"),
                        {QLatin1String(title), session().OpID, session().OpID});
            else
                execSql(QStringLiteral("insert into oa_note (title, content, opid, flag, opdate, updatetime, "
                                       "updateopid) values (?, 'c', ?, 0, '2023-08-01 08:00:00', "
                                       "'2023-08-01 08:00:00', ?)"),
                        {QLatin1String(title), session().OpID, session().OpID});
        }
    }
    // Table and column names are put into the text because SQL cannot bind them; the value itself
    // is bound, so a title with a quote needs no doubling here. With no such row the empty result
    // converts to 0.
    qint64 idOf(const QString &unique)
    {
        const RecordKind &k = GetParam();
        return scalar(QStringLiteral("select %1 from %2 where %3=?")
                          .arg(QLatin1String(k.key), QLatin1String(k.table), QLatin1String(k.unique)),
                      {unique})
            .toLongLong();
    }
    // Counts in the database rather than in the list, so a row that was only added on screen would
    // not be found.
    qint64 countOf(const QString &unique)
    {
        const RecordKind &k = GetParam();
        return count(QStringLiteral("select count(*) from %1 where %2=?")
                         .arg(QLatin1String(k.table), QLatin1String(k.unique)),
                     {unique});
    }

    // Opens a fresh list in place of the former one. The journal is cleared once the first load
    // has settled, so what sent and lastBody find afterwards comes from the case's own actions.
    FixedListWindow &openList()
    {
        list.reset(GetParam().list());
        list->show();
        settle();
        server.journal().clear();
        return *list;
    }
    // Makes the row of the record current in the list grid.
    void focusRow(qint64 id)
    {
        // Table rows are searched by key, not by what the grid shows. An id that is not in the
        // table leaves the current row as it was.
        const int key = list->FDM_Master1.fieldIndex(QLatin1String(GetParam().key));
        for (int r = 0; r < list->FDM_Master1.rowCount(); ++r)
            if (list->FDM_Master1.value(r, key).toLongLong() == id)
                list->cxGDBTV_M->setCurrentTableRow(r);
    }
    // Sets the row's check mark, which deletion works from, and leaves the current row alone.
    void tick(qint64 id)
    {
        const int key = list->FDM_Master1.fieldIndex(QLatin1String(GetParam().key));
        for (int r = 0; r < list->FDM_Master1.rowCount(); ++r)
            if (list->FDM_Master1.value(r, key).toLongLong() == id)
                list->cxGDBTV_M->setRowChecked(r, true);
    }
    // The place of the record as the user counts it, from 1, in the grid's present order; 0 means
    // it is not listed. With an order of {2, 0, 1}, the record in table row 0 is found at i = 1
    // and gives 2.
    int position(qint64 id)
    {
        const int key = list->FDM_Master1.fieldIndex(QLatin1String(GetParam().key));
        const std::vector<int> order = list->cxGDBTV_M->tableRowsInOrder();
        for (size_t i = 0; i < order.size(); ++i)
            if (list->FDM_Master1.value(order[i], key).toLongLong() == id)
                return int(i) + 1;
        return 0;
    }

    // Owned here so that TearDown can destroy the window at a fixed moment, also when a case stops
    // at an ASSERT.
    std::unique_ptr<FixedListWindow> list;
};

TEST_P(FixedLists, SavingAnUnchangedRecordSendsNothingAndCloses)
{
    seedThree();
    FixedListWindow &l = openList();
    focusRow(idOf(QStringLiteral("A2")));
    // Installed before the click, because the click does not return until the modal form has
    // closed.
    ModalDriver<FixedRecordEditor> edit([&](FixedRecordEditor *e) {
        EXPECT_EQ(GetParam().uniqueBox(e)->text(), QStringLiteral("A2"));
        e->BitBtn2->click();
    });
    l.SpBtEdit->click(); // returns once the form has closed itself
    settle();
    // Without this the empty journal below would also be the result of a form that did not open.
    EXPECT_EQ(edit.runs(), 1);
    EXPECT_TRUE(sent(QStringLiteral("AA_Update1")).isEmpty());
    EXPECT_TRUE(sent(QStringLiteral("AA_Insert1")).isEmpty());
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
}

TEST_P(FixedLists, SaveAndNewFromAnEditFormAddsAndLeavesTheEditedOneAlone)
{
    seedThree();
    FixedListWindow &l = openList();
    const qint64 edited = idOf(QStringLiteral("A2"));
    focusRow(edited);
    // The whole row as stored, compared again at the end, so a change to any column would be
    // noticed, including the update stamp.
    const QStringList before = rows(QStringLiteral("select * from %1 where %2=%3")
                                        .arg(QLatin1String(GetParam().table), QLatin1String(GetParam().key))
                                        .arg(edited));
    // Taken while both adds are still to come, as the base for the count at the end.
    const int rowsBefore = l.FDM_Master1.rowCount();
    ModalDriver<FixedRecordEditor> edit([&](FixedRecordEditor *e) {
        // The quote checks the doubling in the request as well as the plain text in the database:
        // B'1 is sent as 'B''1' and stored as B'1.
        GetParam().uniqueBox(e)->setText(QStringLiteral("B'1"));
        e->BitBtn1->click(); // 保存新增: an insert with what the boxes show
        settle();
        // After the save the form has turned from editing into adding: its unique box is empty,
        // and flag and id are back to 0. If the id stayed, the next save could reach the edited
        // record.
        EXPECT_EQ(GetParam().uniqueBox(e)->text(), QString());
        EXPECT_EQ(e->EditFlag, 0);
        EXPECT_EQ(e->RecordID, 0);
        GetParam().uniqueBox(e)->setText(QStringLiteral("B2"));
        // The save emptied some boxes that are required, so they are filled before the second one.
        GetParam().fillRest(e);
        e->BitBtn2->click(); // now an add form: 保存退出 adds too
    });
    l.SpBtEdit->click();
    settle();
    const QList<RequestJournal::Entry> inserts = sent(QStringLiteral("AA_Insert1"));
    // An ASSERT, since the entries are indexed below.
    ASSERT_EQ(inserts.size(), 2);
    EXPECT_TRUE(sent(QStringLiteral("AA_Update1")).isEmpty());
    EXPECT_TRUE(member(inserts[0].body, "fldcontent").startsWith(u"'B''1'"));
    // The condition names the unique field with the new value, for example title='B''1'.
    EXPECT_EQ(member(inserts[0].body, "condition"),
              QLatin1String(GetParam().unique) + QStringLiteral("='B''1'"));
    EXPECT_EQ(countOf(QStringLiteral("B'1")), 1);
    EXPECT_EQ(countOf(QStringLiteral("B2")), 1);
    EXPECT_EQ(rows(QStringLiteral("select * from %1 where %2=%3")
                       .arg(QLatin1String(GetParam().table), QLatin1String(GetParam().key))
                       .arg(edited)),
              before);
    EXPECT_EQ(l.FDM_Master1.rowCount(), rowsBefore + 2); // both appended to the list
}

TEST_P(FixedLists, AChangeSendsTheChangedFieldsWithQuotesDoubled)
{
    seedThree();
    FixedListWindow &l = openList();
    const qint64 edited = idOf(QStringLiteral("A1"));
    focusRow(edited);
    ModalDriver<FixedRecordEditor> edit([&](FixedRecordEditor *e) {
        GetParam().uniqueBox(e)->setText(QStringLiteral("C'1"));
        e->BitBtn2->click();
    });
    l.SpBtEdit->click();
    settle();
    const QByteArray body = lastBody(QStringLiteral("AA_Update1"));
    const QString set = member(body, "fldcontent");
    // Only the start is compared, because the fields that follow, such as the stamp, differ
    // between the kinds.
    EXPECT_TRUE(set.startsWith(QLatin1String(GetParam().unique) + QStringLiteral("='C''1'")))
        << set.toStdString();
    // The uniqueness check carries the new value, while the condition picks the record by its key;
    // mixing the two up would miss the row being changed.
    EXPECT_EQ(member(body, "checkfld"), QLatin1String(GetParam().unique) + QStringLiteral("='C''1'"));
    EXPECT_EQ(member(body, "condition"),
              QLatin1String(GetParam().key) + QStringLiteral("=") + QString::number(edited));
    EXPECT_EQ(countOf(QStringLiteral("C'1")), 1);
    // The list shows the row as saved.
    const int column = l.FDM_Master1.fieldIndex(QLatin1String(GetParam().unique));
    // Read from the current row without a reload by the test, so it shows that the form handed its
    // change back to the list.
    EXPECT_EQ(l.FDM_Master1.value(l.cxGDBTV_M->currentTableRow(), column).toString(), QStringLiteral("C'1"));
}

TEST_P(FixedLists, DeletingThreeRowsListsTheOneThatFailed)
{
    seedThree();
    const qint64 a1 = idOf(QStringLiteral("A1")), a2 = idOf(QStringLiteral("A2")),
                 a3 = idOf(QStringLiteral("A3"));
    // The second row cannot go: a department still named by staff, another writer's record.
    const RecordKind &k = GetParam();
    // Set up before the list opens. The kinds need different obstacles: a department is held by a
    // staff row that refers to it, the others by a writer who is not the session's operator.
    if (QLatin1String(k.table) == u"aa_department")
        execSql(QStringLiteral("update aa_staff set departmentid=? where staffid=3"), {a2});
    else
        execSql(QStringLiteral("update %1 set opid=%2 where %3=%4")
                    .arg(QLatin1String(k.table))
                    .arg(DemoData::kOperatorId)
                    .arg(QLatin1String(k.key))
                    .arg(a2));
    FixedListWindow &l = openList();
    const QList<qint64> picked{a1, a2, a3};
    QList<int> numbers;
    for (qint64 id : picked) {
        tick(id);
        // Noted before the deletion, because the numbers in the report are those the user saw;
        // once A1 is gone, A2 has moved up.
        numbers.append(position(id));
    }
    // Answers the question that the delete button asks, so it has to be queued before the click.
    messages.answerNext(MessageSink::Answer::Yes);
    FailedRecordsReader failures;
    l.SpBtDelete->click();
    settle();
    ASSERT_TRUE(failures.seen());
    const QString line = failures.text().trimmed();
    // numbers[1] belongs to A2, the second id in picked. If A2 stood third in the grid, the line
    // would have to begin with 序号3.
    EXPECT_TRUE(line.startsWith(QStringLiteral("序号%1：").arg(numbers[1]))) << line.toStdString();
    // A single line after trimming means a single failure was reported.
    EXPECT_FALSE(line.contains(u'\n'));
    EXPECT_EQ(countOf(QStringLiteral("A1")) + countOf(QStringLiteral("A3")), 0);
    EXPECT_EQ(countOf(QStringLiteral("A2")), 1);
    EXPECT_EQ(position(a2) > 0, true);
    // position gives 0 for a row that is not listed, so the sum is 0 just when both have left the
    // grid.
    EXPECT_EQ(position(a1) + position(a3), 0);
    // Targets is the same selection that a further delete would work on, so the failed row could
    // be tried again without ticking it.
    EXPECT_EQ(DeleteWalk::Targets(l.cxGDBTV_M, QLatin1String(GetParam().key)).size(),
              1); // the one left stays selected
}

TEST_P(FixedLists, EditAndDeleteOnAnEmptyListDoNothing)
{
    execSql(QStringLiteral("delete from %1").arg(QLatin1String(GetParam().table)));
    // Runs for every kind, so that no staff row is left naming a department that was deleted.
    execSql(QStringLiteral("update aa_staff set departmentid=null"));
    FixedListWindow &l = openList();
    // Checked first, as the silence expected below would prove nothing if a row had been loaded.
    ASSERT_EQ(l.FDM_Master1.rowCount(), 0);
    l.SpBtEdit->click();
    l.SpBtDelete->click();
    settle();
    // Not even the question before a deletion is asked.
    EXPECT_TRUE(messages.texts().isEmpty());
    EXPECT_TRUE(sent(QStringLiteral("AA_Delete1")).isEmpty());
}

TEST_P(FixedLists, EachCommandAsksForItsRight)
{
    seedThree();
    // An operator without any right. It is set before the list opens, so the window is built under
    // it as well.
    actWithRights(QString());
    FixedListWindow &l = openList();
    l.SpBtAdd->click();
    l.SpBtEdit->click();
    l.SpBtDelete->click();
    // The fourth command is a menu action and stands for the export named last in operations.
    l.N8->trigger();
    const QStringList shown = messages.texts();
    ASSERT_EQ(shown.size(), 4);
    const QString module = QString::fromUtf8(GetParam().module);
    // In the order of the four triggers above, since the messages are matched with them by index.
    const char *operations[] = {"新增", "修改", "删除", "导出"};
    // The refusals differ in two places, the module and the operation; the rest of the text is the
    // same for each.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(shown[i],
                  QStringLiteral(
                      "操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在基础数据->员工资料->") +
                      module + QStringLiteral("中添加【") + QString::fromUtf8(operations[i]) +
                      QStringLiteral("】权限！"));
}

// The generator turns an entry into a readable case name, such as
// Kinds/FixedLists.EachCommandAsksForItsRight/Notes, in place of a bare index.
INSTANTIATE_TEST_SUITE_P(Kinds, FixedLists, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<RecordKind> &info) {
                             return std::string(info.param.name);
                         });

// --- What only some kinds do ---------------------------------------------------------------

class OfficeWindows : public StaffFixture
{
protected:
    void SetUp() override
    {
        StaffFixture::SetUp();
        // Set after the base SetUp and cleared before the base TearDown, as in FixedLists.
        Clock::setFixed(kNow);
    }
    void TearDown() override
    {
        Clock::clearFixed();
        StaffFixture::TearDown();
    }
};

TEST_F(OfficeWindows, TheLookupPanelsNameStandsOnceInANewDepartment)
{
    // An empty table and a grid stand in for the list that would normally open the form.
    MemTable host;
    DataGrid grid;
    grid.setTable(&host);
    // Created by name with its values in a map, the way a lookup panel opens it, so the handling
    // of InitialName is covered too.
    std::unique_ptr<QDialog> w(WindowFactoryRegistry::instance().create(
        QStringLiteral("TFrm_Clt_DepartmentEdit1"), nullptr,
        {{QStringLiteral("EditFlag"), 0},
         {QStringLiteral("HostView"), QVariant::fromValue(static_cast<QObject *>(&grid))},
         {QStringLiteral("InitialName"), QStringLiteral("研发部")}}));
    auto *e = static_cast<TFrm_Clt_DepartmentEdit1 *>(w.get());
    e->show();
    settle();
    EXPECT_EQ(e->Edit1->text(), QStringLiteral("研发部"));
    // Entering the code box is what fills it, so the focus is moved before the text is read.
    e->Edit5->setFocus();
    EXPECT_EQ(e->Edit5->text(), QStringLiteral("YFB")); // the name's code, since the box was empty
    e->Edit5->setText(QStringLiteral("MINE"));
    // Leaves the name box once more, to show that the code is not derived again over a typed one.
    e->Edit1->setFocus();
    e->Edit2->setFocus();
    EXPECT_EQ(e->Edit5->text(), QStringLiteral("MINE")); // a typed code stays
    e->BitBtn1->click();
    settle();
    EXPECT_EQ(
        count(QStringLiteral("select count(*) from aa_department where name='研发部' and namecode='MINE'")),
        1);
    EXPECT_EQ(e->Edit1->text(), QString()); // used once
    // Detaches the grid from host before the two locals are destroyed.
    grid.setTable(nullptr);
}

TEST_F(OfficeWindows, EnterInTheLastDepartmentBoxGoesToTheFirstButtonItMayPress)
{
    // Under this right the first save button is disabled, which the check below confirms, while
    // the second can still take the focus.
    actWithRights(QStringLiteral("0100204"));
    TFrm_Clt_DepartmentEdit1 e;
    e.show();
    settle();
    EXPECT_FALSE(e.BitBtn1->isEnabled());
    e.Edit1->setFocus();
    // The boxes in the order Enter visits them. BitBtn1 is skipped as disabled, so the chain ends
    // at BitBtn2.
    for (QWidget *next : QList<QWidget *>{e.Edit5, e.Edit2, e.Edit4, e.Edit3, e.BitBtn2}) {
        // The key goes to whatever has the focus now, so each step starts where the one before
        // ended.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), next) << next->objectName().toStdString();
    }
    e.reject();
}

TEST_F(OfficeWindows, ANoticeNeedsItsPeriodAndContentAndKeepsThePeriodForTheNext)
{
    MemTable host;
    DataGrid grid;
    grid.setTable(&host);
    TFrm_Clt_CallboardEdit1 e;
    e.HostView = &grid;
    e.show();
    settle();
    // With the title given, the boxes are then filled one at a time, so each save stops at the
    // next missing value: start, end, content. The order of the messages is therefore part of what
    // is tested.
    e.Edit1->setText(QStringLiteral("新公告"));
    e.BitBtn1->click();
    EXPECT_EQ(messages.last().text, QStringLiteral("起始时间不能为空，请重新输入！"));
    e.StartOrder->setText(QStringLiteral("2023-08-20 00:00:00"));
    e.BitBtn1->click();
    EXPECT_EQ(messages.last().text, QStringLiteral("截止时间不能为空，请重新输入！"));
    e.EndOrder->setText(QStringLiteral("2023-08-10 00:00:00")); // before the start: accepted
    e.BitBtn1->click();
    EXPECT_EQ(messages.last().text, QStringLiteral("内容不能为空，请重新输入！"));
    // The three refused saves must not have reached the server.
    EXPECT_TRUE(sent(QStringLiteral("AA_Insert1")).isEmpty());
    e.Memo1->setPlainText(QStringLiteral("一二三"));
    // Counts characters, not bytes: the three Chinese characters give 3, although they take nine
    // bytes in UTF-8.
    EXPECT_EQ(e.LB_CharCnt->text(), QStringLiteral("字符数：3"));
    e.BitBtn1->click();
    settle();
    // The complete value list. The fixed clock's time appears twice, around the period, and the
    // period is sent just as typed, with its end before its start.
    EXPECT_EQ(member(lastBody(QStringLiteral("AA_Insert1")), "fldcontent"),
              QStringLiteral(
                  "'新公告','一二三','2023-08-20 10:00:00',1,'2023-08-20 00:00:00','2023-08-10 00:00:00',"
                  "'2023-08-20 10:00:00',1"));
    // After the add, title and content are emptied but both ends of the period stay for the next
    // notice.
    EXPECT_EQ(e.Edit1->text(), QString());
    EXPECT_EQ(e.Memo1->toPlainText(), QString());
    EXPECT_EQ(e.StartOrder->text(), QStringLiteral("2023-08-20 00:00:00"));
    EXPECT_EQ(e.EndOrder->text(), QStringLiteral("2023-08-10 00:00:00"));
    e.reject();
    grid.setTable(nullptr);
}

TEST_F(OfficeWindows, AChangedNoticeGetsANewStampAndAnotherOperatorsOneCannotBeOpened)
{
    {
        std::unique_ptr<TFrm_Clt_CallboardList> l(new TFrm_Clt_CallboardList);
        l->show();
        settle();
        ASSERT_GT(l->FDM_Master1.rowCount(), 0);
        // The demo notice is the administrator's; the operator may not change it.
        actAs(DemoData::kOperatorId, server.settings().operatorName);
        l->cxGDBTV_M->setCurrentTableRow(0);
        l->SpBtEdit->click();
        EXPECT_EQ(messages.last().text, QStringLiteral("该公告信息不是由您所新增，不能修改！"));
        // The list shows the content of the focused notice.
        EXPECT_FALSE(l->cxRichEdit1->toPlainText().isEmpty());
        actAs(DemoData::kAdminId, server.settings().adminName);
        ModalDriver<TFrm_Clt_CallboardEdit1> edit([](TFrm_Clt_CallboardEdit1 *e) {
            // Appends to the content and leaves the rest, so the title should be missing from the
            // update.
            e->Memo1->setPlainText(e->Memo1->toPlainText() + QStringLiteral("补充"));
            e->BitBtn2->click();
        });
        l->SpBtEdit->click();
        settle();
        const QString set = member(lastBody(QStringLiteral("AA_Update1")), "fldcontent");
        // Starting with content shows that the unchanged title was not sent; the end shows the new
        // stamp and who made the change.
        EXPECT_TRUE(set.startsWith(u"content='")) << set.toStdString();
        EXPECT_TRUE(set.endsWith(u"updatetime='2023-08-20 10:00:00',updateopid=1")) << set.toStdString();
    }
}

// In the main window of a 1024×768 screen the lists open at their smallest size; their
// dates and times stand whole, the grid scrolling sideways where it must, and each draws at
// its size. With DELIVERY_SCREENSHOT_DIR set (under Xvfb) their pictures are kept there.
TEST_F(OfficeWindows, TheNoticeAndNoteListsShowTheirDatesWholeAt1024x768)
{
    // Set before the lists are made, as they take their size from the session's main window.
    session().MainClientWidth = 1020;
    session().MainClientHeight = 600;
    ScreenshotFolder shots = ScreenshotFolder::fromFolderVariable("DELIVERY_SCREENSHOT_DIR");
    // An ASSERT in this lambda leaves only the lambda, so a failure with the first list still lets
    // the second be checked.
    const auto check = [&](FixedListWindow &l, const char *shot) {
        l.show();
        settle();
        // With no rows there would be no text that could be cut, and the checks below would pass
        // without testing anything.
        ASSERT_GT(l.FDM_Master1.rowCount(), 0) << shot;
        EXPECT_LE(l.width(), 1020) << shot;
        // Both functions return the texts that do not fit, so an empty list means that all are
        // shown whole.
        EXPECT_EQ(CutGridTexts(*l.cxGDBTV_M), QStringList()) << shot;
        EXPECT_EQ(CutHeaderTexts(*l.cxGDBTV_M, *l.cxGDBTV_M->horizontalHeader()), QStringList()) << shot;
        shots.take(&l, QLatin1String(shot));
        l.reject();
    };
    TFrm_Clt_CallboardList notices;
    check(notices, "notice-list-1024");
    TFrm_Clt_NoteList notes;
    check(notes, "note-list-1024");
}

TEST_F(OfficeWindows, PrivateNotesAreListedForTheirWriterOnly)
{
    // Opens a new list on each call, so the titles are those the server gives to the operator of
    // that moment.
    const auto titles = [this] {
        TFrm_Clt_NoteList l;
        l.show();
        settle();
        QStringList out;
        const int c = l.FDM_Master1.fieldIndex(QStringLiteral("title"));
        for (int r = 0; r < l.FDM_Master1.rowCount(); ++r)
            out.append(l.FDM_Master1.value(r, c).toString());
        l.reject();
        return out;
    };
    // Read from the database before the operator changes, so the case does not depend on the
    // wording of the demo note.
    const QString privateTitle =
        scalar(QStringLiteral("select title from oa_note where flag=1 and opid=1")).toString();
    EXPECT_TRUE(titles().contains(privateTitle));
    actAs(DemoData::kOperatorId, server.settings().operatorName);
    EXPECT_FALSE(titles().contains(privateTitle));
    // Shared, it is listed for everyone.
    execSql(QStringLiteral("update oa_note set flag=0 where title=?"), {privateTitle});
    // The session is still the other operator's, so the change of flag alone makes the note
    // appear.
    EXPECT_TRUE(titles().contains(privateTitle));
}

TEST_F(OfficeWindows, ANewNoteIsPrivateAndChangingOnlyThatBoxSendsTheFlag)
{
    MemTable host;
    HttpClient c;
    // Asks for noteid=0 to get the view's columns without a row, so that host has its fields
    // before the form appends to it.
    SrvGetPackData(host, c, 0, QStringLiteral("v_oa_note"), QStringLiteral("*"), QStringLiteral("noteid asc"),
                   1, QStringLiteral("noteid=0"));
    DataGrid grid;
    grid.setTable(&host);
    {
        TFrm_Clt_NoteEdit1 e;
        e.HostView = &grid;
        e.show();
        settle();
        EXPECT_TRUE(e.CheckBox1->isChecked());
        e.Edit1->setText(QStringLiteral("私事"));
        e.Memo1->setPlainText(QStringLiteral("内容"));
        e.BitBtn1->click();
        settle();
        EXPECT_TRUE(
            member(lastBody(QStringLiteral("AA_Insert1")), "fldcontent").contains(u",1,1,'2023-08-20"));
        // The box is reset to checked rather than cleared like the text.
        EXPECT_TRUE(e.CheckBox1->isChecked()); // again for the next note
        e.reject();
    }
    // The add form reached host through HostView; the row it appended is what the second form
    // edits.
    ASSERT_EQ(host.rowCount(), 1);
    // An edit form takes its record from the grid's current row, so this comes before the form is
    // shown.
    grid.setCurrentTableRow(0);
    TFrm_Clt_NoteEdit1 e;
    e.EditFlag = 1;
    e.HostView = &grid;
    e.show();
    settle();
    e.CheckBox1->setChecked(false);
    e.BitBtn2->click();
    settle();
    // Title and content are absent because they were not touched; the stamp and operator go along
    // with any change.
    EXPECT_EQ(member(lastBody(QStringLiteral("AA_Update1")), "fldcontent"),
              QStringLiteral("flag=0,updatetime='2023-08-20 10:00:00',updateopid=1"));
    grid.setTable(nullptr);
}

TEST_F(OfficeWindows, TwoOpeningsOfANoticeRaiseItsViewCountByTwo)
{
    const qint64 id = scalar(QStringLiteral("select callboardid from oa_callboard limit 1")).toLongLong();
    // The count is compared with its earlier value, so the case does not rely on what the demo
    // data starts with: 5 before would have to be 7 after.
    const qint64 before =
        scalar(QStringLiteral("select viewcnt from oa_callboard where callboardid=?"), {id}).toLongLong();
    actAs(DemoData::kOperatorId, server.settings().operatorName);
    for (int i = 0; i < 2; ++i) {
        // A new window for each round, because showing it is what counts as an opening.
        std::unique_ptr<QDialog> w(
            WindowFactoryRegistry::instance().create(QStringLiteral("TFrm_Clt_CallboardQuery1"), nullptr,
                                                     {{QStringLiteral("CallboardID"), QString::number(id)}}));
        auto *v = static_cast<TFrm_Clt_CallboardQuery1 *>(w.get());
        v->show();
        settle();
        EXPECT_EQ(
            v->LB_Title->text(),
            scalar(QStringLiteral("select title from oa_callboard where callboardid=?"), {id}).toString());
        // The label is checked in two parts, leaving out the publisher's name and the count, which
        // changes between the rounds.
        EXPECT_TRUE(v->LB_Viewcnt->text().startsWith(u"发布人：")) << v->LB_Viewcnt->text().toStdString();
        EXPECT_TRUE(v->LB_Viewcnt->text().contains(u"发布时间：2023-08-01 08:30"))
            << v->LB_Viewcnt->text().toStdString();
        EXPECT_FALSE(v->cxRichEdit1->toPlainText().isEmpty());
        v->reject();
    }
    EXPECT_EQ(
        scalar(QStringLiteral("select viewcnt from oa_callboard where callboardid=?"), {id}).toLongLong(),
        before + 2);
}

TEST_F(OfficeWindows, TheOperationLogSeparatesNotesFromReceipts)
{
    const qint64 bill = 4242;
    // Three entries for one bill, two under flag 2 and one under flag 3, so a log that ignored the
    // flag would show three lines each time. The first element fixes the pair type for the other
    // two.
    for (const auto &[flag, text] : {std::pair{2, "审核送货单"}, {3, "审核收款单"}, {2, "打印送货单"}})
        execSql(QStringLiteral(
                    "insert into xt_log (billid, logflag, loginflag, opid, opdate, billcode, opcontent) "
                    "values (?, ?, 0, 1, '2023-08-20 09:00:00', 'X', ?)"),
                {bill, flag, QString::fromUtf8(text)});
    for (const int flag : {2, 3}) {
        QStringList events;
        // Reads the rows and closes the window from inside, since ShowOpLog does not return while
        // the log is open.
        ModalDriver<TFrm_Clt_OpLog> log([&events](TFrm_Clt_OpLog *w) {
            const int c = w->FDM_Master1.fieldIndex(QStringLiteral("opcontent"));
            for (int r = 0; r < w->FDM_Master1.rowCount(); ++r)
                events.append(w->FDM_Master1.value(r, c).toString());
            w->reject();
        });
        ShowOpLog(int(bill), flag);
        settle();
        // Flag 2 must give its two entries in the order they were inserted, flag 3 its single one.
        EXPECT_EQ(events, flag == 2 ? (QStringList{"审核送货单", "打印送货单"}) : QStringList{"审核收款单"});
        // The separation is made by the server's query, not by hiding rows in the window; for flag
        // 3 the condition reads billid=4242 and logflag=3.
        EXPECT_EQ(member(lastBody(QStringLiteral("AA_GetPackData")), "condition"),
                  QStringLiteral("billid=4242 and logflag=%1").arg(flag));
    }
}

} // namespace
