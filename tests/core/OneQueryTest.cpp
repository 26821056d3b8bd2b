/*
 * Drives the panel by keys and clicks and checks both what it asks the server and what it writes
 * into its host. In box mode, opening the popup sets the panel up, each edit of the search field
 * sends a condition, and a pick sets the box's text and puts the id in its tag. In grid mode the
 * test calls the set-up itself, and a pick goes into a row of the host table. The fixture holds
 * one host at a time, and tests that compare conditions clear the server journal first.
 */
#include "core/lookup/TFrm_AA_OneQuery.h"
#include "core/runtime/WindowFactoryRegistry.h"
#include "platform/grid/DataGrid.h"
#include "tests/core/LookupHost.h"
#include "tests/core/LookupTestSupport.h"

#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

// The one-level lookup panel in a host window against the reference server: the request
// of each keystroke, the keys, picks into a box and into a grid row, the department limit
// and "新增".
namespace {

using lookuptest::member;

MemColumn col(const char *name, FieldDataType type)
{
    return MemColumn::make(QLatin1String(name), type, type == FieldDataType::WideString ? 50 : 0);
}

class OneQuery : public lookuptest::ClientFixture
{
protected:
    void TearDown() override
    {
        // The registry is one shared instance. A factory left in it would enable the add button in
        // later tests, and the one that captures a test's local variable would keep a dangling
        // reference.
        for (const char *name : {"TFrm_AA_BaseEdit1", "TFrm_Clt_DepartmentEdit1"})
            WindowFactoryRegistry::instance().remove(QLatin1String(name));
        // The window goes first, while the base fixture is still up.
        host.reset();
        ClientFixture::TearDown();
    }
    // The host sets the frame up from the box's init signal, as the windows do.
    void hostBox(const QString &table, const QString &key)
    {
        host = std::make_unique<LookupHost<TFrm_AA_OneQuery>>();
        // The set-up runs when the popup opens, after hostBox has returned, so table and key are
        // captured by value. Reopening the popup runs it again.
        QObject::connect(host->box, &PopupEdit::initPopup, [this, table, key] {
            SetupOneQuery(host->frame, 0, nullptr, nullptr, nullptr, QString(), host->panel, host->box, table,
                          key, u"*"_qs, key, QString());
        });
    }
    // Settling after each character gives every keystroke its own search instead of one for the
    // whole text. A host must exist before this is called.
    void type(const QString &text)
    {
        for (const QChar ch : text) {
            QTest::keyClicks(host->frame->Edit1, QString(ch));
            settle();
        }
    }
    QStringList names(const QString &sql) { return rows(sql); }

