/*
 * Drives the picture viewer window with keys and clicks and checks what the operator would see:
 * the picture, the notice, the status labels, the buttons and the saved file. The viewer works on
 * the same table as the test: it puts a filter on it and moves its current row, so navigation can
 * be read back from the table. Downloads run while the event loop turns, so a step that starts one
 * is followed by a wait before the picture is read. Two tests hold the server's replies back to
 * close the window in the middle of a download, and others feed it failed parts and damaged files.
 */
#include "attachments/AttachmentInfoPanel.h"
#include "attachments/PictureView.h"
#include "attachments/TFrm_Clt_PicFile2.h"
#include "core/runtime/Clock.h"
#include "core/session/Rights.h"
#include "platform/net/Base64.h"
#include "tests/attachments/AttachmentsFixture.h"
#include "tests/support/ResourceCap.h"
#include "tests/support/WaitWindowCancel.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QStatusBar>
#include <QTest>
#include <QTextBlock>
#include <QToolButton>

namespace {

// Loads the attachment table before a test, and gives the tests ways to open a viewer on it, wait
// for a download and read the viewer's labels and buttons as plain strings.
class PictureViewerTest : public AttachmentsFixture
{
protected:
    void SetUp() override
    {
        AttachmentsFixture::SetUp();
        loadList(list);
        // The row counts in the tests rest on these 12 rows: 3 remain under the viewer's filter,
        // and all 12 must be back once it is closed.
        ASSERT_EQ(list.rowCount(), 12);
    }
    void TearDown() override
    {
        // The asker is static and the export test's lambdas refer to that test's local variables,
        // so it must not outlive the test.
        TFrm_Clt_PicFile2::SetSavePathAsker({});
        AttachmentsFixture::TearDown();
    }

    // Opens the viewer on the attachment of that name and waits for its first download.
    std::unique_ptr<TFrm_Clt_PicFile2> open(const QString &userName)
    {
        auto w = std::make_unique<TFrm_Clt_PicFile2>();
        w->ReferBillType = 0;
        w->PicFileID = idOf(list, userName);
        w->FileUid = storedNameOf(list, w->PicFileID);
        w->FDM_Master1 = &list;
        // The spy has to exist before show(), which starts the download; connected later, it could
        // miss the signal and wait out the 30 seconds.
        QSignalSpy done(w.get(), &TFrm_Clt_PicFile2::downloadFinished);
        w->show();
        // EXPECT rather than ASSERT, because ASSERT returns without a value and this method has to
        // return the window.
        EXPECT_TRUE(done.wait(30000));
        return w;
    }
    // Waits only if a download is running. The finish signal comes once per download, so waiting
    // after it has ended, or after a step that started none, would last the full 30 seconds and
    // fail.
    static void waitDownload(TFrm_Clt_PicFile2 &w)
    {
        QSignalSpy done(&w, &TFrm_Clt_PicFile2::downloadFinished);
        if (w.downloading()) {
            EXPECT_TRUE(done.wait(30000));
        }
    }
    static QString panel(TFrm_Clt_PicFile2 &w, int index)
    {
        const QList<QLabel *> labels = w.StatusBar1()->findChildren<QLabel *>();
        // value() gives a null pointer for an index past the end, so a missing label reads as
        // empty text instead of stopping the run.
        return labels.value(index) ? labels[index]->text() : QString();
    }
    // One digit per button in the order first, prior, next, last, with 1 for enabled: "0011" on
    // the first picture, "1111" in the middle, "1100" on the last.
    static QString buttons(TFrm_Clt_PicFile2 &w)
    {
        QString s;
        for (QToolButton *b : {w.SpBtFirst(), w.SpBtPrior(), w.SpBtNext(), w.SpBtLast()})
            s += b->isEnabled() ? u'1' : u'0';
        return s;
    }
    QString currentName() { return list.fieldValue(QStringLiteral("username")).toString(); }

