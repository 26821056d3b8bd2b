/*
 * Opens attachments in the document viewer and the PDF viewer and checks the format found, the
 * notice shown and the requests made. A test finds a file in the loaded list by its user name,
 * gives the viewer its id and stored name, shows it and waits for loadFinished. Files added by a
 * test appear after the list is loaded again. Word and RTF files are converted by LibreOffice,
 * which FakeOffice can replace for a test. Trouble with a document is expected as a notice inside
 * the viewer, so the recorded messages should stay empty.
 */
#include "attachments/AttachmentInfoPanel.h"
#include "attachments/OfficeConverter.h"
#include "attachments/OfflineTextBrowser.h"
#include "attachments/TFrm_Clt_PicFileDoc.h"
#include "attachments/TFrm_Clt_PicFilePDF.h"
#include "core/runtime/Clock.h"
#include "tests/attachments/AttachmentsFixture.h"
#include "tests/attachments/FakeOffice.h"
#include "tests/support/WaitWindowCancel.h"

#include <QKeySequence>
#include <QLabel>
#include <QPdfDocument>
#include <QPdfView>
#include <QProgressBar>
#include <QScrollBar>
#include <QStringEncoder>
#include <QTest>
#include <QToolButton>

namespace {

// Expected from the document viewer for a cut Word file and for binary text alike; the PDF viewer
// has its own wording.
const QString kDamagedNotice = QStringLiteral("文档已损坏或格式无法识别，无法显示！");

// Empty when this machine converts Word and RTF documents; else what to install. The tests
// install it (tools/install-deps), so its absence fails them rather than skipping them.
std::string officeMissing()
{
    const QString program = OfficeConverter::program();
    if (program.isEmpty() || OfficeConverter::lacksComponent(program))
        return "LibreOffice Writer is needed: install libreoffice-writer-nogui (tools/install-deps)";
    // The result is text rather than a bool so that a failed ASSERT_EQ against an empty string
    // prints what to install.
    return {};
}

// Loads the attachment list before each test. A viewer gets a plain pointer to that list, so the
// list is a member and outlives the viewers, which are local to the tests.
class DocumentViewersTest : public AttachmentsFixture
{
protected:
    void SetUp() override
    {
        AttachmentsFixture::SetUp();
        loadList(list);
        // Checks the starting data first: with other rows, the lookups by user name would fail in
        // less obvious ways.
        ASSERT_EQ(list.rowCount(), 12);
    }

