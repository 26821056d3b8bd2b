/*
 * Drives the attachment gallery window against a test server and its database. open() shows the
 * window on one record and waits for the load to end; the tests then compare thumbnails, status
 * panels, recorded messages and the requests in the server's journal. Viewers and the editor can
 * be replaced in the shared window factory registry, which is why teardown registers the real ones
 * again. A test that counts requests either clears the journal first or counts from the window's
 * first load.
 */
#include "attachments/AttachmentsWindowFactories.h"
#include "attachments/FileTypeIcons.h"
#include "attachments/PictureView.h"
#include "attachments/TFrm_Clt_PicFile1.h"
#include "attachments/TFrm_Clt_PicFile2.h"
#include "attachments/ThumbnailView.h"
#include "core/runtime/WindowFactoryRegistry.h"
#include "core/session/WindowUtils.h"
#include "tests/attachments/AttachmentsFixture.h"
#include "tests/support/ModalDriver.h"
#include "tests/support/ResourceCap.h"
#include "tests/support/WaitWindowCancel.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QTimer>
#include <QToolButton>

namespace {

// What a stand-in window was opened with.
struct OpenedWindow
{
    QString name;
    QVariantMap members;
};

class GalleryTest : public AttachmentsFixture
{
protected:
    void SetUp() override
    {
        AttachmentsFixture::SetUp();
        RegisterAttachmentsWindows(WindowFactoryRegistry::instance());
        // The icons have to be on disk before a window loads, because a row whose icon is missing
        // gets no thumbnail and the expected counts would drop. A failed ASSERT here also keeps
        // the test body from running.
        ASSERT_TRUE(FileTypeIcons::writeAll(appDir.path() + QStringLiteral("/Filetype")));
    }
    void TearDown() override
    {
        // The real windows again for the next test.
        RegisterAttachmentsWindows(WindowFactoryRegistry::instance());
        // The asker is static and outlives the window. The one installed by a test captures that
        // test's local variables by reference, and they are gone by now, so it is replaced with an
        // empty one.
        TFrm_Clt_PicFile1::SetSavePathAsker({});
        AttachmentsFixture::TearDown();
    }

    // One id serves as master and detail id. The three Refer fields are set before show(), which
    // starts the load they select. The checks are EXPECT because a function that returns a value
    // cannot use ASSERT.
    std::unique_ptr<TFrm_Clt_PicFile1> open(int goodsId = 1)
    {
        auto w = std::make_unique<TFrm_Clt_PicFile1>();
        w->ReferBillType = 0;
        w->ReferMasterID = goodsId;
        w->ReferDetailID = goodsId;
        QSignalSpy done(w.get(), &TFrm_Clt_PicFile1::workFinished);
        w->show();
        // wait() counts only signals that arrive after it is called, so this relies on the load
        // ending from the event loop and not inside show(). The limit is two minutes.
        EXPECT_TRUE(done.wait(120000));
        return w;
    }
    static void waitIdle(TFrm_Clt_PicFile1 &w)
    {
        // An idle window sends no further signal, so waiting on it would use up the whole two
        // minutes and then fail the test.
        if (!w.busy())
            return;
        QSignalSpy done(&w, &TFrm_Clt_PicFile1::workFinished);
        EXPECT_TRUE(done.wait(120000));
    }
    static QStringList infoTexts(const TFrm_Clt_PicFile1 &w)
    {
        QStringList out;
        for (int i = 0; i < w.ImageEnMView1()->thumbnailCount(); ++i)
            out.append(w.ImageEnMView1()->infoText(i));
        return out;
    }
    // Compares the record's plain name and not the info text, which carries a mark in front for
    // default attachments. Returns the first match, or -1; callers check for -1 before they use
    // the index on the view.
    static int indexOf(const TFrm_Clt_PicFile1 &w, const QString &userName)
    {
        for (int i = 0; i < w.ImageEnMView1()->thumbnailCount(); ++i)
            if (w.ImageEnMView1()->thumbRecord(i).username == userName)
                return i;
        return -1;
    }
    // Stand-ins for the viewers and the editor: they note how they were opened and close.
    void standIns(const QStringList &names, bool editorSaves = false)
    {
        // Adding under a name that is already registered takes the place of the real window. The
        // factory captures this to record into opened, so it must not stay in the registry once
        // the test object is destroyed.
        for (const QString &name : names)
            WindowFactoryRegistry::instance().add(
                name, [this, name, editorSaves](QWidget *owner, const QVariantMap &members) -> QDialog * {
                    opened.append({name, members});
                    auto *d = new QDialog(owner);
                    // Tells the gallery whether the editor saved. With true it loads its list
                    // again after the dialog closes, which the add and edit test counts on.
                    d->setProperty("Saved", editorSaves);
                    // The zero timer fires once the dialog's own event loop runs, so the modal
                    // call returns by itself and the test goes on without anyone pressing a
                    // button.
                    QTimer::singleShot(0, d, &QDialog::accept);
                    return d;
                });
    }
    void setConfidential(const QString &userName)
    {
        // Sets the flag that the restricted condition bm=0 filters on: a row with -1 drops out of
        // the list for an operator without the right.
        db->database().exec(
            QStringLiteral("update aa_picfile set bm = -1 where username = '%1'").arg(userName));
    }
    qsizetype requestCount(const QString &endpoint) { return server.journal().forEndpoint(endpoint).size(); }

