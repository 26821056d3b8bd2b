/*
 * Runs the print-style list window with its real buttons against the fixture's database, template
 * folder and test server. Questions and messages go to the fixture's sink, where an answer is
 * queued before the click that asks for it. The editor and the file dialogs are replaced through
 * static hooks on the window class, so no test waits for an operator. Loading and uploading run in
 * workers, which is why the window, the database and the server's records are looked at after
 * waitWorkers().
 */
#include "core/runtime/WindowFactoryRegistry.h"
#include "platform/grid/DataGrid.h"
#include "platform/net/Base64.h"
#include "printing/PrintStyleRows.h"
#include "printing/TFrm_PR_PrintCfgEdit1.h"
#include "printing/TFrm_PR_PrintCfgList.h"
#include "tests/printing/StyleWindowsFixture.h"
#include "tests/support/GridTextCheck.h"
#include "tests/support/ScreenshotFolder.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTest>
#include <QTreeWidget>

// The print-style list: the styles of a kind, the buttons with their rights, the upload.
namespace {

class PrintCfgList : public StyleWindowsFixture
{
protected:
    void SetUp() override
    {
        StyleWindowsFixture::SetUp();
        // Registered under its class name, so that open() gets the window from the factory by name
        // as a caller without its header would.
        WindowFactoryRegistry::instance().add(
            QStringLiteral("TFrm_PR_PrintCfgList"),
            [](QWidget *owner, const QVariantMap &) { return new TFrm_PR_PrintCfgList(owner); });
        // Takes the place of running the editor modally: it shows the editor, notes what it was
        // given, lets the test fill it, presses save and hands back the result. It captures this,
        // so it must not stay set after the test.
        TFrm_PR_PrintCfgList::setEditorRunner([this](TFrm_PR_PrintCfgEdit1 &e) {
            e.show();
            // Noted before fillEditor runs, so a test sees the name the list window proposed.
            editorName = e.Edit1->text();
            editorImport = e.ImportFile;
            editorFlag = e.EditFlag;
            // With no filler the editor is saved just as it opened.
            if (fillEditor)
                fillEditor(e);
            e.Btn_Save->click();
            return e.result();
        });
    }
    void TearDown() override
    {
        // The window goes first, while the hooks and the factory entry are still there. The hooks
        // are static and would otherwise reach into the next test.
        window.reset();
        TFrm_PR_PrintCfgList::setEditorRunner({});
        TFrm_PR_PrintCfgList::setFileChoosers({}, {});
        WindowFactoryRegistry::instance().remove(QStringLiteral("TFrm_PR_PrintCfgList"));
        StyleWindowsFixture::TearDown();
    }
    TFrm_PR_PrintCfgList &open()
    {
        QDialog *w =
            WindowFactoryRegistry::instance().create(QStringLiteral("TFrm_PR_PrintCfgList"), nullptr);
        // Created without an owner, so the unique_ptr is what deletes the window. A second open()
        // in one test would replace the first window.
        window.reset(qobject_cast<TFrm_PR_PrintCfgList *>(w));
        EXPECT_TRUE(window);
        window->show();
        // The rows are loaded by a worker; without the wait a test would see an empty list.
        waitWorkers();
        return *window;
    }
    QStringList shownNames() const
    {
        // Reads the window's own table in its row order, so it checks what is on display and not
        // what the database holds.
        QStringList out;
        for (int r = 0; r < window->Query_Print.rowCount(); ++r)
            out << StyleFromRow(window->Query_Print, r).stylename;
        return out;
    }
    void pickKind(int kind)
    {
        // The kind number is also the position of its entry at the top level of the tree: 0
        // delivery notes, 3 receipts. The click starts a new load, so it waits again.
        window->TreeView1Click(window->TreeView1->topLevelItem(kind));
        waitWorkers();
    }
    void pickRow(int row) { window->cxGDBTV_M->setCurrentTableRow(row); }
    QPushButton *button(const char *name) const
    {
        // Finds the button by its object name and gives null for a name that does not exist.
        return window->findChild<QPushButton *>(QLatin1String(name));
    }

