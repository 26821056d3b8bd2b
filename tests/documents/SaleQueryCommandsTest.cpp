/*
 * Works the delivery-note query window through its print button and menu actions, then checks the
 * outcome in up to three places: the window's own table, the requests in the server's journal and
 * the server's database. Printed reports end in a sink that notes page counts, and the preview
 * hook only counts its calls, so no printer or preview window takes part. Cases that look at
 * requests clear the journal right before the action. Where an action opens the modal editor, a
 * ModalDriver already in scope answers it; the log window is instead checked by the call recorded
 * for it.
 */
#include "tests/documents/SaleQueryFixture.h"

#include "platform/report/ReportEngine.h"
#include "platform/report/ReportPrintSink.h"
#include "platform/widgets/PopupEdit.h"
#include "printing/PrintOutputHooks.h"
#include "shell/TClt_DM1.h"

#include <QAction>
#include <QDeadlineTimer>
#include <QFile>
#include <QMenu>
#include <QPushButton>

// The delivery-note query's printing, copying, changing a note in the editor and the
// operation log, on the demo notes of August 2023.
namespace {

// Holds one entry per print job, the entry being the job's page count. Five notes merged into one
// job leave one entry of at least 5; the same notes printed one by one would leave five entries.
class SaleQueryCommandsPrintSink : public ReportPrintSink
{
public:
    bool print(const PreparedReport &report, const ReportPrintOptions &) override
    {
        pages.append(report.pageCount());
        return true;
    }
    QList<int> pages;
};

class SaleQueryCommands : public SaleQueryFixture
{
protected:
    void SetUp() override
    {
        SaleQueryFixture::SetUp();
        sink = std::make_shared<SaleQueryCommandsPrintSink>();
        dm->frxReport1.setPrintSink(sink);
        // The hook takes the place of the preview window, so a print that asks for a preview goes
        // on without anyone closing it.
        PrintOutputHooks::instance().showPreview = [this](ReportEngine &, QWidget *) { ++previews; };
        // Calls for the log window then land in modalCalls, with the members set on it, where the
        // last case reads them.
        registerModal(WindowNames::OpLog);
    }
    void TearDown() override
    {
        // The hooks live in a process-wide instance and the lambda holds this fixture's pointer,
        // so it has to go before the fixture does; a later print would otherwise call into a
        // destroyed object.
        PrintOutputHooks::instance().reset();
        SaleQueryFixture::TearDown();
    }
    // Returns the new style's id, which is also the tail of its menu item's object name: id 7 is
    // found as DefaultName_7. QFile::copy neither creates folders nor overwrites, hence the mkpath
    // first and one call per application folder.
    int addSaleStyle()
    {
        QDir().mkpath(appDir.path() + QStringLiteral("/Print"));
        EXPECT_TRUE(QFile::copy(QStringLiteral(DELIVERY_SOURCE_DIR "/resources/Print_bak/Sample_Sale.fr3"),
                                PrintCfgTable::templatePath(QStringLiteral("ss_sale1.fr3"))));
        PrintStyle s;
        s.stylename = QStringLiteral("送货单样式一");
        s.DefaultName = PrintCfgTable::kindName(0);
        s.MydefineName = QStringLiteral("送货单");
        s.PrintFile = QStringLiteral("ss_sale1.fr3");
        s.curno = 1;
        s.flag2 = 0;
        s.qty = 1;
        return PrintCfgTable().append(s);
    }
    // 打印, then the style's item of the menu it pops up.
    void printWith(BillQueryWindow *w, int style)
    {
        // The click comes first because the item is looked up in the menu it pops up. The menu is
        // hidden again before the trigger so that it is not left open over the print. An ASSERT
        // here leaves this helper only, and the calling case runs on.
        QTest::mouseClick(w->SpeedButton19, Qt::LeftButton);
        QAction *item = w->PM_Print->findChild<QAction *>(QStringLiteral("DefaultName_%1").arg(style));
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->text(), QStringLiteral("送货单样式一"));
        w->PM_Print->hide();
        item->trigger();
        settle();
    }
    // The ids come in the order the requests were sent, which is how the cases prove the print
    // order. Requests whose flag2 is not "0", or that have none, are passed over.
    QList<int> printedIds()
    {
        QList<int> ids;
        for (const JsonValue &v : sent("PR_Print"))
            if (member(v, "flag2") == u"0")
                ids << member(v, "tbid").toInt();
        return ids;
    }