    QList<OpenedWindow> opened;
};

TEST_F(GalleryTest, ARecordWithoutAttachmentsShowsZeroAndIgnoresOpenAndExport)
{
    auto w = open(2);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("图文管理"));
    EXPECT_EQ(w->ImageEnMView1()->thumbnailCount(), 0);
    EXPECT_EQ(w->statusPanel(0)->text(), QStringLiteral("总数：0"));
    // The current panel counts from one, so 0 stands for no selection.
    EXPECT_EQ(w->statusPanel(1)->text(), QStringLiteral("当前：0"));
    EXPECT_TRUE(w->PL_Progress()->isHidden());
    // Forgets the requests of the load, so that what is counted below can only come from the open
    // and export calls.
    server.journal().clear();
    w->ImageEnMView1DblClick();
    w->N10Click();
    EXPECT_FALSE(w->busy());
    EXPECT_TRUE(messages.texts().isEmpty());
    EXPECT_EQ(server.journal().forEndpoint(QStringLiteral("AA_GetFile")).size(), 0);
}

TEST_F(GalleryTest, DefaultsComeFirstMarkedAndEveryThumbnailKeepsItsRecord)
{
    auto w = open();
    ThumbnailView *view = w->ImageEnMView1();
    ASSERT_EQ(view->thumbnailCount(), 12);
    EXPECT_EQ(w->statusPanel(0)->text(), QStringLiteral("总数：12"));
    EXPECT_EQ(w->statusPanel(1)->text(), QStringLiteral("当前：1"));
    EXPECT_EQ(view->selectedIndex(), 0);
    const QStringList texts = infoTexts(*w);
    // The mark belongs to the info text alone and goes with a defaultflag of -1; below, record 1
    // has -1 and record 2 has 0. The two defaults take the first two places.
    EXPECT_EQ(texts.mid(0, 2),
              (QStringList{QStringLiteral("【√】可乐产品说明.txt"), QStringLiteral("【√】可乐产品图.png")}));
    for (const QString &t : texts.mid(2))
        EXPECT_FALSE(t.startsWith(QStringLiteral("【√】"))) << t.toStdString();
    EXPECT_EQ(view->bottomText(1), QStringLiteral("正面"));
    EXPECT_EQ(view->bottomText(0), QStringLiteral(" ")); // an empty remark
    // One request per row, each for the gallery copy.
    const QList<JsonValue> files = requests(QStringLiteral("AA_GetFile"));
    ASSERT_EQ(files.size(), 12);
    for (const JsonValue &f : files)
        EXPECT_TRUE(f.find(QLatin1String("fileuid"))->text().startsWith(u"l_"));

    // The expected id and stored name come from a list loaded separately, so the thumbnail's
    // record is not merely compared with the window's own data.
    MemTable list;
    loadList(list);
    const int cola = idOf(list, QStringLiteral("可乐产品图.png"));
    const ThumbRecord r = view->thumbRecord(1);
    EXPECT_EQ(r.picfileid, QString::number(cola));
    EXPECT_EQ(r.filename, storedNameOf(list, cola));
    EXPECT_EQ(r.referbilltype, QStringLiteral("0"));
    EXPECT_EQ(r.refermasterid, QStringLiteral("1"));
    EXPECT_EQ(r.showflag, QStringLiteral("1"));
    EXPECT_EQ(r.defaultflag, QStringLiteral("-1"));
    EXPECT_EQ(r.filetype, QStringLiteral(".png"));
    EXPECT_EQ(view->thumbRecord(2).defaultflag, QStringLiteral("0"));

    // The .ini file shows the text icon.
    const int ini = indexOf(*w, QStringLiteral("可乐参数.ini"));
    ASSERT_GE(ini, 0);
    const QImage shown = view->item(ini)->data(ThumbnailView::kPictureRole).value<QImage>();
    const QImage txt(appDir.path() + QStringLiteral("/Filetype/.txt.png"));
    // QImage compares images of different formats as unequal, so both sides are converted to one
    // format before their pixels are compared.
    EXPECT_EQ(shown.convertToFormat(QImage::Format_ARGB32), txt.convertToFormat(QImage::Format_ARGB32));

    // The fourth thumbnail, reached by keyboard.
    view->setFocus();
    // The selection starts at index 0, so three steps to the right reach index 3, which the panel
    // shows as 4.
    QTest::keyClick(view, Qt::Key_Right);
    QTest::keyClick(view, Qt::Key_Right);
    QTest::keyClick(view, Qt::Key_Right);
    EXPECT_EQ(view->selectedIndex(), 3);
    EXPECT_EQ(w->statusPanel(1)->text(), QStringLiteral("当前：4"));
    screenshot(w.get(), QStringLiteral("gallery"));
}