    // The id must be set before the stored name is looked up, and all three fields before show(),
    // which starts the load. loadFinished is expected after a failed load too, so callers can use
    // this for damaged files and bad replies.
    template <typename Viewer> std::unique_ptr<Viewer> open(const QString &userName)
    {
        auto w = std::make_unique<Viewer>();
        w->PicFileID = idOf(list, userName);
        w->FileUid = storedNameOf(list, w->PicFileID);
        w->FDM_Master1 = &list;
        // The spy's wait() counts only signals that arrive while it waits, so this relies on the
        // load finishing after show() has returned.
        QSignalSpy done(w.get(), &AttachmentFileViewer::loadFinished);
        w->show();
        // Three minutes, because some documents go through a real LibreOffice conversion. A
        // timeout is recorded and the viewer is still returned.
        EXPECT_TRUE(done.wait(180000)) << userName.toStdString();
        return w;
    }
    // Same wait for a second load of an open viewer, started by its refresh button.
    static void refresh(AttachmentFileViewer &w)
    {
        QSignalSpy done(&w, &AttachmentFileViewer::loadFinished);
        QTest::mouseClick(w.ToolButton5(), Qt::LeftButton);
        EXPECT_TRUE(done.wait(180000));
    }
    MemTable list;
};

TEST_F(DocumentViewersTest, TextIniAndXmlOpenAsPlainTextAndHtmlAsRichText)
{
    // XML must keep its tags visible, as its expected text shows, while the HTML page is rendered;
    // the format name tells the two paths apart.
    const struct
    {
        const char *name;
        const char *format;
        const char *contains;
    } cases[] = {
        {"可乐产品说明.txt", "PlainText", "每箱24罐，常温保存"},
        {"可乐参数.ini", "PlainText", "[包装]"},
        {"可乐规格.xml", "PlainText", "<pack qty=\"24\">箱</pack>"},
        {"夏日推广页.htm", "Html", "买二送一"},
    };
    for (const auto &c : cases) {
        auto w = open<TFrm_Clt_PicFileDoc>(QString::fromUtf8(c.name));
        EXPECT_EQ(w->windowTitle(), QStringLiteral("浏览word、rtf、txt、htm、html文件"));
        EXPECT_EQ(w->loadedFormat(), QLatin1String(c.format)) << c.name;
        EXPECT_TRUE(w->dxRichEditControl1()->toPlainText().contains(QString::fromUtf8(c.contains))) << c.name;
        EXPECT_TRUE(w->dxRichEditControl1()->isReadOnly());
        EXPECT_TRUE(w->notice().isEmpty());
        EXPECT_TRUE(w->RichEdit1()->toPlainText().contains(QStringLiteral("文件名称：\n") +
                                                           QString::fromUtf8(c.name)));
        // The screenshot is named after the text behind the last dot, for example "doc-viewer-ini"
        // for the .ini file.
        screenshot(w.get(), QStringLiteral("doc-viewer-") + QString::fromUtf8(c.name).section(u'.', -1));
    }
    // The page's markup is not shown as text.
    auto html = open<TFrm_Clt_PicFileDoc>(QStringLiteral("夏日推广页.htm"));
    EXPECT_FALSE(html->dxRichEditControl1()->toPlainText().contains(QStringLiteral("<li>")));
    EXPECT_TRUE(messages.texts().isEmpty());
}

TEST_F(DocumentViewersTest, APageNamingRemoteResourcesMakesNoRequest)
{
    // The page points at the test server itself, so a request for its stylesheet or picture would
    // turn up in the journal instead of getting lost.
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(server.port());
    const QByteArray page =
        QStringLiteral("<html><head><link rel=\"stylesheet\" href=\"%1/remote.css\"></head>"
                       "<body><p>远程图片：</p><img src=\"%1/remote.png\" width=\"20\">"
                       "<img src=\"file:///etc/hostname\"><a href=\"%1/link\">链接</a>"
                       "</body></html>")
            .arg(base)
            .toUtf8();
    addAttachment(QStringLiteral("{4D5E6F70-0000-4000-8000-000000000001}.html"), page,
                  QStringLiteral("远程.html"), 0);
    loadList(list);
    // Emptied after the list is loaded and before the viewer opens, so that the count of 1 below
    // covers the viewer alone.
    server.journal().clear();
    auto w = open<TFrm_Clt_PicFileDoc>(QStringLiteral("远程.html"));
    EXPECT_EQ(w->loadedFormat(), QStringLiteral("Html"));
    w->dxRichEditControl1()->grab(); // painted, as the operator sees it
    // Leaves time for a late request to reach the server; without it the journal could be read too
    // early.
    QTest::qWait(200);
    for (const RequestJournal::Entry &e : server.journal().entries())
        EXPECT_TRUE(e.path.startsWith(QStringLiteral("/ZQVSrv/"))) << e.path.toStdString();
    EXPECT_EQ(server.journal().size(), 1);                     // the AA_GetFile/ of the page itself
    // Guards against an empty success: if the page had asked for nothing, the journal would look
    // just as good.
    EXPECT_GT(w->dxRichEditControl1()->resourceRequests(), 0); // asked, and refused
}

TEST_F(DocumentViewersTest, WordAndRtfGoThroughLibreOfficeOrSayItIsMissing)
{
    // The machine's own LibreOffice converts; a Calc-only installation and none at all are
    // named for what they lack, without starting anything.
    enum class Office
    {
        Installed,
        CalcOnly,
        None,
    };
    const struct
    {
        Office office;
        const char *notice;
    } cases[] = {
        {Office::Installed, ""},
        {Office::CalcOnly,
         "浏览 Word 和 RTF 文档需要 LibreOffice Writer，本机的 LibreOffice 未安装 Writer。\n"
         "请安装 LibreOffice Writer 后点击“刷新”。"},
        {Office::None,
         "浏览 Word 和 RTF 文档需要 LibreOffice，本机未安装。\n请安装 LibreOffice 后点击“刷新”。"},
    };
    for (const auto &c : cases) {
        // Stays null for the installed case, so the machine's own program is found. A fake lasts
        // for one case and is gone before the next begins.
        std::unique_ptr<FakeOffice> fake;
        if (c.office == Office::Installed) {
            // Without Writer the first case could not convert, so the test stops here with the
            // install hint.
            ASSERT_EQ(officeMissing(), std::string());
        } else {
            // The script "exit 1" should not run at all: the missing Writer has to be noticed
            // beforehand, which started() confirms below. The fake without arguments stands for no
            // installation.
            fake = c.office == Office::CalcOnly ? std::make_unique<FakeOffice>(QStringList{"calc"}, "exit 1")
                                                : std::make_unique<FakeOffice>();
            ASSERT_TRUE(fake->isValid());
        }
        for (const char *name : {"供货合同.docx", "可乐储存说明.rtf"}) {
            auto w = open<TFrm_Clt_PicFileDoc>(QString::fromUtf8(name));
            EXPECT_EQ(w->notice(), QString::fromUtf8(c.notice)) << name;
            EXPECT_TRUE(w->RichEdit1()->toPlainText().contains(QString::fromUtf8(name)));
            if (c.office == Office::Installed) {
                EXPECT_EQ(w->loadedFormat(), QStringLiteral("Converted")) << name;
                // The converted document is checked by its page count, as the layout depends on
                // the LibreOffice installed.
                EXPECT_GE(w->convertedDocument()->pageCount(), 1);
                screenshot(w.get(), QStringLiteral("doc-viewer-converted-") +
                                        QString::fromUtf8(name).section(u'.', -1));
            } else {
                // An empty format means that nothing was loaded; the notice takes its place.
                EXPECT_EQ(w->loadedFormat(), QString()) << name;
                EXPECT_FALSE(fake->started()) << name;
            }
        }
    }
    EXPECT_TRUE(messages.texts().isEmpty());
}

TEST(OfficeConverterComponents, WriterIsMissingOnlyWhereTheRegistryLacksItsModule)
{
    const struct
    {
        QStringList components;
        bool lacksWriter;
    } cases[] = {
        {{"calc"}, true},
        {{"calc", "writer"}, false},
        {{"writer"}, false},
    };
    for (const auto &c : cases) {
        FakeOffice fake(c.components, "exit 1");
        ASSERT_TRUE(fake.isValid());
        // Makes sure that the search finds the fake; otherwise the check below would describe the
        // machine's own installation.
        ASSERT_EQ(OfficeConverter::program(), fake.program());
        EXPECT_EQ(OfficeConverter::lacksComponent(fake.program()), c.lacksWriter)
            << c.components.join(u',').toStdString();
    }
    // A program outside an installation's layout is taken at its word.
    QTemporaryDir bare;
    ASSERT_TRUE(bare.isValid());
    const QString program = bare.filePath(QStringLiteral("soffice"));
    QFile f(program);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_FALSE(OfficeConverter::lacksComponent(program));
    // A path that does not exist gives false as well, so false does not prove that the program is
    // there. officeMissing() therefore tests for an empty program first.
    EXPECT_FALSE(OfficeConverter::lacksComponent(bare.filePath(QStringLiteral("nothing"))));
}

TEST_F(DocumentViewersTest, ADamagedWordDocumentSaysSo)
{
    // Needs a working converter: without one the viewer would show the notice about the missing
    // program instead of the one for damage.
    ASSERT_EQ(officeMissing(), std::string());
    // A .docx is a zip archive with its directory at the end, so the first 300 bytes cannot be
    // opened as one.
    addAttachment(QStringLiteral("{4D5E6F70-0000-4000-8000-000000000002}.docx"),
                  demoFile("contract.docx").left(300), QStringLiteral("坏合同.docx"), 0);
    loadList(list);
    auto w = open<TFrm_Clt_PicFileDoc>(QStringLiteral("坏合同.docx"));
    EXPECT_EQ(w->notice(), kDamagedNotice);
    EXPECT_TRUE(messages.texts().isEmpty());
}

TEST_F(DocumentViewersTest, ABinaryTextFileSaysItIsDamaged)
{
    // The length is given because the zero bytes would otherwise end the string: 2 letters, 2
    // zeros, 2 control bytes and 2 letters make 8. The literal is split since "\x02cd" would be
    // read as a single hex escape.
    addAttachment(QStringLiteral("{4D5E6F70-0000-4000-8000-000000000003}.txt"),
                  QByteArray("ab\0\0\x01\x02"
                             "cd",
                             8),
                  QStringLiteral("坏文本.txt"), 0);
    loadList(list);
    auto w = open<TFrm_Clt_PicFileDoc>(QStringLiteral("坏文本.txt"));
    EXPECT_EQ(w->notice(), kDamagedNotice);
    // No part of the binary content may appear, not even the readable letters at its start.
    EXPECT_TRUE(w->dxRichEditControl1()->toPlainText().isEmpty());
    EXPECT_TRUE(messages.texts().isEmpty());
}

TEST_F(DocumentViewersTest, TextInTheWindowsChineseCodePageIsRead)
{
    // Covers text without a mark in the Chinese code page, then UTF-8 and UTF-16 with their byte
    // order marks, which must not remain in the result.
    QStringEncoder gb("GB18030");
    ASSERT_TRUE(gb.isValid());
    const QByteArray bytes = gb(QStringLiteral("旧系统导出的说明：每箱24罐"));
    EXPECT_EQ(TFrm_Clt_PicFileDoc::decodeText(bytes), QStringLiteral("旧系统导出的说明：每箱24罐"));
    EXPECT_EQ(TFrm_Clt_PicFileDoc::decodeText(QByteArray("\xEF\xBB\xBF") + QStringLiteral("可乐").toUtf8()),
              QStringLiteral("可乐"));
    // FF FE announces little-endian, so the loop writes the low byte first: U+96EA becomes EA 96.
    QByteArray utf16("\xFF\xFE");
    for (QChar c : QStringLiteral("雪碧"))
        utf16.append(char(c.unicode() & 0xff)).append(char(c.unicode() >> 8));
    EXPECT_EQ(TFrm_Clt_PicFileDoc::decodeText(utf16), QStringLiteral("雪碧"));
}

TEST_F(DocumentViewersTest, APdfOpensAtOneHundredPercent)
{
    auto w = open<TFrm_Clt_PicFilePDF>(QStringLiteral("可乐质检报告.pdf"));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("浏览PDF文件"));
    EXPECT_EQ(w->document()->status(), QPdfDocument::Status::Ready);
    EXPECT_EQ(w->document()->pageCount(), 2);
    EXPECT_EQ(w->dxPDFViewer1()->zoomMode(), QPdfView::ZoomMode::Custom);
    // Custom mode with factor 1.0 is what 100 % means here; the fitting modes would work out a
    // size from the window.
    EXPECT_DOUBLE_EQ(w->dxPDFViewer1()->zoomFactor(), 1.0);
    EXPECT_TRUE(w->notice().isEmpty());
    EXPECT_FALSE(w->PL_Progress()->isVisible());
    screenshot(w.get(), QStringLiteral("pdf-viewer"));
    // "刷新" empties the view and loads the file again, with its progress from 0.
    std::vector<int> positions;
    // Connected after the first load, so just the refresh is recorded. valueChanged fires on a
    // change, so a first value of 0 also shows that the bar had been left above 0.
    QObject::connect(w->PB_Progress(), &QProgressBar::valueChanged, [&](int v) { positions.push_back(v); });
    refresh(*w);
    ASSERT_FALSE(positions.empty());
    EXPECT_EQ(positions.front(), 0);
    EXPECT_EQ(w->document()->pageCount(), 2);
    EXPECT_DOUBLE_EQ(w->dxPDFViewer1()->zoomFactor(), 1.0);
    // One request for opening and one for the refresh: the second load fetches the file again
    // instead of reusing the first copy.
    EXPECT_EQ(requests(QStringLiteral("AA_GetFile")).size(), 2);
    // Closed, the document is emptied.
    w->reject();
    EXPECT_EQ(w->document()->pageCount(), 0);
}