    // The viewer keeps a pointer to this table. The windows are locals of the test bodies, so they
    // are gone before this member is destroyed.
    MemTable list;
};

// Walks over all three pictures and back. Five pictures are shown in turn (open, Right, last,
// Left, first), which gives the 25 requests counted at the end; the Right key pressed on the last
// picture must add none.
TEST_F(PictureViewerTest, StepsThroughThePicturesAndThePhotoshopDocumentOnly)
{
    auto w = open(QStringLiteral("可乐产品图.png"));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("原始图片"));
    EXPECT_TRUE(list.filtered());
    // The second condition lets a Photoshop document through even when its showflag is not 1; the
    // comparison is made on the upper-case file type.
    EXPECT_EQ(list.filterText(), QStringLiteral("(showflag=1 or upper(filetype)='.PSD')"));
    EXPECT_EQ(w->RowCount, 3);
    EXPECT_EQ(panel(*w, 0), QStringLiteral("总张数：3"));
    EXPECT_EQ(panel(*w, 1), QStringLiteral("当前张：1"));
    EXPECT_EQ(buttons(*w), QStringLiteral("0011"));
    EXPECT_EQ(w->ImageEnView1()->image().size(), QSize(480, 320));
    EXPECT_TRUE(w->ImageEnView1()->notice().isEmpty());
    EXPECT_FALSE(w->PL_Progress()->isVisible());
    EXPECT_TRUE(w->isEnabled());
    screenshot(w.get(), QStringLiteral("picture-viewer-png"));

    // The arrow keys, sent to the information panel, still navigate.
    QTest::keyClick(w->RichEdit1(), Qt::Key_Right);
    waitDownload(*w);
    EXPECT_EQ(currentName(), QStringLiteral("可乐整箱.jpg"));
    EXPECT_EQ(panel(*w, 1), QStringLiteral("当前张：2"));
    EXPECT_EQ(buttons(*w), QStringLiteral("1111"));
    EXPECT_EQ(w->ImageEnView1()->image().size(), QSize(640, 400));

    QTest::mouseClick(w->SpBtLast(), Qt::LeftButton);
    waitDownload(*w);
    EXPECT_EQ(currentName(), QStringLiteral("夏日促销海报.psd"));
    EXPECT_EQ(buttons(*w), QStringLiteral("1100"));
    EXPECT_EQ(w->ImageEnView1()->image().size(), QSize(400, 300));
    QTest::keyClick(w.get(), Qt::Key_Right); // nothing further
    EXPECT_FALSE(w->downloading());
    EXPECT_EQ(panel(*w, 1), QStringLiteral("当前张：3"));

    QTest::keyClick(w.get(), Qt::Key_Left);
    waitDownload(*w);
    EXPECT_EQ(currentName(), QStringLiteral("可乐整箱.jpg"));
    QTest::mouseClick(w->SpBtFirst(), Qt::LeftButton);
    waitDownload(*w);
    EXPECT_EQ(currentName(), QStringLiteral("可乐产品图.png"));
    EXPECT_EQ(buttons(*w), QStringLiteral("0011"));
    // One size and four part requests per picture shown.
    EXPECT_EQ(requests(QStringLiteral("AA_GetFile_Thread")).size(), 5 * 5);
    EXPECT_TRUE(messages.texts().isEmpty());
}

TEST_F(PictureViewerTest, ClosingSwitchesTheFilterOffOnTheLastViewedPicture)
{
    auto w = open(QStringLiteral("可乐整箱.jpg"));
    // Opened on the second of the three filtered pictures, so one Right leads to the Photoshop
    // document, the last one.
    EXPECT_EQ(list.rowCount(), 3);
    QTest::keyClick(w.get(), Qt::Key_Right);
    waitDownload(*w);
    const int psd = idOf(list, QStringLiteral("夏日促销海报.psd"));
    QTest::keyClick(w.get(), Qt::Key_Escape);
    EXPECT_FALSE(w->isVisible());
    EXPECT_FALSE(list.filtered());
    EXPECT_EQ(list.rowCount(), 12);
    // Switching the filter off brings 9 rows back around the current one; the table must still
    // stand on the picture viewed last, not on its first row.
    EXPECT_EQ(list.fieldValue(QStringLiteral("picfileid")).toInt(), psd);
    EXPECT_FALSE(w->ImageEnView1()->hasImage());
}