TEST_F(GalleryTest, AMissingIconLeavesItsRowOutAndTheNextRowsKeepTheirRecords)
{
    // This is the icon used for types that have none of their own, such as .abc. It has to go
    // before the window opens, since the load is what looks for it.
    QFile::remove(appDir.path() + QStringLiteral("/Filetype/.new.png"));
    addAttachment(QStringLiteral("{0D0D0D0D-0000-4000-8000-000000000001}.abc"), "abc",
                  QStringLiteral("未知.abc"), 0);
    const int after = addAttachment(QStringLiteral("{0D0D0D0D-0000-4000-8000-000000000002}.pdf"),
                                    demoFile("report.pdf"), QStringLiteral("后一个.pdf"), 0);
    auto w = open();
    ThumbnailView *view = w->ImageEnMView1();
    // The list has 12 + 2 = 14 rows and the status panel counts them all, but the .abc row gets no
    // cell, which leaves 13. The .pdf is therefore at view index 12 although it is the fourteenth
    // row; a record taken by row number would be the wrong one here.
    ASSERT_EQ(view->thumbnailCount(), 13);
    EXPECT_EQ(w->statusPanel(0)->text(), QStringLiteral("总数：14"));
    EXPECT_EQ(indexOf(*w, QStringLiteral("未知.abc")), -1);
    EXPECT_EQ(view->infoText(12), QStringLiteral("后一个.pdf"));
    EXPECT_EQ(view->thumbRecord(12).picfileid, QString::number(after));
    // With the fallback icon back, the unknown type shows it.
    ASSERT_TRUE(FileTypeIcons::writeAll(appDir.path() + QStringLiteral("/Filetype")));
    QSignalSpy done(w.get(), &TFrm_Clt_PicFile1::workFinished);
    QTest::keyClick(w.get(), Qt::Key_F5);
    ASSERT_TRUE(done.wait(120000));
    EXPECT_EQ(view->thumbnailCount(), 14);
    // The unknown file is back at its own place in the row order, index 12, and pushes the .pdf on
    // to 13.
    EXPECT_EQ(view->infoText(12), QStringLiteral("未知.abc"));
}