    std::unique_ptr<TFrm_PR_PrintCfgList> window;
    std::function<void(TFrm_PR_PrintCfgEdit1 &)> fillEditor;
    QString editorName;
    QString editorImport;
    // Stays -1 until an editor has run, so it cannot be taken for the flags 0 (new) and 1
    // (change).
    int editorFlag = -1;
};

TEST_F(PrintCfgList, OpensOnDeliveryNotesDefaultsFirstAndFollowsTheTree)
{
    // Added out of order on purpose: 2, 1 and then the default 3 must be shown as 3, 1, 2, that is
    // the default first and the rest by number.
    addNumbered(0, 2, QStringLiteral("二号"));
    addNumbered(0, 1, QStringLiteral("一号"));
    addNumbered(0, 3, QStringLiteral("默认三号"), true);
    addNumbered(3, 1, QStringLiteral("收款一号"));
    TFrm_PR_PrintCfgList &w = open();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("打印配置"));
    ASSERT_EQ(w.TreeView1->topLevelItemCount(), 4);
    EXPECT_EQ(w.TreeView1->currentItem()->text(0), QStringLiteral("送货单"));
    EXPECT_EQ(shownNames(),
              (QStringList{QStringLiteral("默认三号"), QStringLiteral("一号"), QStringLiteral("二号")}));
    EXPECT_EQ(w.ListCondition, QStringLiteral(" 1=1 and flag1=0 and flag2=0"));
    EXPECT_EQ(w.cxGDBTV_M->currentTableRow(), 0);

    pickKind(3);
    EXPECT_EQ(shownNames(), QStringList{QStringLiteral("收款一号")});
    pickKind(1);
    EXPECT_TRUE(shownNames().isEmpty());
    // An empty kind must not leave the window locked after its load.
    EXPECT_TRUE(w.isEnabled());
}

TEST_F(PrintCfgList, UploadSendsTheStyleWithItsWrappedTemplateAndTakesTheServersTime)
{
    const int id = addNumbered(0, 1, QStringLiteral("默认"), true);
    open();
    // Queued before the click, because the button asks its question while the click is still being
    // handled.
    messages.answerNext(MessageSink::Answer::Yes);
    button("SpBtUpload")->click();
    waitWorkers();
    EXPECT_EQ(messages.texts(),
              (QStringList{QStringLiteral("是否确定上传样式？"), QStringLiteral("上传成功！")}));

    const QList<RequestJournal::Entry> sent = server.journal().forEndpoint(QStringLiteral("PR_File"));
    ASSERT_EQ(sent.size(), 1);
    const std::optional<JsonValue> body = JsonReader::parseUtf8(sent[0].body);
    ASSERT_TRUE(body);
    // Gives "<missing>" both for an absent key and for a value that is not a string. The
    // comparisons below therefore also fix that numbers and flags are sent as text, with true as
    // "-1".
    const auto text = [&](const char *key) {
        const JsonValue *v = body->find(QLatin1String(key));
        return v && v->isString() ? v->text() : QStringLiteral("<missing>");
    };
    EXPECT_EQ(text("defaultstyle"), QStringLiteral("-1"));
    EXPECT_EQ(text("printfile"), QStringLiteral("ss_sale1.fr3"));
    EXPECT_EQ(text("stylename"), QStringLiteral("默认"));
    EXPECT_EQ(text("defaultname"), QStringLiteral("送货单"));
    EXPECT_EQ(text("flag2"), QStringLiteral("0"));
    EXPECT_EQ(text("qty"), QStringLiteral("2"));
    EXPECT_EQ(text("curno"), QStringLiteral("1"));
    EXPECT_EQ(text("postop"), session().OpName);
    const QString data = text("filedata");
    const QStringList lines = data.split(QStringLiteral("\r\n"));
    // Makes sure the template is long enough to be wrapped at all; otherwise the loop would have
    // next to nothing to check.
    ASSERT_GT(lines.size(), 2);
    // Each line but the last must have exactly 76 characters; the last may be shorter.
    for (int i = 0; i + 1 < lines.size(); ++i)
        EXPECT_EQ(lines[i].size(), 76) << i;
    EXPECT_LE(lines.last().size(), 76);
    // Looks for a line feed with something other than a carriage return before it. Splitting at
    // "\r\n" alone would not single out such a break.
    EXPECT_FALSE(data.contains(QRegularExpression(QStringLiteral("[^\r]\n"))));
    EXPECT_EQ(Base64::decode(QStringView(data)), bytesOf(path("Print/ss_sale1.fr3")));

    // The time in the server's table is the reference. The local record and the row on display
    // must both show that time and not the local clock's.
    const QString serverTime =
        scalar(QStringLiteral("select postdatetime from xt_printcfg where PrintFile = 'ss_sale1.fr3'"))
            .toString();
    ASSERT_FALSE(serverTime.isEmpty());
    const PrintStyle stored = *PrintCfgTable().style(id);
    EXPECT_EQ(stored.postop, session().OpName);
    EXPECT_EQ(PrintCfgTable::dateTimeText(stored.postdatetime), serverTime);
    // Read without loading the list again: the upload itself has to update the row in the window.
    const PrintStyle shown = StyleFromRow(window->Query_Print, 0);
    EXPECT_EQ(shown.postop, session().OpName);
    EXPECT_EQ(PrintCfgTable::dateTimeText(shown.postdatetime), serverTime);
}