    std::unique_ptr<LookupHost<TFrm_AA_OneQuery>> host;
};

TEST_F(OneQuery, EveryKeystrokeSearchesPageOneWithItsOwnCondition)
{
    hostBox(u"aa_carea"_qs, u"careaid"_qs);
    // Gives the set-up a text to empty. The journal is cleared afterwards, so that only requests
    // caused by opening the popup are counted.
    host->frame->Edit1->setText(u"left over"_qs);
    settle();
    server.journal().clear();
    QTest::keyClick(host->box->lineEdit(), Qt::Key_Down);
    settle();
    ASSERT_TRUE(host->box->isPopupOpen());
    // Emptying the field during the set-up searches nothing of its own.
    ASSERT_EQ(conditions(), QStringList{u" 1=1 and a.useflag=0"_qs});
    // Only the fourth to eighth members of the request body are compared; the first three are left
    // out.
    const QByteArray first = sent(u"AA_GetPackData"_qs).first().body;
    EXPECT_EQ(lookuptest::members(first).mid(3, 5),
              (QStringList{u"flag=1"_qs, u"tablename=aa_carea a"_qs, u"fldname=*"_qs, u"sort=careaid asc"_qs,
                           u"curpage=1"_qs}));

    server.journal().clear();
    // Four keystrokes, a backspace and a clear make six searches. A quote is doubled inside the
    // SQL text while % and _ go out as typed, so the third condition holds a''%. The backspace
    // removes the _ and brings that condition back; the empty field brings back the one without a
    // name filter.
    type(u"a'%_"_qs);
    QTest::keyClick(host->frame->Edit1, Qt::Key_Backspace);
    settle();
    host->frame->Edit1->clear();
    settle();
    const auto like = [](const char *t) {
        return u" (a.name like '%"_qs + QLatin1String(t) + u"%' or a.namecode like '%"_qs + QLatin1String(t) +
               u"%') and a.useflag=0"_qs;
    };
    EXPECT_EQ(conditions(), (QStringList{like("a"), like("a''"), like("a''%"), like("a''%_"), like("a''%"),
                                         u" 1=1 and a.useflag=0"_qs}));
}

TEST_F(OneQuery, AnEmptySearchListsTheEntriesInUseByIdAndTheDropDownIs400Wide)
{
    hostBox(u"aa_carea"_qs, u"careaid"_qs);
    host->box->showPopup();
    settle();
    EXPECT_EQ(host->panel->width(), 400);
    // The same filter and order, asked of the database directly, so the test does not depend on
    // particular entries.
    const QStringList expected = rows(u"select name from aa_carea where useflag = 0 order by careaid"_qs);
    QStringList shown;
    for (int r = 0; r < host->frame->FDM_Pop.rowCount(); ++r)
        shown.append(host->frame->FDM_Pop.value(r, host->frame->FDM_Pop.fieldIndex(u"name"_qs)).toString());
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(host->frame->cxGrid1->recordCount(), expected.size());
}

TEST_F(OneQuery, DownUpAndEnterTakeARowIntoTheBoxWithTheKeyboard)
{
    hostBox(u"aa_carea"_qs, u"careaid"_qs);
    const QStringList expected =
        rows(u"select name, careaid from aa_carea where useflag = 0 order by careaid"_qs);
    // The keys go from the first row to the third and back to the second, so fewer rows would not
    // show that Up moves.
    ASSERT_GE(expected.size(), 3);
    QTest::keyClick(host->box->lineEdit(), Qt::Key_Down);
    settle();
    QLineEdit *search = host->frame->Edit1;
    QTest::keyClick(search, Qt::Key_Down);
    QTest::keyClick(search, Qt::Key_Down);
    QTest::keyClick(search, Qt::Key_Up);
    EXPECT_EQ(search->text(), QString()); // the keys stayed in the field and typed nothing
    QTest::keyClick(search, Qt::Key_Return);
    // Each row text joins its columns with a bar, here name|careaid: part 0 is the expected text
    // and part 1 the expected tag.
    const QStringList second = expected[1].split(u'|');
    EXPECT_EQ(host->box->text(), second[0]);
    EXPECT_EQ(host->box->tag(), second[1].toLongLong());
    EXPECT_FALSE(host->box->isPopupOpen());
}

TEST_F(OneQuery, EnterOnAnEmptyListClearsTheBoxOrKeepsTheTypedText)
{
    // With autosave off, Enter on an empty list empties the box; with it on, the typed text stays.
    // The tag becomes 0 either way, so the id of the earlier pick does not stay beside a text it
    // does not belong to.
    struct Case
    {
        bool autosave;
        QString text;
    } cases[] = {{false, QString()}, {true, u"zzq"_qs}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.autosave);
        hostBox(u"aa_carea"_qs, u"careaid"_qs);
        accountSettings().autosave_billboxdata = c.autosave;
        // An earlier pick, so that both its text and its id have to be replaced.
        host->box->setText(u"朝阳区"_qs);
        host->box->setTag(3);
        host->box->showPopup();
        settle();
        type(u"zzq"_qs);
        // Enter would pick an entry if one matched the typed text.
        ASSERT_EQ(host->frame->FDM_Pop.rowCount(), 0);
        QTest::keyClick(host->frame->Edit1, Qt::Key_Enter);
        EXPECT_EQ(host->box->text(), c.text);
        EXPECT_EQ(host->box->tag(), 0);
        EXPECT_EQ(host->frame->PickedID, 0);
        // Without this, the next hostBox call would build the new window before the old one is
        // destroyed.
        host.reset();
    }
}