// Opens a new window for each set of rights, as the list condition belongs to one opening. The
// session starts with administrator rights. Of the 12 attachments one is made confidential, so the
// operator without the right sees 11, and 12 again once 0102702 is among the rights.
TEST_F(GalleryTest, ConfidentialAttachmentsOnlyWithTheRightOrAsAdministrator)
{
    setConfidential(QStringLiteral("可乐整箱.jpg"));
    {
        auto w = open();
        EXPECT_FALSE(w->ListCondition.contains(QStringLiteral("bm=0")));
        EXPECT_GE(indexOf(*w, QStringLiteral("可乐整箱.jpg")), 0);
    }
    actAs(DemoData::kOperatorId, QStringLiteral("operator"));
    session().RightName = QStringLiteral("业务员");
    session().RightDetail = QStringLiteral("0101002");
    {
        auto w = open();
        EXPECT_EQ(w->ListCondition,
                  QStringLiteral("referbilltype=0 and refermasterid=1 and referdetailid=1 and bm=0"));
        EXPECT_EQ(w->ImageEnMView1()->thumbnailCount(), 11);
        EXPECT_EQ(indexOf(*w, QStringLiteral("可乐整箱.jpg")), -1);
    }
    // The right is granted in the session's text and in the rights table alike, so that what the
    // window reads and what the database holds agree.
    session().RightDetail = QStringLiteral("0101002,0102702");
    db->database().exec(
        QStringLiteral("insert into xt_authoritydetail (staffid, tablecode) values (2, '0102702')"));
    {
        auto w = open();
        EXPECT_FALSE(w->ListCondition.contains(QStringLiteral("bm=0")));
        EXPECT_EQ(w->ImageEnMView1()->thumbnailCount(), 12);
        EXPECT_GE(indexOf(*w, QStringLiteral("可乐整箱.jpg")), 0);
    }
}

TEST_F(GalleryTest, EachKindOpensInItsViewer)
{
    addAttachment(QStringLiteral("{0D0D0D0D-0000-4000-8000-000000000003}.abc"), "abc",
                  QStringLiteral("未知.abc"), 0);
    standIns({AttachmentsWindowNames::PicFile2, AttachmentsWindowNames::PicFilePDF,
              AttachmentsWindowNames::PicFileDoc, AttachmentsWindowNames::PicFileExcel});
    auto w = open();
    // The kind is told by the extension: .psd counts as a picture, both Excel formats share one
    // window, and plain text such as .ini and .xml goes to the document window along with .docx.
    const struct
    {
        const char *userName;
        QString window;
    } cases[] = {
        {"夏日促销海报.psd", AttachmentsWindowNames::PicFile2},
        {"可乐整箱.jpg", AttachmentsWindowNames::PicFile2},
        {"可乐质检报告.pdf", AttachmentsWindowNames::PicFilePDF},
        {"饮料价格表.xlsx", AttachmentsWindowNames::PicFileExcel},
        {"可乐进货记录.xls", AttachmentsWindowNames::PicFileExcel},
        {"可乐参数.ini", AttachmentsWindowNames::PicFileDoc},
        {"可乐规格.xml", AttachmentsWindowNames::PicFileDoc},
        {"供货合同.docx", AttachmentsWindowNames::PicFileDoc},
    };
    for (const auto &c : cases) {
        // Emptied for each case, so that a size of 1 means this key press opened exactly one
        // window.
        opened.clear();
        const int index = indexOf(*w, QString::fromUtf8(c.userName));
        ASSERT_GE(index, 0) << c.userName;
        w->ImageEnMView1()->selectThumbnail(index);
        QTest::keyClick(w->ImageEnMView1(), Qt::Key_Return);
        ASSERT_EQ(opened.size(), 1) << c.userName;
        EXPECT_EQ(opened[0].name, c.window) << c.userName;
        const ThumbRecord r = w->ImageEnMView1()->thumbRecord(index);
        EXPECT_EQ(opened[0].members.value(QStringLiteral("FileUid")).toString(), r.filename);
        EXPECT_EQ(opened[0].members.value(QStringLiteral("PicFileID")).toInt(), r.picfileid.toInt());
        // The viewer is handed the address of the gallery's own table and not a copy. It works on
        // the same rows, and the pointer is good only as long as the gallery window exists.
        EXPECT_EQ(opened[0].members.value(QStringLiteral("FDM_Master1")).value<void *>(), &w->FDM_Master1);
    }
    EXPECT_TRUE(messages.texts().isEmpty());

    // A type no viewer reads: downloaded for saving, after the question.
    opened.clear();
    const QString target = appDir.path() + QStringLiteral("/saved.abc");
    QString suggested;
    // Takes the place of the file dialog: it notes the name the gallery suggests and returns a
    // path in the test's own directory.
    TFrm_Clt_PicFile1::SetSavePathAsker([&](QWidget *, const QString &name) {
        suggested = name;
        return target;
    });
    w->ImageEnMView1()->selectThumbnail(indexOf(*w, QStringLiteral("未知.abc")));
    // The answer is queued before the double click because the question comes up inside that call.
    // No must leave the window idle; only the second round, answered Yes, starts the download.
    messages.answerNext(MessageSink::Answer::No);
    w->ImageEnMView1DblClick();
    EXPECT_EQ(messages.last().text, QStringLiteral("该文档需下载后浏览，是否继续？"));
    EXPECT_FALSE(w->busy());
    messages.answerNext(MessageSink::Answer::Yes);
    w->ImageEnMView1DblClick();
    waitIdle(*w);
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(suggested, QStringLiteral("未知.abc"));
    QFile saved(target);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), QByteArray("abc"));
}

