/*
 * Drives the upload editor against the test server. open() shows it for a record, add() turns
 * files into rows of FDM_Master1, and save() posts the rows one by one as AA_PostFile requests. A
 * row's state is 0 before it is sent, 1 once stored and 2 when refused; a later save sends the 0
 * and 2 rows and passes over the 1 rows. With edit flag 1 the editor loads stored records and
 * posts changed fields without file data. Results are checked in the grid, in the server's journal
 * and in its database. The last two tests work inside modal windows through ModalDriver.
 */
#include "attachments/AttachmentsWindowFactories.h"
#include "attachments/FileTypeIcons.h"
#include "attachments/TFrm_Clt_PicFile1.h"
#include "attachments/TFrm_Clt_PicFile3.h"
#include "attachments/TFrm_Clt_PicFile5.h"
#include "attachments/ThumbnailView.h"
#include "core/protocol/Endpoints.h"
#include "core/runtime/WindowFactoryRegistry.h"
#include "platform/grid/DataGrid.h"
#include "platform/net/Base64.h"
#include "tests/attachments/AttachmentRowsFixture.h"
#include "tests/attachments/FakeCameraSource.h"
#include "tests/support/ModalDriver.h"

#include <QLabel>
#include <QPushButton>
#include <QToolButton>

namespace {

// The upload editor against the reference server, with files of a folder of its own.
class UploadEditorTest : public AttachmentRowsFixture<TFrm_Clt_PicFile3>
{
protected:
    // The window goes first, while what the base fixture set up still stands. The source factory
    // is static and outlives a test, and the camera test's factory refers to a local of that test,
    // so it has to be cleared before another test can call it.
    void TearDown() override
    {
        window.reset();
        TFrm_Clt_PicFile5::setSourceFactory({});
        AttachmentRowsFixture::TearDown();
    }