TEST_F(PictureViewerTest, WithOnePictureNoButtonAndNoArrowMoves)
{
    // A table holding the one picture of another record.
    MemTable one;
    SrvGetPackData(one, client, 0, QStringLiteral("v_aa_picfilelist a"), QStringLiteral("*"),
                   QStringLiteral("picfileid asc"), 1,
                   QStringLiteral("picfileid=%1").arg(idOf(list, QStringLiteral("可乐整箱.jpg"))));
    ASSERT_EQ(one.rowCount(), 1);
    TFrm_Clt_PicFile2 w;
    w.FDM_Master1 = &one;
    w.PicFileID = one.fieldValue(QStringLiteral("picfileid")).toInt();
    QSignalSpy done(&w, &TFrm_Clt_PicFile2::downloadFinished);
    w.show();
    ASSERT_TRUE(done.wait(30000));
    EXPECT_EQ(buttons(w), QStringLiteral("0000"));
    QTest::keyClick(&w, Qt::Key_Left);
    QTest::keyClick(&w, Qt::Key_Right);
    EXPECT_FALSE(w.downloading());
    // The spy has counted since show(), so a second download finished by either arrow key would
    // make this 2.
    EXPECT_EQ(done.count(), 1);
}

TEST_F(PictureViewerTest, UpAndDownRotateAndTheExportWritesThePictureAsShown)
{
    auto w = open(QStringLiteral("可乐产品图.png"));
    const QImage first = w->ImageEnView1()->image();
    QTest::keyClick(w.get(), Qt::Key_Up);
    EXPECT_EQ(w->ImageEnView1()->image().size(), QSize(320, 480));
    QTest::keyClick(w.get(), Qt::Key_Down);
    EXPECT_EQ(w->ImageEnView1()->image(), first);
    // Up and Down have cancelled each other out, so this single quarter turn is what the export
    // below must contain: 480 x 320 becomes 320 x 480.
    QTest::keyClick(w.get(), Qt::Key_Down);

    QString askedFilter;
    const QString target = appDir.path() + QStringLiteral("/导出.png");
    // Takes the place of the save question: it records the offered filter and answers with a fixed
    // path. An empty answer stands for a cancelled question.
    TFrm_Clt_PicFile2::SetSavePathAsker([&](QWidget *, const QString &filter) {
        askedFilter = filter;
        return target;
    });
    QTest::mouseClick(w->ToolButton5(), Qt::LeftButton);
    EXPECT_TRUE(askedFilter.contains(QStringLiteral("*.png")));
    EXPECT_TRUE(askedFilter.contains(QStringLiteral("*.jpg")));
    const QImage saved(target);
    ASSERT_EQ(saved.size(), QSize(320, 480));
    // Turned clockwise: the picture's top-right marker is now at the bottom right.
    EXPECT_EQ(saved.convertToFormat(QImage::Format_RGB32),
              first.transformed(QTransform().rotate(90)).convertToFormat(QImage::Format_RGB32));

    // A cancelled question writes nothing; the operator without the export right is refused.
    TFrm_Clt_PicFile2::SetSavePathAsker([](QWidget *, const QString &) { return QString(); });
    // The first export left this file behind; without removing it, the check after the cancelled
    // question would find the old one.
    QFile::remove(target);
    QTest::mouseClick(w->ToolButton5(), Qt::LeftButton);
    EXPECT_FALSE(QFile::exists(target));
    // From here on the operator holds only 0101002, while the export asks for 0101010. The counter
    // shows that the refusal comes before the question for a path.
    session().RightName = QStringLiteral("业务员");
    session().RightDetail = QStringLiteral("0101002");
    int asked = 0;
    TFrm_Clt_PicFile2::SetSavePathAsker([&](QWidget *, const QString &) {
        ++asked;
        return target;
    });
    QTest::mouseClick(w->ToolButton5(), Qt::LeftButton);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(messages.texts(), QStringList{RightRefusal(QStringLiteral("0101010"), RefusalPath::BaseData)});
    EXPECT_TRUE(messages.texts().value(0).contains(QStringLiteral("产品图文中添加【导出】权限")));
}