TEST_F(GalleryTest, APictureOpensInTheRealViewerOnTheGallerysOwnList)
{
    auto w = open();
    const int box = indexOf(*w, QStringLiteral("可乐整箱.jpg"));
    ASSERT_GE(box, 0);
    w->ImageEnMView1()->selectThumbnail(box);
    int rows = 0;
    bool shown = false;
    // The driver has to exist before the double click, which blocks while the viewer is open. Its
    // callback copies out what is to be checked and then rejects the viewer, which lets the call
    // return.
    ModalDriver<TFrm_Clt_PicFile2> driver([&](TFrm_Clt_PicFile2 *viewer) {
        rows = viewer->RowCount;
        shown = viewer->ImageEnView1()->hasImage();
        viewer->reject();
    });
    w->ImageEnMView1DblClick();
    ASSERT_EQ(driver.runs(), 1);
    EXPECT_EQ(rows, 3); // the pictures and the Photoshop document
    EXPECT_TRUE(shown);
    // The list is whole again and the thumbnails are untouched.
    EXPECT_EQ(w->FDM_Master1.rowCount(), 12);
    EXPECT_EQ(w->ImageEnMView1()->thumbnailCount(), 12);
}

TEST_F(GalleryTest, RightsRefuseAddEditDeleteAndExport)
{
    session().RightName = QStringLiteral("业务员");
    session().RightDetail = QStringLiteral("0101002");
    standIns({AttachmentsWindowNames::PicFile3});
    auto w = open();
    // With an item ticked, edit and delete cannot be turned down for an empty selection, so the
    // missing right is the only ground left for the message.
    w->ImageEnMView1()->setChecked(0, true);
    const struct
    {
        QToolButton *button;
        const char *operation;
    } cases[] = {{w->ToolButton1(), "新增"}, {w->ToolButton7(), "修改"}, {w->ToolButton3(), "删除"}};
    for (const auto &c : cases) {
        messages.clear();
        QTest::mouseClick(c.button, Qt::LeftButton);
        EXPECT_EQ(messages.texts(),
                  QStringList{QStringLiteral("操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在"
                                             "基础数据->员工资料->产品图文中添加【") +
                              QString::fromUtf8(c.operation) + QStringLiteral("】权限！")});
    }
    messages.clear();
    w->N10Click();
    EXPECT_EQ(messages.texts(),
              QStringList{QStringLiteral("操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在基础"
                                         "数据->员工资料->产品图文中添加【导出】权限！")});
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(GalleryTest, AddAndEditGoThroughTheEditorAndASaveReloads)
{
    standIns({AttachmentsWindowNames::PicFile3}, true);
    auto w = open();
    ThumbnailView *view = w->ImageEnMView1();
    // Nothing is ticked yet, so edit stops at its own message and never gets to the editor.
    QTest::mouseClick(w->ToolButton7(), Qt::LeftButton);
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("请选勾选！")});
    EXPECT_TRUE(opened.isEmpty());

    // Three ticked, in view order.
    for (int i : {2, 5, 6})
        view->setChecked(i, true);
    server.journal().clear();
    QTest::mouseClick(w->ToolButton7(), Qt::LeftButton);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].members.value(QStringLiteral("EditFlag")).toInt(), 1);
    // The text is compared literally, including the space in front and the order of the ids, which
    // follows the view and not the ids' values.
    EXPECT_EQ(opened[0].members.value(QStringLiteral("EditCondition")).toString(),
              QStringLiteral(" picfileid=%1 or picfileid=%2 or picfileid=%3")
                  .arg(view->thumbRecord(2).picfileid, view->thumbRecord(5).picfileid,
                       view->thumbRecord(6).picfileid));
    waitIdle(*w);
    // The journal was emptied just before the click, so the single list request is the reload
    // after the save and not the first load.
    EXPECT_EQ(requestCount(QStringLiteral("AA_GetPackData")), 1); // saved: reloaded

    opened.clear();
    QTest::mouseClick(w->ToolButton1(), Qt::LeftButton);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].members.value(QStringLiteral("EditFlag")).toInt(), 0);
    // Adding passes a condition that no positive id meets, so the editor starts without existing
    // rows. EditFlag is 0 here and 1 for an edit.
    EXPECT_EQ(opened[0].members.value(QStringLiteral("EditCondition")).toString(),
              QStringLiteral("picfileid<0"));
    EXPECT_EQ(opened[0].members.value(QStringLiteral("ReferMasterID")).toInt(), 1);
    // The saved add starts a reload as well; waiting for it keeps the window from being destroyed
    // in the middle of a load.
    waitIdle(*w);
}