// In the smallest window the viewer takes, a page at 100 % is cut; by keyboard the operator
// fits the page (each page no taller than the view, nothing to the side), the width, and
// zooms in and out from there.
TEST_F(DocumentViewersTest, APdfPageFitsTheWindowAndZoomsByKeyboard)
{
    auto w = open<TFrm_Clt_PicFilePDF>(QStringLiteral("可乐质检报告.pdf"));
    w->resize(835, 500);
    w->activateWindow();
    // Key sequences go to shortcuts, which need an active window, so the test cannot go on without
    // it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    QPdfView *view = w->dxPDFViewer1();
    view->setFocus();
    QCoreApplication::processEvents();
    const int pages = w->document()->pageCount();
    // Scroll range plus visible part is the height of the whole document; divided by the pages it
    // gives the mean height of one. With a maximum of 1500, a page step of 500 and 2 pages that is
    // 1000. Events are handled first so that the ranges match the last zoom.
    const auto tallestPage = [view, pages] {
        QCoreApplication::processEvents();
        return double(view->verticalScrollBar()->maximum() + view->verticalScrollBar()->pageStep()) / pages;
    };
    EXPECT_GT(tallestPage(), view->viewport()->height()) << "at 100 % a page is taller than the view";
    struct Step
    {
        QKeySequence keys;
        const char16_t *shown;
        QPdfView::ZoomMode mode;
    } steps[] = {
        {QKeySequence(Qt::CTRL | Qt::Key_0), u"适合页面", QPdfView::ZoomMode::FitInView},
        {QKeySequence(Qt::CTRL | Qt::Key_9), u"适合宽度", QPdfView::ZoomMode::FitToWidth},
    };
    // A fitted page may still leave a vertical range for the other pages, but the horizontal range
    // must be 0.
    for (const Step &s : steps) {
        QTest::keySequence(view, s.keys);
        EXPECT_EQ(view->zoomMode(), s.mode);
        EXPECT_EQ(w->LB_Zoom()->text(), QString::fromUtf16(s.shown));
        QCoreApplication::processEvents();
        EXPECT_EQ(view->horizontalScrollBar()->maximum(), 0) << "nothing cut at the side";
    }
    QTest::keySequence(view, QKeySequence(Qt::CTRL | Qt::Key_0));
    // The 20 pixels allow for the margins and gaps that the document's height includes.
    EXPECT_LE(tallestPage(), view->viewport()->height() + 20) << "each page seen whole";
    // Zooming goes on from the fitted size, 25 % a step.
    QTest::keySequence(view, QKeySequence(Qt::CTRL | Qt::Key_0));
    // The page was fitted again just before, so this step must start from the fitted size. A
    // result below 1.0 shows that it did not start from 100 %.
    QTest::keySequence(view, QKeySequence::ZoomIn);
    EXPECT_EQ(view->zoomMode(), QPdfView::ZoomMode::Custom);
    const double in = view->zoomFactor();
    EXPECT_GT(in, 0.1);
    EXPECT_LT(in, 1.0) << "from the fitted page, not from 100 %";
    QTest::keySequence(view, QKeySequence::ZoomOut);
    // One step in multiplies by 1.25 and one step out by 0.8, its inverse, so the two bring back
    // the fitted size: 0.4 goes to 0.5 and returns to 0.4.
    EXPECT_NEAR(view->zoomFactor(), in * 0.8, 1e-9);
    EXPECT_EQ(w->LB_Zoom()->text(), QString::number(qRound(view->zoomFactor() * 100)) + u'%');
    screenshot(w.get(), QStringLiteral("pdf-viewer-fitted"));
}