// The longest texts the style editor takes, typed in, and an operator's name as long as a
// staff record holds, reach the server's copy whole.
TEST_F(PrintCfgList, TheLongestTextsTheEditorTakesAreUploadedWhole)
{
    TFrm_PR_PrintCfgList &w = open();
    fillEditor = [](TFrm_PR_PrintCfgEdit1 &e) {
        // Sixty characters are typed into each field and fifty are expected to stay, so the limit
        // of the editor is checked along with the upload.
        QTest::keyClicks(e.Edit1, QString(60, u'n'));
        QTest::keyClicks(e.Edit2, QString(60, u'h'));
        QTest::keyClicks(e.Edit4, QString(60, u'r'));
    };
    button("SpBtAdd")->click();
    ASSERT_EQ(w.Query_Print.rowCount(), 1);
    const PrintStyle added = StyleFromRow(w.Query_Print, 0);
    for (const QString &text : {added.stylename, added.MydefineName, added.remark})
        EXPECT_EQ(text.size(), 50) << text.toStdString();
    // Set in the session and, below, in the staff table, so that the client and the server know
    // the operator by the same long name.
    session().OpName = QString(200, u'员');
    // The server names the uploader after the session's staff record.
    {
        QSqlQuery q(db->database());
        q.prepare(QStringLiteral("update aa_staff set name = ? where staffid = ?"));
        q.addBindValue(session().OpName);
        q.addBindValue(session().OpID);
        ASSERT_TRUE(q.exec());
    }
    messages.answerNext(MessageSink::Answer::Yes);
    button("SpBtUpload")->click();
    waitWorkers();
    EXPECT_EQ(messages.last().text, QStringLiteral("上传成功！"));
    // All four texts are joined into one value with "|" between them, so a single comparison shows
    // which one was cut.
    EXPECT_EQ(
        scalar(QStringLiteral("select stylename || '|' || MydefineName || '|' || remark || '|' || postop "
                              "from xt_printcfg where PrintFile = ?"),
               {added.PrintFile})
            .toString()
            .toStdString(),
        QStringList({added.stylename, added.MydefineName, added.remark, session().OpName})
            .join(u'|')
            .toStdString());
}

TEST_F(PrintCfgList, AFailedUploadIsShownAndChangesNothing)
{
    struct Case
    {
        const char *what;
        std::function<void()> arrange;
        QString shown;
    };
    // The cases run in this order on one window and leave their changes in place. When the
    // template is removed in the third one the server address is still dead, and the message must
    // name the missing file all the same.
    const QList<Case> cases = {
        {"refused",
         [this] {
             // The reply begins with a UTF-8 byte order mark, which the client has to get past
             // before it can read the JSON and show the server's own message.
             server.setCannedReply(
                 QStringLiteral("PR_File"),
                 "\xEF\xBB\xBF{\"result\":[{\"msg\":\"样式文件为空！\",\"postdatetime\":\"\"}]}");
         },
         QStringLiteral("样式文件为空！")},
        {"no server", [] { session().SrvBaseUrl = deadServerUrl(); }, QStringLiteral("上传失败！")},
        {"no template", [this] { QFile::remove(path("Print/ss_sale1.fr3")); },
         QStringLiteral("上传失败！详细信息：样式文件不存在或丢失！")},
    };
    const int id = addNumbered(0, 1, QStringLiteral("甲"));
    open();
    for (const Case &c : cases) {
        c.arrange();
        messages.clear();
        messages.answerNext(MessageSink::Answer::Yes);
        button("SpBtUpload")->click();
        waitWorkers();
        // Two messages: the question and the outcome.
        ASSERT_EQ(messages.count(), 2) << c.what;
        // Just the beginning is compared, because details of the failure may follow it.
        EXPECT_TRUE(messages.last().text.startsWith(c.shown))
            << c.what << ": " << messages.last().text.toStdString();
        EXPECT_NE(messages.last().text, QStringLiteral("上传成功！"));
        // Neither the stored style nor the shown row may look uploaded after a failure.
        EXPECT_TRUE(PrintCfgTable().style(id)->postop.isEmpty()) << c.what;
        EXPECT_FALSE(StyleFromRow(window->Query_Print, 0).postdatetime.isValid()) << c.what;
    }
}