TEST_F(GalleryTest, DeleteSendsOneRequestPerTickedItemAndKeepsTheOnesThatFailed)
{
    auto w = open();
    ThumbnailView *view = w->ImageEnMView1();
    for (int i : {2, 3, 4})
        view->setChecked(i, true);
    // Records and names are copied now, since the indexes shift once thumbnails are removed.
    const ThumbRecord second = view->thumbRecord(3);
    const QStringList kept = {view->thumbRecord(0).username, view->thumbRecord(1).username, second.username};

    server.journal().clear();
    messages.answerNext(MessageSink::Answer::No);
    QTest::mouseClick(w->ToolButton3(), Qt::LeftButton);
    EXPECT_EQ(messages.last().text, QStringLiteral("是否确定删除数据？"));
    EXPECT_EQ(requestCount(QStringLiteral("AA_PostFile")), 0);

    // The second one is gone already: the server refuses it.
    db->database().exec(QStringLiteral("delete from aa_picfile where picfileid = %1").arg(second.picfileid));
    messages.clear();
    messages.answerNext(MessageSink::Answer::Yes);
    QTest::mouseClick(w->ToolButton3(), Qt::LeftButton);
    waitIdle(*w);
    const QList<JsonValue> posts = requests(QStringLiteral("AA_PostFile"));
    // Three requests although the second is refused: a failure does not stop the ones after it.
    ASSERT_EQ(posts.size(), 3);
    QStringList keysSent;
    for (const auto &m : posts[0].members())
        keysSent.append(m.key);
    EXPECT_EQ(keysSent, (QStringList{"loginflag", "accountid", "opid", "editflag", "fileflag", "filedata",
                                     "filename", "fldname", "fldcontent", "tbid"}));
    EXPECT_EQ(posts[1].find(QLatin1String("tbid"))->text(), second.picfileid);
    EXPECT_EQ(messages.texts(),
              (QStringList{QStringLiteral("是否确定删除数据？"),
                           second.username + QStringLiteral("：附件不存在，可能已被删除！")}));
    EXPECT_EQ(view->thumbnailCount(), 10);
    // With the old indexes 2 and 4 gone, the refused item moves up from index 3 to 2, right behind
    // the two defaults.
    EXPECT_EQ(infoTexts(*w).mid(0, 3),
              (QStringList{QStringLiteral("【√】") + kept[0], QStringLiteral("【√】") + kept[1], kept[2]}));
    // The view lost two of its 12 items, which leaves 10, but the table has 9 rows: two were
    // deleted through the window and one directly by the statement above.
    EXPECT_EQ(count(QStringLiteral("select count(*) from aa_picfile where refermasterid = 1")), 9);
}