TEST_F(DocumentViewersTest, ADamagedPdfSaysSoAndAFailedFetchStaysEmpty)
{
    // A PDF keeps its cross-reference table at the end, so its first 700 bytes leave the document
    // without one.
    addAttachment(QStringLiteral("{4D5E6F70-0000-4000-8000-000000000004}.pdf"),
                  demoFile("report.pdf").left(700), QStringLiteral("坏报告.pdf"), 0);
    loadList(list);
    auto w = open<TFrm_Clt_PicFilePDF>(QStringLiteral("坏报告.pdf"));
    EXPECT_EQ(w->notice(), QStringLiteral("PDF 文件已损坏或格式无法识别，无法显示！"));
    screenshot(w.get(), QStringLiteral("pdf-viewer-damaged"));
    EXPECT_EQ(w->document()->pageCount(), 0);

    // From here on the file request gets an answer that cannot be parsed, so the failure lies in
    // the fetch and not in the PDF.
    server.setCannedReply(QStringLiteral("AA_GetFile"), "not json");
    auto failed = open<TFrm_Clt_PicFilePDF>(QStringLiteral("可乐质检报告.pdf"));
    EXPECT_EQ(failed->document()->pageCount(), 0);
    // A failed fetch says nothing about the file, so no damage notice is shown. The file's details
    // still appear in the panel, and the window must not stay disabled.
    EXPECT_TRUE(failed->notice().isEmpty());
    EXPECT_TRUE(failed->RichEdit1()->toPlainText().contains(QStringLiteral("可乐质检报告.pdf")));
    EXPECT_TRUE(failed->isEnabled());
    EXPECT_TRUE(messages.texts().isEmpty());
}