TEST_F(PictureViewerTest, TheInformationPanelListsTheRowWithItsLabelsInTheWindowTextColour)
{
    auto w = open(QStringLiteral("可乐产品图.png"));
    AttachmentInfoPanel *p = w->RichEdit1();
    EXPECT_EQ(p->toPlainText(),
              QStringLiteral("编号：\nSP0001\n\n名称：\n可乐\n\n图片名称：\n可乐产品图.png\n\n"
                             "备注：\n正面\n\n文件大小：\n30K"));
    QTextCursor c(p->document());
    const QColor label = p->palette().color(QPalette::WindowText);
    // Goes through the text line by line and checks the colour of each fragment, so a line
    // coloured only in part would fail as well.
    for (QTextBlock b = p->document()->begin(); b.isValid(); b = b.next()) {
        if (b.text().isEmpty())
            continue;
        // Labels are told from values by the full-width colon at their end; this works because no
        // value in this row ends with one.
        const bool isLabel = b.text().endsWith(u'：');
        for (auto it = b.begin(); !it.atEnd(); ++it)
            EXPECT_EQ(it.fragment().charFormat().foreground().color(),
                      isLabel ? label : AttachmentInfoPanel::valueColour())
                << b.text().toStdString();
    }
    // A cursor left at the end of the inserted text could scroll a long panel away from its first
    // lines.
    EXPECT_EQ(p->textCursor().position(), 0);
}

TEST_F(PictureViewerTest, AFailedPartShowsNoMessageAndNoPictureButFillsThePanel)
{
    // The file travels as Base64 text in four parts, so positions are counted in the encoded text.
    // A quarter of its length is where the second part starts, and only that part's request gets
    // the failing reply. The comma after the number keeps it from matching a longer number with
    // the same first digits.
    const QByteArray text = Base64::encode(demoFile("box.jpg"));
    server.setCannedReply(QStringLiteral("AA_GetFile_Thread"), "{\"result\":\"no\"}", 200,
                          "\"startpos\":" + QByteArray::number(text.size() / 4) + ",");
    auto w = open(QStringLiteral("可乐整箱.jpg"));
    EXPECT_FALSE(w->ImageEnView1()->hasImage());
    EXPECT_TRUE(w->ImageEnView1()->notice().isEmpty());
    EXPECT_TRUE(messages.texts().isEmpty());
    EXPECT_TRUE(w->RichEdit1()->toPlainText().contains(QStringLiteral("可乐整箱.jpg")));
    EXPECT_TRUE(w->isEnabled());
    EXPECT_TRUE(tmpFiles().isEmpty());
    // The next show of the same picture is whole again.
    QTest::keyClick(w.get(), Qt::Key_Right);
    // Right and then Left makes the viewer download the same picture anew, this time with all its
    // parts.
    waitDownload(*w);
    QTest::keyClick(w.get(), Qt::Key_Left);
    waitDownload(*w);
    EXPECT_EQ(w->ImageEnView1()->image().size(), QSize(640, 400));
}

TEST_F(PictureViewerTest, ADamagedPictureOfEachKindShowsANoticeAndNoBox)
{
    const struct
    {
        // The stored name is 38 characters of braced identifier, a dot and the extension, so
        // mid(39) leaves "png", "jpg" or "psd", which serves as the user name to open by.
        const char *name;
        // Each sample keeps the opening bytes of its format, so the kind is still recognisable and
        // the damage lies further in.
        QByteArray bytes;
    } damaged[] = {
        {"{3C4D5E6F-0000-4000-8000-000000000001}.png", demoFile("cola.png").left(600)},
        {"{3C4D5E6F-0000-4000-8000-000000000002}.jpg", QByteArray("\xff\xd8\xff\xe0") + QByteArray(900, 'x')},
        {"{3C4D5E6F-0000-4000-8000-000000000003}.psd", demoFile("poster.psd").left(5000)},
    };
    for (const auto &d : damaged)
        addAttachment(QLatin1String(d.name), d.bytes, QLatin1String(d.name).mid(39), 1);
    // The table is a copy taken in SetUp; the new rows have to be loaded before open() can look up
    // their ids.
    loadList(list);
    for (const auto &d : damaged) {
        auto w = open(QLatin1String(d.name).mid(39));
        EXPECT_FALSE(w->ImageEnView1()->hasImage()) << d.name;
        EXPECT_EQ(w->ImageEnView1()->notice(), QStringLiteral("图片文件已损坏或格式无法识别，无法显示！"))
            << d.name;
        screenshot(w.get(), QStringLiteral("picture-viewer-damaged"));
        w->reject();
    }
    EXPECT_TRUE(messages.texts().isEmpty());
}