    QString file(const QString &name, const QByteArray &bytes)
    {
        QFile f(files.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        // The name stays valid after the return, and the file is closed and its bytes written out
        // when f goes out of scope.
        return f.fileName();
    }
    // A file of that size whose bytes are never written (sparse).
    QString sized(const QString &name, qint64 bytes)
    {
        QFile f(files.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        EXPECT_TRUE(f.resize(bytes));
        return f.fileName();
    }
    // The default condition selects no stored record, so the editor starts with an empty grid to
    // add to. Edit flag 1 with a real condition loads the matching records instead. The properties
    // are set before show(), and the wait lets the editor's workers finish before a test touches
    // the rows.
    void open(int editFlag = 0, const QString &condition = QStringLiteral("picfileid<0"))
    {
        window = std::make_unique<TFrm_Clt_PicFile3>();
        window->ReferBillType = 0;
        window->ReferMasterID = 1;
        window->ReferDetailID = 1;
        window->EditFlag = editFlag;
        window->EditCondition = condition;
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        ASSERT_TRUE(WorkerRegistry::instance().waitForAll(30000));
    }
};

TEST_F(UploadEditorTest, TheSizeLimitTakesTheWhole64BitLength)
{
    open();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("编辑图文"));
    EXPECT_EQ(window->Label1->text(), QStringLiteral("    说明：可批量新增或修改产品图文！"));
    // Sizes are compared in whole KB with 51200 as the last one allowed: 51200 * 1024 + 1023 bytes
    // still count as 51200K, one byte more makes 51201K and is refused. The file of 2 GB is one
    // byte past the largest signed 32-bit number. Refused files are dropped without a message.
    add({sized(QStringLiteral("at.bin"), qint64(51200) * 1024 + 1023),
         sized(QStringLiteral("over.bin"), qint64(51201) * 1024),
         sized(QStringLiteral("huge.bin"), qint64(2) * 1024 * 1024 * 1024),
         // 4 GB and 1 KB: its size in 32 bits would be 1 KB
         sized(QStringLiteral("wrap.bin"), (qint64(1) << 32) + 1024)});
    ASSERT_EQ(window->FDM_Master1.rowCount(), 1);
    EXPECT_EQ(window->rowText(0, QStringLiteral("username")), QStringLiteral("at.bin"));
    EXPECT_EQ(window->rowText(0, QStringLiteral("filesize")), QStringLiteral("51200K"));
    EXPECT_TRUE(messages.texts().isEmpty());
}

TEST_F(UploadEditorTest, ThePictureRuleAndTheServerName)
{
    open();
    // The name alone decides what a picture is: old.png_old holds a single letter and still gets
    // showflag 1 below. README has no extension, so its filetype stays empty.
    add({picture(QStringLiteral("photo.JPG")), file(QStringLiteral("README"), "text"),
         file(QStringLiteral("old.png_old"), "x"), file(QStringLiteral("说明.txt"), "t")});
    ASSERT_EQ(window->FDM_Master1.rowCount(), 4);
    EXPECT_EQ(window->rowText(0, QStringLiteral("filetype")), QStringLiteral(".jpg"));
    // The server name is a new braced GUID with the extension in lower case, whatever case the
    // user's file had.
    EXPECT_TRUE(window->rowText(0, QStringLiteral("filename")).endsWith(QLatin1String("}.jpg")));
    EXPECT_TRUE(window->rowText(0, QStringLiteral("filename")).startsWith(u'{'));
    EXPECT_EQ(window->rowInt(0, QStringLiteral("showflag")), 1);
    EXPECT_EQ(window->rowFlag(0, QStringLiteral("defaultflag")), QStringLiteral("-1"));
    EXPECT_EQ(window->rowText(1, QStringLiteral("filetype")), QString());
    EXPECT_EQ(window->rowInt(1, QStringLiteral("showflag")), 0);
    EXPECT_EQ(window->rowFlag(1, QStringLiteral("defaultflag")), QStringLiteral("0"));
    EXPECT_EQ(window->rowInt(2, QStringLiteral("showflag")), 1);
    EXPECT_EQ(window->rowInt(3, QStringLiteral("showflag")), 0);
    // Adding files sends nothing; the rows wait for a save.
    EXPECT_EQ(states(), (QList<int>{0, 0, 0, 0}));
}

TEST_F(UploadEditorTest, SaveSendsEachRowWithItsMembersInOrder)
{
    open();
    const QByteArray bytes = AttachmentsFixture::randomBytes(1000);
    // The apostrophes in the name and in the remark are there to test the quoting of fldcontent.
    add({file(QStringLiteral("men's shoes.bin"), bytes)});
    window->FDM_Master1.setValue(0, window->FDM_Master1.fieldIndex(QStringLiteral("remark")),
                                 QStringLiteral("it's new"));
    window->FDM_Master1.setValue(0, window->FDM_Master1.fieldIndex(QStringLiteral("bm")), true);
    const QString stored = window->rowText(0, QStringLiteral("filename"));
    save();
    EXPECT_EQ(states(), QList<int>{1});
    EXPECT_TRUE(window->saved());
    const QList<JsonValue> posts = requests(QStringLiteral("AA_PostFile"));
    ASSERT_EQ(posts.size(), 1);
    QStringList keys;
    for (const auto &m : posts[0].members())
        keys << m.key;
    // The order of the keys is part of what is checked, not just their presence.
    EXPECT_EQ(keys, (QStringList{"loginflag", "accountid", "opid", "editflag", "fileflag", "filedata",
                                 "filename", "fldname", "fldcontent", "tbid"}));
    EXPECT_TRUE(posts[0].find(QLatin1String("editflag"))->isNumber());
    EXPECT_EQ(member(posts[0], "editflag"), QStringLiteral("0"));
    EXPECT_EQ(member(posts[0], "fileflag"), QStringLiteral("0"));
    // A new row has no record id yet, so tbid is 0; an edit sends the id of its record.
    EXPECT_EQ(member(posts[0], "tbid"), QStringLiteral("0"));
    EXPECT_EQ(member(posts[0], "filename"), stored);
    // The file in Base64, a line break after every 76 characters.
    const QString data = member(posts[0], "filedata");
    EXPECT_EQ(data, QString::fromLatin1(Base64::encodeLines(bytes)));
    EXPECT_EQ(data.indexOf(QStringLiteral("\r\n")), 76);
    EXPECT_EQ(member(posts[0], "fldname"), TFrm_Clt_PicFile3::postFieldNames());
    // The values stand in the order of postFieldNames(), written as SQL literals. An apostrophe is
    // doubled, the bm flag set above travels as -1, and 1000 bytes are 0K because the size is cut
    // down to whole KB.
    EXPECT_EQ(
        member(posts[0], "fldcontent"),
        QStringLiteral("%1,'2023-08-21 09:30:05',0,1,1,0,-1,'men''s shoes.bin','%2','it''s new','.bin','0K',"
                       "'men''s shoes.bin',0,0")
            .arg(session().OpID)
            .arg(stored));
    // Read back from the database, the apostrophes are single again and the flag sent as -1 is
    // stored as 1.
    EXPECT_EQ(
        rows(QStringLiteral(
                 "select username, remark, refermasterid, bm, filepath from aa_picfile where filename = ?"),
             {stored}),
        QStringList{QStringLiteral("men's shoes.bin|it's new|1|1|men's shoes.bin")});
}

TEST_F(UploadEditorTest, ARefusedRowIsMarkedAndASecondSaveSendsOnlyOpenRows)
{
    open();
    messages.clear();
    // A save with an empty grid asks for a file and posts nothing. This is the one message the
    // count further down allows for.
    QTest::mouseClick(window->BitBtn4, Qt::LeftButton);
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("请选择图文！")});
    EXPECT_EQ(requests(QStringLiteral("AA_PostFile")).size(), 0);