TEST_F(DocumentViewersTest, TheReceiveSpeedIsSafeAtZeroMilliseconds)
{
    auto w = open<TFrm_Clt_PicFilePDF>(QStringLiteral("可乐质检报告.pdf"));
    const QDateTime now = QDateTime::currentDateTime();
    // With the clock stopped at the start time, exactly 0 ms have passed and a speed would mean
    // dividing by zero. The label must stay empty while the bar still moves.
    Clock::setFixed(now);
    w->StartTick = now.toMSecsSinceEpoch();
    w->LB_Progress()->clear();
    w->NHP_File1ReceiveData(10000, 4096);
    EXPECT_EQ(w->LB_Progress()->text(), QString());
    EXPECT_EQ(w->PB_Progress()->maximum(), 10000);
    EXPECT_EQ(w->PB_Progress()->value(), 4096);
    Clock::setFixed(now.addMSecs(1000));
    w->NHP_File1ReceiveData(10000, 3 * 1024);
    // 3 * 1024 bytes in 1000 ms make 3 K in one second.
    EXPECT_EQ(w->LB_Progress()->text(), QStringLiteral("3K/s"));
    // The fixed time belongs to the class and not to this viewer, so it would carry over into
    // later tests.
    Clock::clearFixed();
}

} // namespace