TEST_F(PrintCfgList, ButtonsAskForTheirRightsAndAnEmptyListDoesNothing)
{
    struct Case
    {
        const char *button;
        QString operation;
    };
    const QList<Case> cases = {
        {"SpBtDesign", QStringLiteral("修改")},  {"SpBtAdd", QStringLiteral("新增")},
        {"SpBtHeading", QStringLiteral("修改")}, {"SpBtImport", QStringLiteral("新增")},
        {"SpBtExport", QStringLiteral("导出")},  {"SpBtRestore", QStringLiteral("修改")},
        {"SpBtDelete", QStringLiteral("删除")},  {"SpBtUpload", QStringLiteral("审核")},
    };
    addNumbered(0, 1, QStringLiteral("甲"));
    open();
    // Changed after the window has opened, so the rights must be looked up at the click. The
    // operator has none of those in the table of cases.
    actWithRights(QStringLiteral("0102402"));
    for (const Case &c : cases) {
        messages.clear();
        button(c.button)->click();
        // Exactly one message means that the refusal comes before any question such as the one
        // about deleting.
        ASSERT_EQ(messages.count(), 1) << c.button;
        EXPECT_EQ(messages.last().text,
                  QStringLiteral("操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在"
                                 "员工目录->员工资料->打印配置中添加【") +
                      c.operation + QStringLiteral("】权限！"))
            << c.button;
    }
    // The style and its template must have survived the refused delete, restore and design.
    EXPECT_EQ(PrintCfgTable().styles(0, 0).size(), 1);
    EXPECT_TRUE(QFile::exists(path("Print/ss_sale1.fr3")));

    // On an empty list 上传 does nothing, not even a rights check.
    pickKind(2);
    // The seven other buttons check the right before they look for a row, so they still complain
    // once on an empty list.
    for (const Case &c : cases) {
        messages.clear();
        button(c.button)->click();
        const bool asks = QByteArray(c.button) != "SpBtUpload"; // the others check their right first
        EXPECT_EQ(messages.count(), asks ? 1 : 0) << c.button;
    }
    // Preview needs no right.
    pickKind(0);
    messages.clear();
    button("SpBtPreview")->click();
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
    // The refused operator can still use the preview button, and here it leads to one printed
    // output.
    EXPECT_EQ(sink->printed.size(), 1);
}

TEST_F(PrintCfgList, PreviewAndDesignOpenTheTemplateOrSayItIsMissing)
{
    // Sends the preview button to the preview window, which the fixture counts in previews.
    accountSettings().printpreview = true;
    addNumbered(0, 1, QStringLiteral("甲"));
    open();
    button("SpBtPreview")->click();
    EXPECT_EQ(previews, 1);
    button("SpBtDesign")->click();
    EXPECT_EQ(designs, 1);
    EXPECT_EQ(designedFile, path("Print/ss_sale1.fr3"));
    const QList<JsonValue> requests = printRequests();
    // The loop after this would pass without checking anything if no request had been sent.
    ASSERT_FALSE(requests.isEmpty());
    for (const JsonValue &r : requests)
        EXPECT_EQ(whole(r, "tbid"), 0);

    // With the template gone both buttons must stop at a message. Each has its own wording, and
    // the counters must not move.
    QFile::remove(path("Print/ss_sale1.fr3"));
    messages.clear();
    button("SpBtPreview")->click();
    button("SpBtDesign")->click();
    EXPECT_EQ(messages.texts(), (QStringList{QStringLiteral("样式文件不存在或丢失！"),
                                             QStringLiteral("报表文件不存在或丢失！")}));
    EXPECT_EQ(previews, 1);
    EXPECT_EQ(designs, 1);
}