TEST_F(OneQuery, GridModeAppendsToAnEmptyTableOrChangesTheCurrentRowAndMovesTheEditorOn)
{
    host = std::make_unique<LookupHost<TFrm_AA_OneQuery>>();
    // The key column is in the table but has no grid column. The remark column follows the name in
    // the grid, which is where the editor should move after a pick.
    host->makeLines(
        {col("careaid", FieldDataType::Int32), col("carea_name", FieldDataType::WideString),
         col("remark", FieldDataType::WideString)},
        {GridColumn::make(u"carea_name"_qs, u"区域"_qs), GridColumn::make(u"remark"_qs, u"备注"_qs)});
    const QStringList areas = rows(u"select name from aa_carea where useflag = 0 order by careaid"_qs);
    int posted = 0;
    QObject::connect(host->frame, &LookupPanelBase::hostRowPosted, [&] { ++posted; });
    // Passing 1 and the host table selects grid mode; hostBox passes 0 and null pointers. No popup
    // signal is connected here, so each pick needs this call first.
    auto setup = [this] {
        SetupOneQuery(host->frame, 1, &host->lines, host->grid, host->grid, u"carea_name"_qs, host->panel,
                      nullptr, u"aa_carea"_qs, u"careaid"_qs, u"*"_qs, u"careaid"_qs, QString());
        settle();
    };
    setup();
    // Without a Down key the first row is current, so Enter takes the first area. The host table
    // is empty and gets a new row.
    QTest::keyClick(host->frame->Edit1, Qt::Key_Return);
    ASSERT_EQ(host->lines.rowCount(), 1);
    EXPECT_EQ(host->lines.value(0, 1).toString(), areas[0]);
    EXPECT_TRUE(host->lines.value(0, 0).isNull()); // the id is not written in grid mode
    EXPECT_EQ(posted, 1);
    EXPECT_EQ(host->grid->currentIndex().column(), host->grid->columnIndex(u"remark"_qs));

    setup();
    QTest::keyClick(host->frame->Edit1, Qt::Key_Down);
    QTest::keyClick(host->frame->Edit1, Qt::Key_Return);
    // Still one row: the second pick overwrote the current row instead of appending.
    ASSERT_EQ(host->lines.rowCount(), 1);
    EXPECT_EQ(host->lines.value(0, 1).toString(), areas[1]);

    // Clear: the name empty, the key column 0 because the table has one; the frame posts
    // nothing (the host does, with its other edits).
    setup();
    // The picks above have already raised the counter, so only the difference matters.
    const int before = posted;
    host->frame->SpBtClear->click();
    EXPECT_EQ(posted, before);
    EXPECT_EQ(host->lines.fieldValue(u"carea_name"_qs).toString(), QString());
    EXPECT_EQ(host->lines.fieldValue(u"careaid"_qs).toInt(), 0);
}

// Clear on a host table without rows: as a pick, it puts the table into edit mode with a
// row of its own, whose field and key stand cleared, and leaves the posting to the host.
TEST_F(OneQuery, ClearOnAnEmptyHostTableEditsANewRowWithTheFieldCleared)
{
    host = std::make_unique<LookupHost<TFrm_AA_OneQuery>>();
    host->makeLines(
        {col("careaid", FieldDataType::Int32), col("carea_name", FieldDataType::WideString),
         col("remark", FieldDataType::WideString)},
        {GridColumn::make(u"carea_name"_qs, u"区域"_qs), GridColumn::make(u"remark"_qs, u"备注"_qs)});
    ASSERT_TRUE(host->lines.isEmpty());
    int posted = 0;
    QObject::connect(host->frame, &LookupPanelBase::hostRowPosted, [&] { ++posted; });
    SetupOneQuery(host->frame, 1, &host->lines, host->grid, host->grid, u"carea_name"_qs, host->panel,
                  nullptr, u"aa_carea"_qs, u"careaid"_qs, u"*"_qs, u"careaid"_qs, QString());
    settle();
    host->frame->SpBtClear->click();
    // The new row is still being edited; the test posts it below in place of the host.
    EXPECT_EQ(host->lines.state(), MemTable::EditState::Insert);
    EXPECT_EQ(host->lines.fieldValue(u"carea_name"_qs).toString(), QString());
    EXPECT_EQ(host->lines.fieldValue(u"careaid"_qs).toInt(), 0);
    EXPECT_EQ(posted, 0);
    host->lines.post();
    EXPECT_EQ(host->lines.rowCount(), 1);
}

TEST_F(OneQuery, TheDepartmentListKeepsAnOperatorToHisDepartment)
{
    // The suffix is the part of the condition that limits the list. With department 2 in the
    // session, the department table gets it and the area table does not.
    struct Case
    {
        const char *table;
        const char *key;
        QString suffix;
    } cases[] = {{"aa_department", "departmentid", u" and departmentid=2"_qs},
                 {"aa_carea", "careaid", QString()}};
    session().RightName = u"操作员权限"_qs;
    session().RightDetail = u"zqvsoft"_qs;
    session().DeptID = 2;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.table);
        // Drops the requests of the previous case, so that one condition is left to compare.
        server.journal().clear();
        hostBox(QLatin1String(c.table), QLatin1String(c.key));
        host->box->showPopup();
        settle();
        EXPECT_EQ(conditions(), QStringList{u" 1=1 and a.useflag=0"_qs + c.suffix});
        host.reset();
    }
}

