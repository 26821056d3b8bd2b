/*
 * Drives the style editor window the way an operator would and checks the database row, the
 * template file and the caller's table afterwards. A test prepares styles, calls reload() so that
 * the shared table shows them, and then save(), which builds a new editor on that table, lets a
 * filler type into it and presses the save button. What the editor showed before the typing stays
 * in shownHeading and shownKind, and its complaints are found in the fixture's messages. Rows
 * added straight to the database are not in the table until reload() has run.
 */
#include "printing/PrintStyleRows.h"
#include "printing/TFrm_PR_PrintCfgEdit1.h"
#include "tests/printing/StyleWindowsFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

// The style editor: new styles with their own copy of a template, changed names and
// headings, and the checks before a save.
namespace {

class PrintCfgEdit : public StyleWindowsFixture
{
protected:
    // The base class goes first, because reload() already reads styles through PrintCfgTable.
    // Loading here gives the table its columns even for a test that starts with no styles.
    void SetUp() override
    {
        StyleWindowsFixture::SetUp();
        reload(0);
    }
    // The list window's table of one kind, as it would show it.
    void reload(int kind)
    {
        SetupStyleTable(list);
        for (const PrintStyle &s : PrintCfgTable().styles(0, kind))
            AppendStyleRow(list, s);
        list.commitChanges();
        // Makes the first row the current one; an edit with flag 1 works on the current row, so a
        // test for another row moves there after reload().
        list.first();
    }
    // Opens the editor, lets the test fill it, presses save; true when it closed accepted.
    bool save(int editFlag, int kind, const std::function<void(TFrm_PR_PrintCfgEdit1 &)> &fill,
              const QString &importFile = {})
    {
        TFrm_PR_PrintCfgEdit1 editor;
        // Flag 0 makes a new style and 1 changes the current row. These values are set before
        // show(), as the heading and kind are read from the window right after it.
        editor.EditFlag = editFlag;
        editor.StyleKind = kind;
        editor.ImportFile = importFile;
        editor.DataSource1 = &list;
        editor.show();
        // Read before the filler runs, so these are the editor's own proposals and not what the
        // test typed.
        shownHeading = editor.Edit2->text();
        shownKind = editor.ComboBox1->currentText();
        fill(editor);
        editor.Btn_Save->click();
        // A dialog that was never closed has the result 0, which is Rejected, so a refused save
        // that leaves the window open returns false here.
        return editor.result() == QDialog::Accepted;
    }
    static std::function<void(TFrm_PR_PrintCfgEdit1 &)> named(const QString &name)
    {
        // The name is captured by value, because the filler runs after named() has returned.
        return [name](TFrm_PR_PrintCfgEdit1 &e) { e.Edit1->setText(name); };
    }