// Calls the progress handler directly under a fixed clock, so that the speeds are exact. A
// reported amount replaces the part's earlier one, and the speed is the sum over the parts divided
// by the elapsed time.
TEST_F(PictureViewerTest, SpeedIsSafeAtZeroMillisecondsAndCountsAllParts)
{
    auto w = open(QStringLiteral("可乐产品图.png"));
    const QDateTime now = QDateTime::currentDateTime();
    Clock::setFixed(now);
    w->StartTick = now.toMSecsSinceEpoch();
    w->PartReceived.fill(0);
    w->LB_Progress()->clear();
    // Starts as true so that the check below proves the handler writes false itself.
    bool abort = true;
    w->PartProgress(0, 0, 5000, &abort);
    EXPECT_FALSE(abort);
    EXPECT_EQ(w->ElapsedMs, 0);
    // With no time elapsed there is no speed to work out, so the label stays empty.
    EXPECT_EQ(w->LB_Progress()->text(), QString());
    Clock::setFixed(now.addMSecs(1000));
    w->PartProgress(0, 0, 1024, &abort);
    w->PartProgress(2, 0, 2048, &abort);
    // Part 0 went from 5000 to 1024 and part 2 stands at 2048, which makes 3072; adding up the
    // reports instead would have given 8072. Over one second that is 3K/s.
    EXPECT_EQ(w->TotalReceived, 3072);
    EXPECT_EQ(w->LB_Progress()->text(), QStringLiteral("3K/s"));
    w->PartProgress(2, 0, 0, &abort);
    EXPECT_EQ(w->LB_Progress()->text(), QStringLiteral("1K/s"));
    // Only 1000 bytes remain in the sum, less than one K of 1024, and the speed is cut down to
    // whole K, not rounded.
    w->PartProgress(0, 0, 1000, &abort);
    EXPECT_EQ(w->LB_Progress()->text(), QStringLiteral("0K/s"));
    // The fixed time is set through a static call and would otherwise carry over into later tests.
    Clock::clearFixed();
}

TEST_F(PictureViewerTest, ClosingDuringADownloadCancelsItAndLeavesNoFile)
{
    const QString name = QStringLiteral("{2B3C4D5E-0000-4000-8000-000000000030}.png");
    addAttachment(name, randomBytes(3 * 1024 * 1024), QStringLiteral("超大图.png"), 1);
    loadList(list);
    // Built by hand because open() waits for the download to finish, and here the window has to be
    // closed before that.
    auto w = std::make_unique<TFrm_Clt_PicFile2>();
    w->PicFileID = idOf(list, QStringLiteral("超大图.png"));
    w->FDM_Master1 = &list;
    // Every reply is held back for a while: the close comes while the four parts are awaited.
    server.setStall(5, 4000);
    w->show();
    // Five requests in the journal mean that the size was answered and all four parts are now
    // under way.
    QTRY_VERIFY_WITH_TIMEOUT(server.journal().forEndpoint(QStringLiteral("AA_GetFile_Thread")).size() == 5,
                             15000);
    EXPECT_FALSE(w->isEnabled());
    QElapsedTimer closing;
    closing.start();
    w->close();
    QTRY_VERIFY_WITH_TIMEOUT(!w->isVisible(), 15000);
    // The bound lies below the 4000 ms for which replies are held, so a close that waited for the
    // parts would exceed it.
    EXPECT_LT(closing.elapsed(), 3000); // the parts were ended, not waited for
    EXPECT_FALSE(w->downloading());
    EXPECT_FALSE(list.filtered());
    EXPECT_TRUE(tmpFiles().isEmpty());
    EXPECT_TRUE(messages.texts().isEmpty());
}

// The server never answers the download's first request: Esc on the wait window ends it
// and the viewer closes, long before the client's time-out of 30 s, with no part asked
// for, no file left and no box.
TEST_F(PictureViewerTest, ACancelFromTheWaitWindowEndsTheDownloadAndClosesTheViewer)
{
    WaitWindowCancel wait;
    // The window is not shown yet, which leaves time to set the stall before the first request
    // goes out.
    auto w = viewerOf<TFrm_Clt_PicFile2>(list, QStringLiteral("可乐产品图.png"));
    server.setStall(1, -1);
    w->show();
    const auto asked = [this] {
        return server.journal().forEndpoint(QStringLiteral("AA_GetFile_Thread")).size();
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return asked() == 1; }, 15000));
    ASSERT_TRUE(w->downloading());
    wait.press(WaitWindowCancel::Press::Esc);
    EXPECT_TRUE(wait.offered);
    EXPECT_TRUE(wait.hadKeyboard);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !w->isVisible(); }, 15000));
    // The window can be hidden before its worker has ended. Requests and temporary files are
    // checked only after all workers are done, so that a late one cannot slip past.
    ASSERT_TRUE(WorkerRegistry::instance().waitForAll(60000));
    EXPECT_FALSE(w->isVisible());
    // Still only the size request: the cancel came before any part was asked for.
    EXPECT_EQ(asked(), 1);
    EXPECT_FALSE(w->ImageEnView1()->hasImage());
    EXPECT_FALSE(list.filtered());
    EXPECT_FALSE(Frm_WaitLoading1->isVisible());
    EXPECT_TRUE(tmpFiles().isEmpty());
    EXPECT_TRUE(messages.texts().isEmpty());
}