    add({picture(QStringLiteral("a.png")), picture(QStringLiteral("b.png")),
         picture(QStringLiteral("c.png"))});
    const int name = window->FDM_Master1.fieldIndex(QStringLiteral("filename"));
    // Kept so that the refused row can get its valid name back and be sent again.
    const QString good = window->rowText(1, QStringLiteral("filename"));
    window->FDM_Master1.setValue(1, name, QStringLiteral("bad name.png")); // no GUID: refused
    save();
    // The refusal in the middle does not stop the save: the third row is stored as well.
    EXPECT_EQ(states(), (QList<int>{1, 2, 1}));
    add({picture(QStringLiteral("d.png"))});
    screenshot(window.get(), QStringLiteral("upload-editor-states"));
    EXPECT_TRUE(messages.texts().size() == 1); // no message for the refused row
    server.journal().clear();
    window->FDM_Master1.setValue(1, name, good);
    save();
    EXPECT_EQ(states(), (QList<int>{1, 1, 1, 1}));
    const QList<JsonValue> again = requests(QStringLiteral("AA_PostFile"));
    // The corrected row and the new one. The two rows stored by the first save are not sent again.
    ASSERT_EQ(again.size(), 2);
    EXPECT_EQ(member(again[0], "filename"), good);
    server.journal().clear();
    // With the four rows stored, a further save has nothing left to post.
    save();
    EXPECT_EQ(requests(QStringLiteral("AA_PostFile")).size(), 0);
}

TEST_F(UploadEditorTest, ARefusalLeavesSavedUnsetAndTheNextRowIsStillSent)
{
    open();
    add({picture(QStringLiteral("a.png")), picture(QStringLiteral("b.png"))});
    // Neither name holds a GUID, so the server refuses both rows. Two requests show that the first
    // refusal did not end the save, and saved() stays false because no row was stored.
    window->FDM_Master1.setValue(0, window->FDM_Master1.fieldIndex(QStringLiteral("filename")),
                                 QStringLiteral("x.png"));
    window->FDM_Master1.setValue(1, window->FDM_Master1.fieldIndex(QStringLiteral("filename")),
                                 QStringLiteral("y.png"));
    save();
    EXPECT_EQ(states(), (QList<int>{2, 2}));
    EXPECT_FALSE(window->saved());
    EXPECT_EQ(requests(QStringLiteral("AA_PostFile")).size(), 2);
}