TEST_F(GalleryTest, TickAllAndUntickAllFromThePopupAt1024x768)
{
    // The client size has to be in the session before the window opens. The window may not come
    // out smaller than 835 × 500 on it.
    session().MainClientWidth = 1024;
    session().MainClientHeight = 768;
    auto w = open();
    EXPECT_GE(w->width(), 835);
    EXPECT_GE(w->height(), 500);
    // The menu entry is found by its object name and triggered directly, so the popup does not
    // have to be shown.
    w->AutoResfreshPop1()->findChild<QAction *>(QStringLiteral("N3"))->trigger();
    EXPECT_EQ(w->ImageEnMView1()->checkedIndexes().size(), 12);
    w->AutoResfreshPop1()->findChild<QAction *>(QStringLiteral("N4"))->trigger();
    EXPECT_TRUE(w->ImageEnMView1()->checkedIndexes().isEmpty());
    // Space ticks the selected one.
    w->ImageEnMView1()->setFocus();
    QTest::keyClick(w->ImageEnMView1(), Qt::Key_Space);
    // After the load the selection is on index 0, so the space bar ticks that one and no other.
    EXPECT_EQ(w->ImageEnMView1()->checkedIndexes(), QList<int>{0});
    screenshot(w.get(), QStringLiteral("gallery-1024"));
}

TEST_F(GalleryTest, ShowPicFilesOpensTheRegisteredGallery)
{
    ModalDriver<TFrm_Clt_PicFile1> driver([](TFrm_Clt_PicFile1 *w) {
        EXPECT_EQ(w->ImageEnMView1()->thumbnailCount(), 12);
        w->reject();
    });
    ShowPicFiles(0, 1, 1);
    // Shows that the callback really ran; without this the checks inside it could be skipped and
    // the test would still pass.
    EXPECT_EQ(driver.runs(), 1);
}

} // namespace