TEST_F(PictureViewerTest, AtTenTwentyFourByHundredSixtyEightEverythingFits)
{
    session().MainClientWidth = 1024;
    // Leaves 608 pixels of height for the viewer, taking 160 off the 768 of the screen.
    session().MainClientHeight = 768 - 160;
    auto w = open(QStringLiteral("夏日促销海报.psd"));
    EXPECT_GE(w->width(), 835);
    EXPECT_GE(w->height(), 500);
    EXPECT_LE(w->width(), 1024);
    for (QWidget *c : std::initializer_list<QWidget *>{w->SpBtFirst(), w->ToolButton4(), w->RichEdit1()})
        EXPECT_TRUE(w->rect().contains(c->mapTo(w.get(), c->rect().bottomRight())));
    // Fitted: the whole picture is seen, nothing cropped.
    const double zoom = w->ImageEnView1()->zoom();
    // The picture is 400 x 300, so its shown size is that times the zoom; the extra pixel allows
    // for rounding.
    EXPECT_LE(400 * zoom, w->ImageEnView1()->viewport()->width() + 1);
    EXPECT_LE(300 * zoom, w->ImageEnView1()->viewport()->height() + 1);
    screenshot(w.get(), QStringLiteral("picture-viewer-psd-1024"));
}

} // namespace

namespace {

QByteArray damagedFile(const QString &name)
{
    QFile f(QStringLiteral(DELIVERY_SOURCE_DIR "/tests/data/damaged-files/") + name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList damagedPictures()
{
    // The folder holds damaged files of other kinds too or may gain them; the pattern keeps to the
    // Photoshop ones.
    return QDir(QStringLiteral(DELIVERY_SOURCE_DIR "/tests/data/damaged-files"))
        .entryList({QStringLiteral("psd-*.psd")}, QDir::Files);
}

// The damaged Photoshop files of the regression set, opened in the viewer: each shows the
// viewer's notice, no box, and the process stays within 200 MB of what it held before.
TEST_F(PictureViewerTest, DamagedPhotoshopFilesOfTheRegressionSetShowTheNotice)
{
    const QStringList names = damagedPictures();
    // Without a fixed count, an empty or misplaced folder would let the loops run zero times and
    // the test pass.
    ASSERT_EQ(names.size(), 11);
    for (int i = 0; i < names.size(); ++i)
        addAttachment(
            QStringLiteral("{3C4D5E6F-0000-4000-8000-0000000001%1}.psd").arg(i, 2, 10, QLatin1Char('0')),
            damagedFile(names.at(i)), names.at(i), 1);
    loadList(list);
    // Taken after the files are stored and listed, so their cost is not charged to the viewer. A
    // peak never falls, so one reading after the loop covers all the files.
    const qint64 before = ResourceCap::peakResidentBytes();
    for (const QString &name : names) {
        auto w = open(name);
        EXPECT_FALSE(w->ImageEnView1()->hasImage()) << name.toStdString();
        EXPECT_EQ(w->ImageEnView1()->notice(), QStringLiteral("图片文件已损坏或格式无法识别，无法显示！"))
            << name.toStdString();
        w->reject();
    }
    EXPECT_TRUE(messages.texts().isEmpty());
    // Sanitizers use a good deal of memory themselves, so the bound of 200 << 20 bytes is checked
    // only in plain builds.
    if (!ResourceCap::sanitized()) {
        EXPECT_LT(ResourceCap::peakResidentBytes() - before, 200ll << 20);
    }
}

} // namespace