    // The editor gets a pointer to this table and writes saved rows into it, so it has to outlive
    // the editor that save() creates.
    MemTable list;
    QString shownHeading;
    QString shownKind;
};

TEST_F(PrintCfgEdit, FirstDeliveryNoteStyleCopiesTheSampleAsNumberOne)
{
    ASSERT_TRUE(save(0, 0, [](TFrm_PR_PrintCfgEdit1 &e) {
        e.Edit1->setText(QStringLiteral("标准送货单"));
        e.Edit4->setText(QStringLiteral("三联"));
        e.CheckBox1->setChecked(true);
    }));
    EXPECT_EQ(shownHeading, QStringLiteral("送货单"));
    EXPECT_EQ(shownKind, QStringLiteral("送货单"));

    const QList<PrintStyle> rows = PrintCfgTable().styles(0, 0);
    ASSERT_EQ(rows.size(), 1);
    const PrintStyle &s = rows[0];
    EXPECT_EQ(s.PrintFile, QStringLiteral("ss_sale1.fr3"));
    EXPECT_EQ(s.curno, 1);
    // The filler does not set a quantity; 2 is what a new style gets by itself.
    EXPECT_EQ(s.qty, 2);
    EXPECT_EQ(s.MydefineName, QStringLiteral("送货单"));
    EXPECT_EQ(s.DefaultName, QStringLiteral("送货单"));
    EXPECT_EQ(s.remark, QStringLiteral("三联"));
    EXPECT_TRUE(s.defaultstyle);
    // Time and operator belong to an upload, so a style that was just made has neither.
    EXPECT_FALSE(s.postdatetime.isValid());
    EXPECT_TRUE(s.postop.isEmpty());
    EXPECT_EQ(bytesOf(path("Print/ss_sale1.fr3")), bytesOf(path("Print_bak/Sample_Sale.fr3")));
    // The caller's table holds the new row with the id the database gave it.
    ASSERT_EQ(list.rowCount(), 1);
    EXPECT_EQ(StyleFromRow(list, 0).RecID, s.RecID);
    EXPECT_EQ(StyleFromRow(list, 0).PrintFile, s.PrintFile);
}

TEST_F(PrintCfgEdit, EachKindNamesItsFileAndNumbersAfterItsLargest)
{
    struct Case
    {
        int kind;
        QList<int> existing;
        QString file;
        int curno;
    };
    // The new number is the largest one of the kind plus one, and gaps stay open: with 1 and 4
    // present the next is 5, not 2. A kind without styles starts at 1.
    const QList<Case> cases = {
        {0, {1, 4}, QStringLiteral("ss_sale5.fr3"), 5},
        {1, {}, QStringLiteral("ss_account1.fr3"), 1},
        {2, {2}, QStringLiteral("ss_barcode3.fr3"), 3},
        {3, {7}, QStringLiteral("ss_receipt8.fr3"), 8},
    };
    for (const Case &c : cases) {
        for (int n : c.existing)
            addNumbered(c.kind, n, QStringLiteral("旧样式%1").arg(n));
        reload(c.kind);
        ASSERT_TRUE(save(0, c.kind, named(QStringLiteral("新样式"))));
        EXPECT_EQ(shownHeading, PrintCfgTable::kindName(c.kind));
        const std::optional<PrintStyle> s = PrintCfgTable().styleByFile(c.file);
        ASSERT_TRUE(s) << c.file.toStdString();
        EXPECT_EQ(s->curno, c.curno);
        EXPECT_EQ(s->flag2, c.kind);
        EXPECT_EQ(bytesOf(PrintCfgTable::templatePath(c.file)), bytesOf(PrintCfgTable::samplePath(c.kind)));
    }
}

TEST_F(PrintCfgEdit, NamesAreUniqueWithinOneKindOnly)
{
    addNumbered(0, 1, QStringLiteral("甲"));
    addNumbered(0, 2, QStringLiteral("乙"));
    addNumbered(3, 1, QStringLiteral("丙"));
    struct Case
    {
        int editFlag;
        int row; // the row edited
        QString name;
        bool saved;
    };
    // The cases build on each other. The second one adds a third style to kind 0, while the third
    // one saves an existing row under its own name and adds nothing, hence 2 + 1 = 3 rows at the
    // end.
    const QList<Case> cases = {
        {0, 0, QStringLiteral("甲"), false}, // a new style with a taken name
        {0, 0, QStringLiteral("丙"), true},  // the name of a receipt style
        {1, 0, QStringLiteral("甲"), true},  // its own name
        {1, 1, QStringLiteral("甲"), false}, // another style's name
    };
    for (const Case &c : cases) {
        reload(0);
        // Record numbers count from one, rows in the cases from zero.
        list.setRecNo(c.row + 1);
        messages.clear();
        EXPECT_EQ(save(c.editFlag, 0, named(c.name)), c.saved) << c.name.toStdString();
        EXPECT_EQ(messages.texts(), c.saved ? QStringList() : QStringList{QStringLiteral("样式名称重复！")});
    }
    EXPECT_EQ(PrintCfgTable().styles(0, 0).size(), 3);
}

TEST_F(PrintCfgEdit, NameWithAQuoteIsStoredAndFoundAgain)
{
    // A quote would end the string if the name were pasted into an SQL statement. The second save
    // shows that the search for duplicates copes with it as well.
    const QString name = QStringLiteral("O'Neil's");
    ASSERT_TRUE(save(0, 0, named(name)));
    EXPECT_EQ(PrintCfgTable().styles(0, 0).value(0).stylename, name);
    reload(0);
    EXPECT_FALSE(save(0, 0, named(name)));
    EXPECT_EQ(messages.last().text, QStringLiteral("样式名称重复！"));
}

TEST_F(PrintCfgEdit, EditingChangesTheTextsButNeverTheTemplate)
{
    const int id = addNumbered(0, 3, QStringLiteral("甲"));
    // Marked before reload(), so that the edited row carries the upload data and the check on
    // postop below can show that an edit keeps it.
    PrintCfgTable().markUploaded(id, QStringLiteral("张三"), QDateTime(QDate(2024, 5, 1), QTime(8, 0)));
    reload(0);
    const QByteArray before = bytesOf(path("Print/ss_sale3.fr3"));
    ASSERT_TRUE(save(1, 0, [](TFrm_PR_PrintCfgEdit1 &e) {
        EXPECT_EQ(e.Edit3->text(), QStringLiteral("ss_sale3.fr3"));
        e.Edit1->setText(QStringLiteral("乙"));
        e.Edit2->setText(QStringLiteral("出库单"));
        e.CheckBox1->setChecked(true);
    }));
    const PrintStyle s = *PrintCfgTable().style(id);
    EXPECT_EQ(s.stylename, QStringLiteral("乙"));
    EXPECT_EQ(s.MydefineName, QStringLiteral("出库单"));
    EXPECT_TRUE(s.defaultstyle);
    EXPECT_EQ(s.PrintFile, QStringLiteral("ss_sale3.fr3"));
    EXPECT_EQ(s.curno, 3);
    EXPECT_EQ(s.postop, QStringLiteral("张三"));
    EXPECT_EQ(bytesOf(path("Print/ss_sale3.fr3")), before);
    EXPECT_EQ(StyleFromRow(list, 0).MydefineName, QStringLiteral("出库单"));
}

TEST_F(PrintCfgEdit, ImportCopiesTheChosenFileAndLeavesItAlone)
{
    const QString chosen = path("发货单.fr3");
    const QByteArray original = bytesOf(path("Print_bak/Sample_Receipt.fr3"));
    writeFile(chosen, original);
    ASSERT_TRUE(save(0, 0, named(QStringLiteral("发货单")), chosen));
    EXPECT_EQ(bytesOf(path("Print/ss_sale1.fr3")), original);
    EXPECT_EQ(bytesOf(chosen), original);

    // The chosen file may be the very file the new style gets: it stays whole.
    const QString next = path("Print/ss_sale2.fr3");
    // The next number is 2, so source and target are the same file here. A copy that emptied or
    // removed its target first would destroy the template.
    writeFile(next, "<Report name=\"own\"/>");
    reload(0);
    ASSERT_TRUE(save(0, 0, named(QStringLiteral("自带")), next));
    EXPECT_EQ(bytesOf(next), QByteArray("<Report name=\"own\"/>"));
}

TEST_F(PrintCfgEdit, ANumberWhoseFileAnotherStyleUsesIsPassedOver)
{
    // A style taken over from the server keeps its file name whatever its number.
    PrintStyle other;
    other.stylename = QStringLiteral("服务器样式");
    other.PrintFile = QStringLiteral("ss_sale2.fr3");
    // The largest number is 1, which makes 2 the next candidate, but ss_sale2.fr3 belongs to this
    // style. The new one must go on to ss_sale3.fr3 and leave the other's template as it is.
    other.curno = 1;
    PrintCfgTable().append(other);
    writeFile(path("Print/ss_sale2.fr3"), "<Report name=\"server\"/>");
    ASSERT_TRUE(save(0, 0, named(QStringLiteral("新"))));
    EXPECT_EQ(bytesOf(path("Print/ss_sale2.fr3")), QByteArray("<Report name=\"server\"/>"));
    EXPECT_TRUE(PrintCfgTable().styleByFile(QStringLiteral("ss_sale3.fr3")));
}

TEST_F(PrintCfgEdit, RefusalsLeaveTheWindowOpenAndNothingSaved)
{
    EXPECT_FALSE(save(0, 0, named(QString())));
    EXPECT_EQ(messages.last().text, QStringLiteral("样式名称不能为空！"));
    EXPECT_EQ(messages.last().title, QStringLiteral("提示"));

    EXPECT_FALSE(save(0, 0, named(QStringLiteral("甲")), path("nowhere.fr3")));
    EXPECT_EQ(messages.last().text, QStringLiteral("模板报表文件不存在或丢失！"));

    // Without an import file the sample is the source, so a missing sample must be refused with
    // the same message as a missing import file.
    QFile::remove(path("Print_bak/Sample_Sale.fr3"));
    EXPECT_FALSE(save(0, 0, named(QStringLiteral("甲"))));
    EXPECT_EQ(messages.last().text, QStringLiteral("模板报表文件不存在或丢失！"));
    EXPECT_TRUE(PrintCfgTable().styles(0, 0).isEmpty());
    EXPECT_EQ(list.rowCount(), 0);
}

} // namespace