TEST_F(PrintCfgList, AddImportAndHeadingGoThroughTheEditorAndShowAtOnce)
{
    addNumbered(0, 1, QStringLiteral("甲"));
    TFrm_PR_PrintCfgList &w = open();
    // Fills in a name just where the field is empty. The add button opens with an empty name and
    // gets this one, while the import proposes the file's name, which must be kept.
    fillEditor = [](TFrm_PR_PrintCfgEdit1 &e) {
        if (e.Edit1->text().isEmpty())
            e.Edit1->setText(QStringLiteral("乙"));
    };
    button("SpBtAdd")->click();
    EXPECT_EQ(editorFlag, 0);
    EXPECT_EQ(shownNames(), (QStringList{QStringLiteral("甲"), QStringLiteral("乙")}));

    QDir().mkpath(path("其他/目录"));
    writeFile(path("其他/目录/发货单.fr3"), bytesOf(path("Print_bak/Sample_Sale.fr3")));
    // The first hook chooses the file to open, the second the one to save; the empty second one is
    // not needed here.
    TFrm_PR_PrintCfgList::setFileChoosers(
        [this](QWidget *, const QString &filter) {
            EXPECT_EQ(filter, QStringLiteral("*.fr3|*.FR3"));
            return path("其他/目录/发货单.fr3");
        },
        {});
    button("SpBtImport")->click();
    // The proposed name is the file name without folder and extension.
    EXPECT_EQ(editorName, QStringLiteral("发货单"));
    EXPECT_EQ(editorImport, path("其他/目录/发货单.fr3"));
    EXPECT_EQ(shownNames().last(), QStringLiteral("发货单"));
    // Numbers 1 and 2 are taken by the two styles before it, so the imported one becomes number 3.
    EXPECT_TRUE(QFile::exists(path("Print/ss_sale3.fr3")));

    // The heading button changes the current row, so the row is chosen explicitly after the
    // additions.
    pickRow(0);
    fillEditor = [](TFrm_PR_PrintCfgEdit1 &e) { e.Edit2->setText(QStringLiteral("新抬头")); };
    button("SpBtHeading")->click();
    EXPECT_EQ(editorFlag, 1);
    EXPECT_EQ(StyleFromRow(w.Query_Print, 0).MydefineName, QStringLiteral("新抬头"));
    EXPECT_EQ(PrintCfgTable().styleByFile(QStringLiteral("ss_sale1.fr3"))->MydefineName,
              QStringLiteral("新抬头"));
}