TEST_F(UploadEditorTest, ACopyKeepsTheStoredNameAndDeletingItKeepsTheOriginalsFile)
{
    open();
    QTest::mouseClick(window->SpeedButton3, Qt::LeftButton); // empty grid: nothing
    add({picture(QStringLiteral("a.png"))});
    // The copy is made of the grid's current row, so one must be chosen before the click.
    window->cxGrid1->setCurrentTableRow(0);
    QTest::mouseClick(window->SpeedButton3, Qt::LeftButton);
    ASSERT_EQ(window->FDM_Master1.rowCount(), 2);
    const QString stored = window->rowText(0, QStringLiteral("filename"));
    // The copy shares the stored name and so the stored file, but it is a row of its own: not the
    // default picture, and still to be sent.
    EXPECT_EQ(window->rowText(1, QStringLiteral("filename")), stored);
    EXPECT_EQ(window->rowText(1, QStringLiteral("username")), QStringLiteral("a.png"));
    EXPECT_EQ(window->rowFlag(1, QStringLiteral("defaultflag")), QStringLiteral("0"));
    EXPECT_EQ(window->rowInt(1, QStringLiteral("upstatus")), 0);
    save();
    EXPECT_EQ(states(), (QList<int>{1, 1}));
    EXPECT_EQ(count(QStringLiteral("select count(*) from aa_picfile where filename = ?"), {stored}), 2);
    // The rows are saved from top to bottom, so the higher id belongs to the copy.
    const qint64 copy =
        count(QStringLiteral("select max(picfileid) from aa_picfile where filename = ?"), {stored});
    // The deletion is posted directly, without the editor: editflag 2 with the copy's id in tbid.
    ServerReply deleted = post(ServerRequest(Endpoint::AA_PostFile)
                                   .number(QStringLiteral("editflag"), 2)
                                   .number(QStringLiteral("fileflag"), 2)
                                   .text(QStringLiteral("filedata"), QString())
                                   .text(QStringLiteral("filename"), stored)
                                   .text(QStringLiteral("fldname"), QString())
                                   .text(QStringLiteral("fldcontent"), QString())
                                   .number(QStringLiteral("tbid"), copy));
    EXPECT_EQ(key(deleted, "msg"), QString());
    // The original record still uses the name, so its stored files must remain. The leading % also
    // finds entries with something in front of the name, and three in all are expected.
    EXPECT_EQ(count(QStringLiteral("select count(*) from xt_filestore where filename like ?"),
                    {QStringLiteral("%") + stored}),
              3);
    // A file gone since it was copied: nothing happens.
    window->cxGrid1->setCurrentTableRow(0);
    QFile::remove(files.filePath(QStringLiteral("a.png")));
    QTest::mouseClick(window->SpeedButton3, Qt::LeftButton);
    EXPECT_EQ(window->FDM_Master1.rowCount(), 2);
}

TEST_F(UploadEditorTest, EditModeHidesTheToolsAndSendsTheSetList)
{
    MemTable list;
    loadList(list);
    const int cola = idOf(list, QStringLiteral("可乐产品图.png"));
    const int box = idOf(list, QStringLiteral("可乐整箱.jpg"));
    // Selects two stored records by id. The checks below rely on the second row being the box
    // picture.
    open(1, QStringLiteral(" picfileid=%1 or picfileid=%2").arg(cola).arg(box));
    ASSERT_EQ(window->FDM_Master1.rowCount(), 2);
    for (QToolButton *b : {window->SpBtAdd, window->SpeedButton1, window->SpeedButton3, window->SpeedButton2,
                           window->SpeedButton4})
        EXPECT_TRUE(b->isHidden()) << b->objectName().toStdString();
    // A hidden button cannot be clicked, so the handlers are called directly. In edit mode they
    // must do nothing: the rows stay and no message appears.
    window->SpeedButton2Click();
    window->SpeedButton4Click();
    EXPECT_EQ(window->FDM_Master1.rowCount(), 2);
    EXPECT_TRUE(messages.texts().isEmpty());
    window->FDM_Master1.setValue(1, window->FDM_Master1.fieldIndex(QStringLiteral("username")),
                                 QStringLiteral("men's shoes"));
    window->FDM_Master1.setValue(1, window->FDM_Master1.fieldIndex(QStringLiteral("defaultflag")), true);
    save();
    EXPECT_EQ(states(), (QList<int>{1, 1}));
    EXPECT_TRUE(window->saved());
    const QList<JsonValue> posts = requests(QStringLiteral("AA_PostFile"));
    ASSERT_EQ(posts.size(), 2);
    EXPECT_EQ(member(posts[1], "editflag"), QStringLiteral("1"));
    // An edit changes the record alone, so no file data is sent.
    EXPECT_EQ(member(posts[1], "filedata"), QString());
    EXPECT_EQ(member(posts[1], "tbid"), QString::number(box));
    // In edit mode fldcontent is a list of assignments, not of values. It names the four editable
    // fields whether they were changed or not, which is why the old remark is in it.
    EXPECT_EQ(member(posts[1], "fldcontent"),
              QStringLiteral("defaultflag=-1,bm=0,username='men''s shoes',remark='外箱'"));
    EXPECT_EQ(rows(QStringLiteral("select username, defaultflag from aa_picfile where picfileid = ?"), {box}),
              QStringList{QStringLiteral("men's shoes|1")});
}