namespace {

// A converter that starts and never finishes, in place of LibreOffice on the search path:
// the operator's Esc on the wait window ends it, and the viewer closes without a notice.
TEST_F(DocumentViewersTest, ACancelEndsAConversionThatNeverFinishes)
{
    // Writer is listed so that the component check passes and the program is really started. With
    // exec, sleep takes the place of the shell, so ending the process leaves no child running.
    FakeOffice fake({"calc", "writer"}, "exec sleep 600");
    ASSERT_TRUE(fake.isValid());
    ASSERT_EQ(OfficeConverter::program(), fake.program());

    WaitWindowCancel wait;
    // open() cannot be used, as it would wait for a load that does not end by itself.
    auto w = viewerOf<TFrm_Clt_PicFileDoc>(list, QStringLiteral("供货合同.docx"));
    w->show();
    // Esc is pressed only once the converter runs; earlier it would test cancelling before the
    // conversion.
    ASSERT_TRUE(QTest::qWaitFor([&] { return fake.started(); }, 15000));
    wait.press(WaitWindowCancel::Press::Esc);
    EXPECT_TRUE(wait.hadKeyboard);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !w->isVisible(); }, 15000));
    // The workers have to be finished before the final state is read, as one still running could
    // change it.
    ASSERT_TRUE(WorkerRegistry::instance().waitForAll(60000));
    EXPECT_FALSE(w->isVisible());
    EXPECT_FALSE(w->loading());
    EXPECT_TRUE(w->notice().isEmpty());
    EXPECT_EQ(w->loadedFormat(), QString());
    EXPECT_TRUE(messages.texts().isEmpty());
}

} // namespace