    // The editor's own workers end before it can close.
    static void waitForEditor(TFrm_AA_ModalEdit1 *e)
    {
        // Events are processed in slices of up to 10 ms so that workers can deliver their results
        // while this waits. After 20 seconds it returns without a failure, so the caller's own
        // checks have to show a hang. Frame() may be null and is tested before use.
        QDeadlineTimer deadline(20000);
        const WorkerRegistry &r = WorkerRegistry::instance();
        while ((r.isBusy(e) || (e->Frame() && r.isBusy(e->Frame()))) && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }

    // The query's own reads of its list (the editor reads the note with other fields).
    QList<JsonValue> listReads(const BillQueryWindow *w)
    {
        QList<JsonValue> out;
        for (const JsonValue &v : reads(QStringLiteral("v_ss_sale a")))
            if (member(v, "fldname") == w->ListFields)
                out << v;
        return out;
    }

    // Shared with the data module's report, which prints into it while the case reads its pages.
    std::shared_ptr<SaleQueryCommandsPrintSink> sink;
    int previews = 0;
};

// The five top rows are ticked from 0 to 4 and their ids must be sent as 4, 3, 2, 1, 0. A note
// that had been printed twice must stand at 3 afterwards, neither at 2 nor at 4.
TEST_F(SaleQueryCommands, MergedPrintOfFiveNotesTakesTheLastFirstAndCountsEachOnce)
{
    const int style = addSaleStyle();
    ASSERT_GT(style, 0);
    BillQueryWindow *w = openQuery();
    ASSERT_NE(w, nullptr);
    // After the session load, which reads the account set's settings.
    accountSettings().printfixed = true;
    accountSettings().printpreview = false;
    clickPreset(w, QStringLiteral("全部"));
    ASSERT_GE(w->FDM_Master1.rowCount(), 5);
    // Ids and counts are copied before printing, since the print itself changes printqty in these
    // rows.
    const QStringList ids = column(w->FDM_Master1, "saleid").mid(0, 5);
    const QStringList before = column(w->FDM_Master1, "printqty").mid(0, 5);
    tick(w, {0, 1, 2, 3, 4});
    server.journal().clear();
    printWith(w, style);
    EXPECT_EQ(w->PrintStyleID, style);
    EXPECT_EQ(printedIds(),
              (QList<int>{ids[4].toInt(), ids[3].toInt(), ids[2].toInt(), ids[1].toInt(), ids[0].toInt()}));
    // One report of the five notes' pages, printed once without a dialog.
    ASSERT_EQ(sink->pages.size(), 1);
    // A lower bound, because a note with many lines may fill more than one page.
    EXPECT_GE(sink->pages[0], 5);
    EXPECT_EQ(previews, 0);
    // The count is compared in the window and in the database, so a row raised only on screen, or
    // only on the server, fails.
    for (int r = 0; r < 5; ++r) {
        EXPECT_EQ(cell(w, r, "printqty").toInt(), before[r].toInt() + 1) << r;
        EXPECT_EQ(scalar(QStringLiteral("select printqty from ss_sale where saleid=") + ids[r]).toInt(),
                  before[r].toInt() + 1)
            << r;
    }
    EXPECT_TRUE(w->isEnabled());
}

// Rows 0 and 2 are ticked and row 1 between them is not: the requests must name row 2, then row 0,
// and row 1 must keep its count. The counts rise although the hook shows nothing, so they do not
// depend on a preview being closed.
TEST_F(SaleQueryCommands, PrintOneByOnePreviewsEachNoteLastFirst)
{
    const int style = addSaleStyle();
    BillQueryWindow *w = openQuery();
    ASSERT_NE(w, nullptr);
    accountSettings().printfixed = false;
    accountSettings().printpreview = true;
    clickPreset(w, QStringLiteral("全部"));
    const QStringList ids = column(w->FDM_Master1, "saleid").mid(0, 3);
    const QStringList before = column(w->FDM_Master1, "printqty").mid(0, 3);
    tick(w, {0, 2});
    server.journal().clear();
    printWith(w, style);
    EXPECT_EQ(printedIds(), (QList<int>{ids[2].toInt(), ids[0].toInt()}));
    EXPECT_EQ(previews, 2);
    EXPECT_EQ(cell(w, 0, "printqty").toInt(), before[0].toInt() + 1);
    EXPECT_EQ(cell(w, 1, "printqty").toInt(), before[1].toInt());
    EXPECT_EQ(cell(w, 2, "printqty").toInt(), before[2].toInt() + 1);
}

// The copy is compared with row 0, which relies on the freshly opened query having its first row
// current.
TEST_F(SaleQueryCommands, CopyOpensTheNewNoteAsACopyOfTheCurrentNote)
{
    BillQueryWindow *w = openQuery();
    ASSERT_NE(w, nullptr);
    const int id = w->CurrentBillID();
    ASSERT_GT(id, 0);
    w->N7->trigger();
    settle();
    QWidget *tab = main->findChildWindow(QStringLiteral("送货开单"));
    ASSERT_NE(tab, nullptr);
    auto *editor = tab->findChild<TFrm_SS_SaleInfo1 *>();
    ASSERT_NE(editor, nullptr);
    // The copy has the note's customer and lines.
    EXPECT_EQ(editor->Box_Company->text(), cell(w, 0, "by_companyname"));
    EXPECT_EQ(editor->FDM_Detail1.rowCount(),
              scalar(QStringLiteral("select count(*) from ss_saledetail where saleid=%1").arg(id)).toInt());
}

TEST_F(SaleQueryCommands, ASavedChangeReReadsTheRowAndItsLines)
{
    BillQueryWindow *w = openQuery();
    ASSERT_NE(w, nullptr);
    const int id = w->CurrentBillID();
    ASSERT_GT(id, 0);
    // Counts the driver's runs; if no editor opened, the checks inside the callback would be
    // skipped without a failure.
    int opened = 0;
    {
        // Closed without a save: nothing is read again.
        ModalDriver<TFrm_AA_ModalEdit1> driver([&opened, id](TFrm_AA_ModalEdit1 *e) {
            ++opened;
            waitForEditor(e);
            EXPECT_EQ(e->BillID, id);
            EXPECT_EQ(e->ReadOnlyFlag, 0);
            e->reject();
        });
        server.journal().clear();
        w->N8->trigger();
        settle();
    }
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(listReads(w).isEmpty());
    {
        // Saved: the row and the lines come again from the server.
        ModalDriver<TFrm_AA_ModalEdit1> driver([this, id](TFrm_AA_ModalEdit1 *e) {
            waitForEditor(e);
            // The note is altered straight in the database and SavedFlag set by hand, so the case
            // tests how the query reacts to a saved editor, not the saving itself.
            db->database().exec(
                QStringLiteral("update ss_sale set m_remark='改过了' where saleid=%1").arg(id));
            e->Frame()->SavedFlag = 1;
            e->reject();
        });
        server.journal().clear();
        // The position is in viewport coordinates, which is why both clicks go to the viewport and
        // not to the grid.
        const QPoint at = w->cxGDBTV_M->visualRect(w->cxGDBTV_M->model()->index(0, 2)).center();
        QTest::mouseClick(w->cxGDBTV_M->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(w->cxGDBTV_M->viewport(), Qt::LeftButton, {}, at);
        settle();
    }
    const QList<JsonValue> reread = listReads(w);
    // One read limited to the note: for id 17 the condition is "saleid=17". A reload of the whole
    // list would fail here.
    ASSERT_EQ(reread.size(), 1);
    EXPECT_EQ(member(reread[0], "condition"), QStringLiteral("saleid=%1").arg(id));
    EXPECT_EQ(member(reread[0], "flag"), QStringLiteral("0"));
    EXPECT_EQ(cell(w, 0, "m_remark"), QStringLiteral("改过了"));
    EXPECT_EQ(member(reads(QStringLiteral("ss_saledetail a")).last(), "condition"),
              QStringLiteral("saleid=%1").arg(id));
}

// An operator who may only browse the notes gets the note shown, not an editor whose save
// he would be refused; Enter on the list opens it as a double click does.
TEST_F(SaleQueryCommands, WithoutTheChangeRightTheNoteOpensReadOnly)
{
    actAsOperator(QStringLiteral("0101502"));
    BillQueryWindow *w = openQuery();
    ASSERT_NE(w, nullptr);
    struct Case
    {
        const char *rights;
        int readOnly;
        const char16_t *caption;
    } cases[] = {
        {"0101502", 1, u"单据明细"},
        {"0101502,0101304", 0, u"修改单据"},
    };
    for (const Case &c : cases) {
        // The rights change while the window stays open, so the second round passes only if they
        // are looked up at each opening.
        session().RightDetail = QLatin1String(c.rights);
        int opened = 0;
        ModalDriver<TFrm_AA_ModalEdit1> driver([&](TFrm_AA_ModalEdit1 *e) {
            ++opened;
            waitForEditor(e);
            EXPECT_EQ(e->ReadOnlyFlag, c.readOnly) << c.rights;
            EXPECT_EQ(e->windowTitle(), QString::fromUtf16(c.caption)) << c.rights;
            e->reject();
        });
        w->cxGDBTV_M->setFocus();
        // Enter acts on the current row, so row 0 is made current first.
        w->cxGDBTV_M->setCurrentIndex(w->cxGDBTV_M->model()->index(0, 2));
        QTest::keyClick(w->cxGDBTV_M, Qt::Key_Return);
        settle();
        EXPECT_EQ(opened, 1) << c.rights;
    }
}

TEST_F(SaleQueryCommands, TheOperationLogOfTheCurrentNote)
{
    BillQueryWindow *w = openQuery();
    ASSERT_NE(w, nullptr);
    const int id = w->CurrentBillID();
    w->N9->trigger();
    settle();
    // Checked before last(), which must not be called on an empty list.
    ASSERT_FALSE(modalCalls.isEmpty());
    EXPECT_EQ(modalCalls.last().window, WindowNames::OpLog);
    EXPECT_EQ(modalCalls.last().members.value(QStringLiteral("LogBillID")).toInt(), id);
    EXPECT_EQ(modalCalls.last().members.value(QStringLiteral("LogFlag")).toInt(), 2);
}

} // namespace