TEST_F(UploadEditorTest, CameraPicturesBecomeRowsOfTheRecord)
{
    FakeCameraSource::Log log;
    // The factory holds a reference to log, so it may be used only while this test runs;
    // TearDown() clears it.
    TFrm_Clt_PicFile5::setSourceFactory(
        [&log] { return std::make_unique<FakeCameraSource>(FakeCameraSource::twoCameras(), &log); });
    open();
    // Must exist before the click on SpeedButton1: that click opens a modal window and does not
    // return until the window is closed. The two clicks on the camera window's SpeedButton3 give
    // the two rows expected below.
    ModalDriver<TFrm_Clt_PicFile5> driver([](TFrm_Clt_PicFile5 *camera) {
        QTest::mouseClick(camera->SpeedButton1, Qt::LeftButton);
        QTest::mouseClick(camera->SpeedButton3, Qt::LeftButton);
        QTest::mouseClick(camera->SpeedButton3, Qt::LeftButton);
        QTest::mouseClick(camera->SpeedButton2, Qt::LeftButton);
    });
    QTest::mouseClick(window->SpeedButton1, Qt::LeftButton);
    ASSERT_EQ(driver.runs(), 1);
    ASSERT_EQ(window->FDM_Master1.rowCount(), 2);
    for (int r = 0; r < 2; ++r) {
        // Camera pictures take the record's id from the editor and follow the rules for picture
        // files: shown, marked as default and of type .jpg.
        EXPECT_EQ(window->rowInt(r, QStringLiteral("refermasterid")), 1);
        EXPECT_EQ(window->rowInt(r, QStringLiteral("showflag")), 1);
        EXPECT_EQ(window->rowFlag(r, QStringLiteral("defaultflag")), QStringLiteral("-1"));
        EXPECT_EQ(window->rowText(r, QStringLiteral("filetype")), QStringLiteral(".jpg"));
        EXPECT_TRUE(window->rowText(r, QStringLiteral("filepath")).contains(QStringLiteral("/MyCamera/")));
    }
    save();
    EXPECT_EQ(states(), (QList<int>{1, 1}));
}

TEST_F(UploadEditorTest, TheGalleryReloadsAfterASavingEditor)
{
    // The window factories are registered before the gallery is used, as its button opens the
    // editor.
    RegisterAttachmentsWindows(WindowFactoryRegistry::instance());
    ASSERT_TRUE(FileTypeIcons::writeAll(appDir.path() + QStringLiteral("/Filetype")));
    TFrm_Clt_PicFile1 gallery;
    gallery.ReferMasterID = 1;
    gallery.ReferDetailID = 1;
    {
        // The spy is connected before show(), so the end of the first load cannot be missed.
        QSignalSpy done(&gallery, &TFrm_Clt_PicFile1::workFinished);
        gallery.show();
        ASSERT_TRUE(done.wait(60000));
    }
    ASSERT_EQ(gallery.ImageEnMView1()->thumbnailCount(), 12);
    const QString path = picture(QStringLiteral("新图.png"));
    // Runs inside the modal editor. The save works in the background, so its workers are waited
    // for before the editor is closed.
    ModalDriver<TFrm_Clt_PicFile3> driver([path](TFrm_Clt_PicFile3 *editor) {
        editor->AddFiles({path});
        ASSERT_TRUE(WorkerRegistry::instance().waitForAll(30000));
        editor->BitBtn4Click();
        ASSERT_TRUE(WorkerRegistry::instance().waitForAll(30000));
        screenshot(editor, QStringLiteral("upload-editor"));
        // The editor is closed as rejected although it has saved. The gallery must reload all the
        // same, so the dialog's result cannot be what decides it.
        editor->reject();
    });
    QTest::mouseClick(gallery.ToolButton1(), Qt::LeftButton);
    ASSERT_EQ(driver.runs(), 1);
    // The reload also runs on workers; the count of thumbnails is final only after them.
    ASSERT_TRUE(WorkerRegistry::instance().waitForAll(60000));
    EXPECT_EQ(gallery.ImageEnMView1()->thumbnailCount(), 13);
    // The new picture stands at index 2, not at the end of the 13, and carries the mark in front
    // of its name.
    EXPECT_EQ(gallery.ImageEnMView1()->infoText(2), QStringLiteral("【√】新图.png"));
}

} // namespace