TEST_F(OneQuery, AddOpensTheRegisteredEditorWhoseRowCanThenBePicked)
{
    hostBox(u"aa_carea"_qs, u"careaid"_qs);
    host->box->showPopup();
    settle();
    EXPECT_FALSE(host->frame->SpBtAdd->isEnabled()); // no editor registered yet

    // The factory writes here by reference; the values are checked after the click.
    QVariantMap seen;
    WindowFactoryRegistry::instance().add(u"TFrm_AA_BaseEdit1"_qs, [&](QWidget *owner, const QVariantMap &m) {
        seen = m;
        auto *editor = new QDialog(owner);
        // The editor's save appends the new entry to the result table of its host view.
        auto *view = qobject_cast<DataGrid *>(m.value(u"HostView"_qs).value<QObject *>());
        MemTable *t = view ? view->table() : nullptr;
        if (t) {
            t->append();
            t->setFieldValue(u"careaid"_qs, 99);
            t->setFieldValue(u"name"_qs, m.value(u"InitialName"_qs));
            t->post();
        }
        // Runs from the event loop, after the factory has handed the dialog back, since nobody is
        // there to close it. With the editor as context, the call is dropped if the dialog is
        // destroyed first.
        QTimer::singleShot(0, editor, &QDialog::accept);
        return editor;
    });
    // The panel was set up before the editor was registered. Opening the popup again repeats the
    // set-up, and the button becomes enabled.
    host->box->closePopup();
    host->box->showPopup();
    settle();
    ASSERT_TRUE(host->frame->SpBtAdd->isEnabled());
    type(u"zz"_qs);
    host->frame->SpBtAdd->click();
    EXPECT_EQ(seen.value(u"DictTable"_qs).toString(), u"aa_carea"_qs);
    EXPECT_EQ(seen.value(u"DictKeyField"_qs).toString(), u"careaid"_qs);
    EXPECT_EQ(seen.value(u"DictFieldCaption"_qs).toString(), u"区域"_qs);
    EXPECT_EQ(seen.value(u"DictKindCaption"_qs).toString(), u"客户区域"_qs);
    EXPECT_EQ(seen.value(u"DictNameField"_qs).toString(), u"name"_qs);
    EXPECT_EQ(seen.value(u"EditFlag"_qs).toInt(), 0);
    EXPECT_EQ(seen.value(u"InitialName"_qs).toString(), u"zz"_qs);
    // The search for zz left no rows, so the one record is the entry the editor appended. Enter
    // then takes it, with its id 99.
    EXPECT_EQ(host->frame->cxGrid1->recordCount(), 1);
    QTest::keyClick(host->frame->Edit1, Qt::Key_Return);
    EXPECT_EQ(host->box->text(), u"zz"_qs);
    EXPECT_EQ(host->box->tag(), 99);
}

TEST_F(OneQuery, AddWithoutTheRightShowsTheRefusalAndTheWarehousesHaveNoEditor)
{
    // Both editors are registered so that the add button can be clicked and the refusal comes from
    // the missing right, not from a missing editor.
    WindowFactoryRegistry::instance().add(
        u"TFrm_AA_BaseEdit1"_qs, [](QWidget *owner, const QVariantMap &) { return new QDialog(owner); });
    WindowFactoryRegistry::instance().add(
        u"TFrm_Clt_DepartmentEdit1"_qs,
        [](QWidget *owner, const QVariantMap &) { return new QDialog(owner); });
    session().RightName = u"操作员权限"_qs;
    struct Case
    {
        const char *table;
        const char *key;
        // The message names the place where the right is granted, which differs between the two
        // tables.
        QString refusal;
    } cases[] = {
        {"aa_carea", "careaid",
         u"操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在基础数据->员工资料->系统字典中添加【新增】权限！"_qs},
        {"aa_department", "departmentid",
         u"操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在基础数据->员工资料->部门目录中添加【新增】权限！"_qs},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.table);
        messages.clear();
        hostBox(QLatin1String(c.table), QLatin1String(c.key));
        host->box->showPopup();
        settle();
        host->frame->SpBtAdd->click();
        EXPECT_EQ(messages.texts(), QStringList{c.refusal});
        host.reset();
    }
    // The button stays disabled here although both editors are still registered.
    hostBox(u"aa_house"_qs, u"houseid"_qs);
    host->box->showPopup();
    settle();
    EXPECT_FALSE(host->frame->SpBtAdd->isEnabled());
}

} // namespace