namespace {

// The damaged Photoshop files of the regression set as gallery pictures, their gallery
// copies as damaged as they are (the server keeps a copy it cannot read as it came):
// the gallery shows the other thumbnails, counts every row, leaves the damaged ones
// without a picture and without a box, and stays within 200 MB of what it held before.
// Each damaged picture of the regression set keeps its cell, with the picture viewer's
// notice where the picture would be and its record for open and delete; the other
// thumbnails show as ever, and no box comes up.
TEST_F(GalleryTest, DamagedPhotoshopThumbnailsShowTheNoticeInTheirCellAndTheRestShows)
{
    const QString folder = QStringLiteral(DELIVERY_SOURCE_DIR "/tests/data/damaged-files");
    const QStringList names = QDir(folder).entryList({QStringLiteral("psd-*.psd")}, QDir::Files);
    ASSERT_EQ(names.size(), 11);
    for (int i = 0; i < names.size(); ++i) {
        QFile f(folder + u'/' + names.at(i));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        const QString stored =
            QStringLiteral("{4D5E6F70-0000-4000-8000-0000000001%1}.psd").arg(i, 2, 10, QLatin1Char('0'));
        addAttachment(stored, bytes, names.at(i), 1);
        QSqlQuery q(db->database());
        q.prepare(QStringLiteral("insert into xt_filestore (fileflag, filename, filedata, updatetime) "
                                 "values (1, ?, ?, '2023-08-20 10:00:00')"));
        // The gallery asks for the stored name with l_ in front, so the damaged bytes are stored
        // under that name as well as under the attachment's own.
        q.addBindValue(QStringLiteral("l_") + stored);
        q.addBindValue(bytes);
        ASSERT_TRUE(q.exec());
    }
    // The peak never falls during a process, so it is read before the window opens. The difference
    // at the end is what the load added on top of everything that ran earlier.
    const qint64 before = ResourceCap::peakResidentBytes();
    auto w = open();
    ThumbnailView *view = w->ImageEnMView1();
    // The record's 12 attachments plus the 11 damaged ones.
    EXPECT_EQ(view->thumbnailCount(), 23);
    EXPECT_EQ(w->statusPanel(0)->text(), QStringLiteral("总数：23"));
    for (const QString &name : names) {
        const int i = indexOf(*w, name);
        ASSERT_GE(i, 0) << name.toStdString();
        EXPECT_EQ(view->notice(i), QStringLiteral("图片文件已损坏或格式无法识别，无法显示！"))
            << name.toStdString();
        EXPECT_TRUE(view->item(i)->data(ThumbnailView::kPictureRole).value<QImage>().isNull());
        EXPECT_EQ(view->infoText(i), name);
        EXPECT_EQ(view->thumbRecord(i).filetype, QStringLiteral(".psd"));
    }
    int pictures = 0;
    // A cell holds either a notice or a picture. Counting those without a notice must give back
    // the 12 undamaged attachments.
    for (int i = 0; i < view->thumbnailCount(); ++i)
        if (view->notice(i).isEmpty()) {
            EXPECT_FALSE(view->item(i)->data(ThumbnailView::kPictureRole).value<QImage>().isNull()) << i;
            ++pictures;
        }
    EXPECT_EQ(pictures, 12);
    EXPECT_EQ(requestCount(QStringLiteral("AA_GetFile")), 23);
    EXPECT_TRUE(messages.texts().isEmpty());
    // Sanitizers add memory of their own, so the limit is checked only without them. 200 << 20 is
    // 209,715,200 bytes.
    if (!ResourceCap::sanitized()) {
        EXPECT_LT(ResourceCap::peakResidentBytes() - before, 200ll << 20);
    }
    view->scrollToItem(view->item(indexOf(*w, names.first())));
    screenshot(w.get(), QStringLiteral("gallery-damaged"));
}

// The operator cancels the load from the wait window after three thumbnails: the next
// request is not sent, the three stay with their records, and the window is his again.
TEST_F(GalleryTest, ACancelDuringTheLoadKeepsTheThumbnailsThatCameSoFar)
{
    // Declared before the window because the connection below refers to it; locals are destroyed
    // in reverse order, so it outlives the progress bar that calls the lambda.
    WaitWindowCancel wait;
    // Built by hand and not with open(), as the connection to the progress bar must be in place
    // before show() starts the load.
    auto w = std::make_unique<TFrm_Clt_PicFile1>();
    w->ReferBillType = 0;
    w->ReferMasterID = 1;
    w->ReferDetailID = 1;
    w->setWindowModality(Qt::ApplicationModal);
    QObject::connect(w->PB_Progress(), &QProgressBar::valueChanged, [&wait](int value) {
        // The presses check limits this to one cancel. The connection stays in place for the F5
        // reload at the end, where the bar passes 3 again and would otherwise cancel that load
        // too.
        if (value == 3 && wait.presses == 0)
            wait.press(WaitWindowCancel::Press::Click);
    });
    QSignalSpy done(w.get(), &TFrm_Clt_PicFile1::workFinished);
    w->show();
    ASSERT_TRUE(done.wait(120000));
    EXPECT_EQ(wait.presses, 1);
    EXPECT_TRUE(wait.offered);
    EXPECT_EQ(requestCount(QStringLiteral("AA_GetFile")), 3);
    ASSERT_EQ(w->ImageEnMView1()->thumbnailCount(), 3);
    EXPECT_FALSE(w->ImageEnMView1()->thumbRecord(2).picfileid.isEmpty());
    // The total comes from the list, which had arrived in full before the pictures, so it stays at
    // 12 with only three thumbnails shown.
    EXPECT_EQ(w->statusPanel(0)->text(), QStringLiteral("总数：12"));
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->isEnabled());
    EXPECT_FALSE(w->PL_Progress()->isVisible());
    EXPECT_FALSE(Frm_WaitLoading1->isVisible());
    EXPECT_TRUE(messages.texts().isEmpty());
    // Loaded again, it has them all.
    QTest::keyClick(w.get(), Qt::Key_F5);
    // The same spy serves twice, since wait() looks for a signal newer than those already
    // recorded.
    ASSERT_TRUE(done.wait(120000));
    EXPECT_EQ(w->ImageEnMView1()->thumbnailCount(), 12);
}

} // namespace