TEST_F(PrintCfgList, ExportRestoreAndDeleteWorkOnTheTemplateFile)
{
    // A slash is allowed in a style name but not in a file name; the export must propose
    // "a_b.fr3".
    addNumbered(0, 1, QStringLiteral("a/b"));
    open();
    const QByteArray sample = bytesOf(path("Print_bak/Sample_Sale.fr3"));
    // Made different from the sample, so that the contents tell whether a file came from the
    // template or from the sample.
    writeFile(path("Print/ss_sale1.fr3"), "<Report name=\"changed\"/>");

    QString proposed;
    TFrm_PR_PrintCfgList::setFileChoosers({}, [&](QWidget *, const QString &name, const QString &) {
        proposed = name;
        return path("out.fr3");
    });
    // The target exists already, and the export has to replace it.
    writeFile(path("out.fr3"), "old");
    button("SpBtExport")->click();
    EXPECT_EQ(proposed, QStringLiteral("a_b.fr3"));
    EXPECT_EQ(messages.last().text, QStringLiteral("导出成功！"));
    EXPECT_EQ(bytesOf(path("out.fr3")), QByteArray("<Report name=\"changed\"/>"));

    // A folder under the target's name makes the writing fail, whatever the rights of the user
    // running the tests.
    QDir().mkpath(path("blocked"));
    TFrm_PR_PrintCfgList::setFileChoosers({}, [&](QWidget *, const QString &, const QString &) {
        return path("blocked"); // a folder where the file should go
    });
    button("SpBtExport")->click();
    EXPECT_TRUE(messages.last().text.startsWith(QStringLiteral("导出失败！")))
        << messages.last().text.toStdString();

    // After No the changed template must still be there; after Yes it equals the sample again.
    messages.answerNext(MessageSink::Answer::No);
    button("SpBtRestore")->click();
    EXPECT_EQ(bytesOf(path("Print/ss_sale1.fr3")), QByteArray("<Report name=\"changed\"/>"));
    messages.answerNext(MessageSink::Answer::Yes);
    button("SpBtRestore")->click();
    EXPECT_EQ(messages.last().text, QStringLiteral("恢复成功！"));
    EXPECT_EQ(bytesOf(path("Print/ss_sale1.fr3")), sample);

    // With the sample gone the restore must find that out before it touches the template, which
    // has to keep its contents.
    QFile::remove(path("Print_bak/Sample_Sale.fr3"));
    messages.answerNext(MessageSink::Answer::Yes);
    button("SpBtRestore")->click();
    EXPECT_EQ(messages.last().text, QStringLiteral("报表文件不存在或丢失！"));
    EXPECT_EQ(bytesOf(path("Print/ss_sale1.fr3")), sample);

    messages.answerNext(MessageSink::Answer::No);
    button("SpBtDelete")->click();
    EXPECT_EQ(shownNames().size(), 1);
    messages.answerNext(MessageSink::Answer::Yes);
    button("SpBtDelete")->click();
    // The question is still the last message, so a successful delete reports nothing further.
    EXPECT_EQ(messages.last().text, QStringLiteral("是否确定删除？"));
    EXPECT_TRUE(shownNames().isEmpty());
    EXPECT_TRUE(PrintCfgTable().styles(0, 0).isEmpty());
    // Deleting a style also removes its template file.
    EXPECT_FALSE(QFile::exists(path("Print/ss_sale1.fr3")));
}

// At the size the window opens with on a 1024×768 screen, every column caption is drawn
// whole and so is each style's template file name, and the window draws at that size. With
// DELIVERY_SCREENSHOT_DIR set its picture is kept there as print-styles-1024.png.
TEST_F(PrintCfgList, AtTheSmallestSizeTheCaptionsAndFileNamesAreWhole)
{
    addNumbered(0, 1, QStringLiteral("标准送货单"), true);
    // The two-digit number gives ss_sale12.fr3, a longer file name than the first style's and so
    // the harder one to fit.
    addNumbered(0, 12, QStringLiteral("三联送货单"));
    TFrm_PR_PrintCfgList &w = open();
    w.resize(w.minimumSize());
    // Lets the layout take over the new size before the texts are measured.
    QCoreApplication::processEvents();
    ASSERT_LE(w.width(), 1024);
    ASSERT_EQ(w.Query_Print.rowCount(), 2);
    EXPECT_EQ(CutHeaderTexts(*w.cxGDBTV_M, *w.cxGDBTV_M->horizontalHeader()), QStringList());
    QStringList fileNames;
    // Cut texts in other columns are accepted; the file names must be whole.
    for (const QString &cut : CutGridTexts(*w.cxGDBTV_M))
        if (cut.startsWith(QStringLiteral("PrintFile:")))
            fileNames << cut;
    EXPECT_EQ(fileNames, QStringList());
    ScreenshotFolder::fromFolderVariable("DELIVERY_SCREENSHOT_DIR")
        .take(&w, QStringLiteral("print-styles-1024"));
}

// The window opens on three styles, one uploaded, and draws at 1100×520. With
// PRINTCFG_SCREENSHOT=file.png set its picture is kept as that file.
TEST_F(PrintCfgList, Screenshot)
{
    ScreenshotFolder shots =
        ScreenshotFolder::fromFileVariable("PRINTCFG_SCREENSHOT", QStringLiteral("print-styles.png"));
    const int id = addNumbered(0, 1, QStringLiteral("标准送货单"), true);
    addNumbered(0, 2, QStringLiteral("三联送货单"));
    addNumbered(0, 3, QStringLiteral("简易送货单"));
    // Marked before the window opens, so the load picks up the upload's operator and time.
    PrintCfgTable().markUploaded(id, QStringLiteral("管理员"), QDateTime(QDate(2023, 8, 7), QTime(9, 30)));
    TFrm_PR_PrintCfgList &w = open();
    w.resize(1100, 520);
    shots.take(&w, QString());
}

} // namespace
