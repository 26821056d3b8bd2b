/*
 * Tests the window that imports picture files and attaches each to goods found by a key cut from
 * the file name. The first test checks that cutting and the search condition without a window;
 * others open the window, add files, save, and compare the requests sent with the upload state of
 * each row. Replies are canned per key with answer(), which has to come before the save that needs
 * them, or come from the reference server working on the test database, as in the last test.
 */
#include "attachments/AttachmentsWindowFactories.h"
#include "attachments/TFrm_Clt_InputFile1.h"
#include "core/runtime/WindowFactoryRegistry.h"
#include "platform/grid/DataGrid.h"
#include "platform/net/Base64.h"
#include "tests/attachments/AttachmentRowsFixture.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/ScreenshotFolder.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace {

TEST(PictureImportKey, IsCutFromTheDisplayName)
{
    // Modes 4 to 7 search the same fields as 0 to 3 but cut at the separator first. The expected
    // keys fit this order: A1001.back_2.jpg is cut at the separator to A1001.back and then at its
    // last dot to A1001. Without a separator mode only the last dot counts, so M-20.x.jpg gives
    // M-20.x. A dot in first place is not an extension, so .jpg stays whole. The condition doubles
    // a quote, the key keeps it single.
    const struct Case
    {
        int mode;
        const char *separator;
        const char *name;
        const char *checkcontent;
        const char *checkuser;
    } cases[] = {
        {0, "", "A1001.jpg", "tablecode='A1001'", "A1001"},
        {4, "_", "A1001_2.jpg", "tablecode='A1001'", "A1001"},
        {4, "_", "A1001.jpg", "tablecode='A1001'", "A1001"},
        {4, "_", "A1001.back_2.jpg", "tablecode='A1001'", "A1001"},
        {4, "_", "_front.jpg", "tablecode=''", ""},
        {0, "", ".jpg", "tablecode='.jpg'", ".jpg"},
        {0, "_", "A1001_2.jpg", "tablecode='A1001_2'", "A1001_2"}, // no separator mode
        {1, "", "men's shoes.png", "name='men''s shoes'", "men's shoes"},
        {5, "--", "红色--正面.jpg", "name='红色'", "红色"},
        {2, "", "M-20.x.jpg", "goodsmodal='M-20.x'", "M-20.x"},
        {6, "#", "M-20#b.jpg", "goodsmodal='M-20'", "M-20"},
        {3, "", "6901234567892.bmp", "barcode='6901234567892'", "6901234567892"},
        {7, "_", "6901234567892_3.bmp", "barcode='6901234567892'", "6901234567892"},
        {0, "", "README", "tablecode='README'", "README"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString key = TFrm_Clt_InputFile1::MatchKey(QString::fromUtf8(c.name),
                                                          TFrm_Clt_InputFile1::UsesSeparator(c.mode),
                                                          QString::fromUtf8(c.separator));
        EXPECT_EQ(key, QString::fromUtf8(c.checkuser));
        EXPECT_EQ(TFrm_Clt_InputFile1::MatchCondition(c.mode, key), QString::fromUtf8(c.checkcontent));
    }
}

// The window against the reference server, with a folder of pictures to import.
class PictureImportTest : public AttachmentRowsFixture<TFrm_Clt_InputFile1>
{
protected:
    // The ASSERTs leave only this method and not the test that called it. Waiting for the workers
    // lets the opening request finish, so that the table has its columns before rows are added.
    void open()
    {
        window = std::make_unique<TFrm_Clt_InputFile1>();
        window->ReferBillType = 0;
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        ASSERT_TRUE(WorkerRegistry::instance().waitForAll(30000));
    }
    void chooseMode(int mode)
    {
        // The mode is the entry's data and not its position: the list runs 0, 1, 4, 5, 2, 3, 6, 7,
        // so mode 4 is at index 2.
        window->BoxPrintStyle1->setCurrentIndex(window->BoxPrintStyle1->findData(mode));
    }
    // The reply to the request of that key (one request each).
    void answer(const QString &key, const QString &msg = QString())
    {
        // The reply is picked by a piece of the request body. The closing quote belongs to it, so
        // the key A1 does not also match A1-edited, and an empty key matches only an empty
        // checkuser. An empty msg accepts the row, other text refuses it. The key goes in
        // unescaped, so it must not contain a double quote or a backslash.
        server.setCannedReply(QStringLiteral("AA_InputFile"),
                              R"({"result":[{"msg":")" + msg.toUtf8() + R"(","tbid":"0"}]})", 200,
                              R"("checkuser":")" + key.toUtf8() + '"');
    }
    QStringList sentKeys()
    {
        QStringList keys;
        for (const JsonValue &body : requests(QStringLiteral("AA_InputFile")))
            keys << member(body, "checkuser");
        return keys;
    }
};

TEST_F(PictureImportTest, ShowsTheCaptionsAndTheMatchModesInTheirOrder)
{
    open();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("导入产品图文"));
    QStringList texts;
    QList<int> modes;
    for (int i = 0; i < window->BoxPrintStyle1->count(); ++i) {
        texts << window->BoxPrintStyle1->itemText(i);
        modes << window->BoxPrintStyle1->itemData(i).toInt();
    }
    EXPECT_EQ(texts, (QStringList{"产品编号", "产品名称", "产品编号+分隔符", "产品名称+分隔符", "规格型号",
                                  "条码", "规格型号+分隔符", "条码+分隔符"}));
    EXPECT_EQ(modes, (QList<int>{0, 1, 4, 5, 2, 3, 6, 7}));
    EXPECT_EQ(window->BoxPrintStyle1->currentIndex(), 0);
    EXPECT_FALSE(window->BoxPrintStyle1->isEditable());
    EXPECT_EQ(window->BoxPrintStyle2->itemText(0), QStringLiteral("产品编号"));
    EXPECT_EQ(window->BoxPrintStyle2->itemText(1), QStringLiteral("产品名称"));
    EXPECT_EQ(window->BoxPrintStyle2->currentIndex(), 1);
    EXPECT_TRUE(window->Edit1->text().isEmpty());
    EXPECT_EQ(window->Label1->text(), QStringLiteral("    "
                                                     "说明：通过文件数据快速导入到系统中！如匹配成功，则添加"
                                                     "到相应的产品中；如匹配不成功，则自动新增产品！"));
    EXPECT_EQ(window->Label3->text(), QStringLiteral("新增产品时图片名称作为："));
    // The empty table with the columns of aa_picfile.
    EXPECT_TRUE(window->FDM_Master1.isActive());
    EXPECT_GE(window->FDM_Master1.fieldIndex(QStringLiteral("upstatus")), 0);
    const QList<JsonValue> loads = requests(QStringLiteral("AA_GetPackData"));
    ASSERT_EQ(loads.size(), 1);
    EXPECT_EQ(member(loads[0], "tablename"), QStringLiteral("aa_picfile a"));
    EXPECT_EQ(member(loads[0], "condition"), QStringLiteral("picfileid=0"));
}

TEST_F(PictureImportTest, SavingNothingOrWithoutASeparatorSendsNothing)
{
    open();
    save();
    EXPECT_EQ(messages.texts(), (QStringList{QStringLiteral("请选择图文！")}));
    add({picture(QStringLiteral("SP0001_1.png"))});
    ASSERT_EQ(window->FDM_Master1.rowCount(), 1);
    messages.clear();
    // Mode 4 needs a separator and the field is still empty. The row added above makes sure that
    // the save is not stopped for the lack of pictures instead.
    chooseMode(4);
    // By keyboard: the space bar on 保存.
    window->BitBtn4->setFocus();
    QTest::keyClick(window->BitBtn4, Qt::Key_Space);
    ASSERT_TRUE(WorkerRegistry::instance().waitForAll(30000));
    EXPECT_EQ(messages.texts(), (QStringList{QStringLiteral("分隔符不能为空！")}));
    // The focus moves to the empty separator field, where the operator has to type next.
    EXPECT_EQ(QApplication::focusWidget(), window->Edit1);
    EXPECT_TRUE(requests(QStringLiteral("AA_InputFile")).isEmpty());
}

TEST_F(PictureImportTest, IsMadeByItsRegisteredNameAndKeepsItsLeastSize)
{
    // A registry of the test's own, so the shared one stays as it is. The dialog belongs to the
    // unique_ptr; w only gives typed access to it.
    WindowFactoryRegistry registry;
    RegisterAttachmentsWindows(registry);
    std::unique_ptr<QDialog> made(registry.create(QStringLiteral("TFrm_Clt_InputFile1"), nullptr,
                                                  {{QStringLiteral("ReferBillType"), 0}}));
    auto *w = qobject_cast<TFrm_Clt_InputFile1 *>(made.get());
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->ReferBillType, 0);
    session().MainClientWidth = 1024;
    session().MainClientHeight = 600;
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    ASSERT_TRUE(WorkerRegistry::instance().waitForAll(30000));
    // Asks for less than the least size; the window must stay at 835 × 500 or more.
    w->resize(600, 300);
    QCoreApplication::processEvents();
    EXPECT_GE(w->width(), 835);
    EXPECT_GE(w->height(), 500);
}

TEST_F(PictureImportTest, SendsEachRowWithItsKeyAndItsFileMembersInOrder)
{
    // One reply for each key the three files give. The last is empty because _front.png has
    // nothing before its separator, and that row is still sent.
    for (const char *key : {"A1001", "men's shoes", ""})
        answer(QString::fromUtf8(key));
    open();
    const QString first = picture(QStringLiteral("A1001_2.png"));
    add({first, picture(QStringLiteral("men's shoes_x.bmp")), picture(QStringLiteral("_front.png"))});
    ASSERT_EQ(window->FDM_Master1.rowCount(), 3);
    chooseMode(5);
    QTest::keyClicks(window->Edit1, QStringLiteral("_"));
    // Index 1 is preset, so the addflag of 0 checked below shows that the operator's choice is
    // sent and not the default.
    window->BoxPrintStyle2->setCurrentIndex(0);
    save();
    const QList<JsonValue> sent = requests(QStringLiteral("AA_InputFile"));
    ASSERT_EQ(sent.size(), 3);
    QStringList keys;
    for (const auto &[k, v] : sent[0].members())
        keys << k;
    EXPECT_EQ(keys,
              (QStringList{"loginflag", "accountid", "opid", "editflag", "fileflag", "filedata", "filename",
                           "fldname", "fldcontent", "tbid", "checkcontent", "addflag", "checkuser"}));
    EXPECT_EQ(member(sent[0], "editflag"), QStringLiteral("0"));
    // member() gives numbers and strings alike as text, so the JSON types are checked apart:
    // editflag and tbid travel as strings, fileflag and addflag as numbers.
    EXPECT_TRUE(sent[0].find(QStringLiteral("editflag"))->isString());
    EXPECT_TRUE(sent[0].find(QStringLiteral("fileflag"))->isNumber());
    EXPECT_EQ(member(sent[0], "fileflag"), QStringLiteral("1"));
    EXPECT_TRUE(sent[0].find(QStringLiteral("tbid"))->isString());
    EXPECT_TRUE(sent[0].find(QStringLiteral("addflag"))->isNumber());
    EXPECT_EQ(member(sent[0], "addflag"), QStringLiteral("0"));
    QFile f(first);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The file's content is sent as Base64 broken into lines. The check for a line break after
    // this also proves that the picture is large enough to need more than one line.
    EXPECT_EQ(member(sent[0], "filedata"), QString::fromLatin1(Base64::encodeLines(f.readAll())));
    EXPECT_TRUE(member(sent[0], "filedata").contains(QStringLiteral("\r\n")));
    // The stored name is new for each row, an upper-case id in braces followed by the file's
    // extension. It cannot be known beforehand, so its form is checked and the value is read back
    // from the row.
    const QString stored = window->rowText(0, QStringLiteral("filename"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\{[0-9A-F-]{36}\\}\\.png$")).match(stored).hasMatch());
    EXPECT_EQ(member(sent[0], "filename"), stored);
    EXPECT_EQ(
        member(sent[0], "fldname"),
        QStringLiteral("opid,opdate,referbilltype,defaultflag,bm,username,filename,remark,filetype,filesize,"
                       "filepath,upstatus,showflag"));
    // The 13 values stand in the order of the 13 names in fldname, so a change to one list needs
    // the same change in the other. upstatus is sent as 0; the row turns to 1 only when the reply
    // accepts it.
    EXPECT_EQ(
        member(sent[0], "fldcontent"),
        QStringLiteral("1,'2023-08-21 09:30:05',0,-1,0,'A1001_2.png','%1','','.png','0K','A1001_2.png',0,1")
            .arg(stored));
    // Section 5 is the sixth value, username. Splitting at commas works here because none of the
    // values before it contains one.
    EXPECT_EQ(member(sent[1], "fldcontent").section(u',', 5, 5), QStringLiteral("'men''s shoes_x.bmp'"));
    EXPECT_EQ(member(sent[0], "checkcontent"), QStringLiteral("name='A1001'"));
    EXPECT_EQ(member(sent[1], "checkcontent"), QStringLiteral("name='men''s shoes'"));
    EXPECT_EQ(member(sent[1], "checkuser"), QStringLiteral("men's shoes"));
    EXPECT_EQ(member(sent[2], "checkcontent"), QStringLiteral("name=''"));
    EXPECT_EQ(states(), (QList<int>{1, 1, 1}));
}

TEST_F(PictureImportTest, ARefusedRowIsMarkedAndOnlyOpenRowsAreSentAgain)
{
    answer(QStringLiteral("A1-edited"));
    answer(QStringLiteral("B2"), QStringLiteral("match refused"));
    open();
    const QString gone = picture(QStringLiteral("C3.png"));
    add({picture(QStringLiteral("A1.png")), picture(QStringLiteral("B2.png")), gone});
    // A name the operator edits gives the key.
    const QModelIndex cell =
        window->cxGrid1->model()->index(0, window->cxGrid1->columnIndex(QStringLiteral("username")));
    window->cxGrid1->setFocus();
    window->cxGrid1->setCurrentIndex(cell);
    QTest::keyClick(window->cxGrid1, Qt::Key_F2);
    QWidget *editor = QApplication::focusWidget();
    // The focus has left the grid, which proves that F2 opened an editor. Otherwise the typed text
    // would go to the grid itself.
    ASSERT_NE(editor, window->cxGrid1);
    // Selects the old name so that the typed one replaces it and is not added to it.
    if (auto *line = qobject_cast<QLineEdit *>(editor))
        line->selectAll();
    // Enter is not pressed, so the new name is still in the open editor when the save begins, and
    // it must reach the row before the key is cut.
    QTest::keyClicks(editor, QStringLiteral("A1-edited.png"));
    // Removed only after it was added: the row exists, but at saving there is nothing to read, so
    // no request goes out for it.
    QFile::remove(gone);
    save();
    EXPECT_EQ(sentKeys(), (QStringList{"A1-edited", "B2"}));
    EXPECT_EQ(states(), (QList<int>{1, 2, 0})); // the missing file keeps its state
    EXPECT_TRUE(messages.texts().isEmpty());    // the server's text is not shown
    server.journal().clear();
    // From here on B2 is accepted, and the file for C3 is put back below. The row in state 1 is
    // left out of the second save, while the refused one in state 2 and the untouched one in state
    // 0 are both sent.
    answer(QStringLiteral("B2"));
    answer(QStringLiteral("C3"));
    picture(QStringLiteral("C3.png"));
    save();
    EXPECT_EQ(sentKeys(), (QStringList{"B2", "C3"}));
    EXPECT_EQ(states(), (QList<int>{1, 1, 1}));
}

TEST_F(PictureImportTest, FilesOverTheLimitAreNotAddedAndUploadedRowsStay)
{
    answer(QStringLiteral("A1"));
    answer(QStringLiteral("notes"));
    open();
    const QString big = files.filePath(QStringLiteral("big.png"));
    {
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // 2,147,483,653 bytes, just past what a signed 32-bit size can hold. The cast to qint64
        // comes first so that the multiplication itself does not overflow.
        ASSERT_TRUE(f.resize(qint64(2) * 1024 * 1024 * 1024 + 5)); // sparse: nothing is read
    }
    add({picture(QStringLiteral("A1.png")), big, picture(QStringLiteral("notes"))});
    // The large file in the middle is skipped, so the file without an extension is row 1. It gets
    // an empty type and neither the show nor the default flag.
    ASSERT_EQ(window->FDM_Master1.rowCount(), 2);
    EXPECT_EQ(window->rowText(1, QStringLiteral("filetype")), QString());
    EXPECT_EQ(window->rowInt(1, QStringLiteral("showflag")), 0);
    EXPECT_EQ(window->rowFlag(1, QStringLiteral("defaultflag")), QStringLiteral("0"));
    save();
    ASSERT_EQ(states(), (QList<int>{1, 1}));
    // 清空 keeps uploaded rows; 删除 leaves an uploaded row alone.
    add({picture(QStringLiteral("B2.png"))});
    messages.answerNext(MessageSink::Answer::Yes);
    QTest::mouseClick(window->SpeedButton4, Qt::LeftButton);
    EXPECT_EQ(messages.texts(), (QStringList{QStringLiteral("是否确定清空数据？")}));
    // Three rows before, two after: only the new row, not yet uploaded, was cleared.
    EXPECT_EQ(window->FDM_Master1.rowCount(), 2);
    window->cxGrid1->setCurrentTableRow(0);
    QTest::mouseClick(window->SpeedButton2, Qt::LeftButton);
    // Still the one message from clearing: deleting an uploaded row does nothing and does not even
    // ask.
    EXPECT_EQ(messages.count(), 1);
    EXPECT_EQ(window->FDM_Master1.rowCount(), 2);
}

TEST_F(PictureImportTest, DeleteAsksAndRemovesThePendingRow)
{
    open();
    add({picture(QStringLiteral("A1.png")), picture(QStringLiteral("B2.png"))});
    window->cxGrid1->setCurrentTableRow(1);
    // Answering No must keep the row, and the same row is still current for the second click,
    // which removes it.
    messages.answerNext(MessageSink::Answer::No);
    QTest::mouseClick(window->SpeedButton2, Qt::LeftButton);
    EXPECT_EQ(window->FDM_Master1.rowCount(), 2);
    messages.answerNext(MessageSink::Answer::Yes);
    QTest::mouseClick(window->SpeedButton2, Qt::LeftButton);
    EXPECT_EQ(messages.texts(),
              (QStringList{QStringLiteral("是否确定删除数据？"), QStringLiteral("是否确定删除数据？")}));
    ASSERT_EQ(window->FDM_Master1.rowCount(), 1);
    EXPECT_EQ(window->rowText(0, QStringLiteral("username")), QStringLiteral("A1.png"));
}

} // namespace

namespace {

// The import window opens and draws at its size after a run with one refused row, at its
// own size and at 1024×768. With DELIVERY_SCREENSHOT_DIR set (under Xvfb,
// QT_QPA_PLATFORM=xcb) its pictures are kept there.
TEST_F(PictureImportTest, SavesAScreenshot)
{
    ScreenshotFolder shots = ScreenshotFolder::fromFolderVariable("DELIVERY_SCREENSHOT_DIR");
    for (const QSize size : {QSize(1000, 600), QSize(1024, 768)}) {
        // Set again on each pass, before the window opens. Together with the file deleted further
        // down, one picture then shows three states: an accepted row, a refused one and one still
        // waiting.
        answer(QStringLiteral("SP0001"));
        answer(QStringLiteral("SP0002"), QStringLiteral("refused"));
        open();
        window->resize(size);
        add({picture(QStringLiteral("SP0001_1.png")), picture(QStringLiteral("SP0002_front.png"), Qt::blue),
             picture(QStringLiteral("样品新款_侧面.bmp"), Qt::green)});
        chooseMode(4);
        window->Edit1->setText(QStringLiteral("_"));
        window->FDM_Master1.setValue(2, window->FDM_Master1.fieldIndex(QStringLiteral("remark")),
                                     QStringLiteral("新品"));
        QFile::remove(files.filePath(QStringLiteral("样品新款_侧面.bmp")));
        save();
        QTest::qWait(200);
        shots.take(window.get(), QStringLiteral("import-%1x%2").arg(size.width()).arg(size.height()));
        // Destroys the window so that the next size starts from a new one without rows.
        window.reset();
    }
}

} // namespace

namespace {

TEST_F(PictureImportTest, AttachesAFolderOfPicturesToExistingGoodsAndMakesTheMissingOnes)
{
    QSqlQuery q(db->database());
    // Goods of one name differ by model: the first of them is matched.
    ASSERT_TRUE(
        q.exec(QStringLiteral("select goodsid, name from aa_goods where name = (select name from aa_goods "
                              "where tablecode = 'SP0003') order by goodsid limit 1")) &&
        q.next());
    const qint64 existing = q.value(0).toLongLong();
    const QString existingName = q.value(1).toString();
    q.finish(); // an open read would keep the database as it was
    const qint64 goodsBefore = count(QStringLiteral("select count(*) from aa_goods"));
    open();
    // Four files but only two keys: two pictures for goods that exist and two for a name that does
    // not.
    add({picture(existingName + QStringLiteral("_正面.png")),
         picture(existingName + QStringLiteral("_背面.bmp"), Qt::blue),
         picture(QStringLiteral("样品新款_1.png"), Qt::green),
         picture(QStringLiteral("样品新款_2.png"), Qt::yellow)});
    chooseMode(5);
    window->Edit1->setText(QStringLiteral("_"));
    save();
    EXPECT_EQ(states(), (QList<int>{1, 1, 1, 1}));
    // Only one more although two files carry the new name: the first makes the goods and the
    // second finds them. This needs the rows to be sent one after the other.
    EXPECT_EQ(count(QStringLiteral("select count(*) from aa_goods")), goodsBefore + 1);
    // Takes the four newest attachments: with a highest id of 50 these are the ids above 46, so 47
    // to 50. Sorted by id they stand in the order of the window's rows.
    ASSERT_TRUE(
        q.exec(QStringLiteral("select g.goodsid, g.name, g.tablecode, p.username, p.filename, p.showflag "
                              "from aa_picfile p join aa_goods g on g.goodsid = p.refermasterid "
                              "where p.referbilltype = 0 and p.picfileid > "
                              "(select max(picfileid) - 4 from aa_picfile) order by p.picfileid")));
    QStringList seen;
    while (q.next()) {
        seen << q.value(1).toString() + u'|' + q.value(3).toString();
        EXPECT_EQ(q.value(5).toInt(), 1);
        // seen has just grown by one, so its size less one is the row of the window that this
        // attachment came from.
        EXPECT_EQ(q.value(4).toString(), window->rowText(int(seen.size()) - 1, QStringLiteral("filename")));
        if (q.value(1).toString() == existingName)
            EXPECT_EQ(q.value(0).toLongLong(), existing);
        else
            EXPECT_TRUE(q.value(2).toString().startsWith(QStringLiteral("SP"))); // made by name, numbered
    }
    EXPECT_EQ(
        seen,
        (QStringList{existingName + QStringLiteral("|") + existingName + QStringLiteral("_正面.png"),
                     existingName + QStringLiteral("|") + existingName + QStringLiteral("_背面.bmp"),
                     QStringLiteral("样品新款|样品新款_1.png"), QStringLiteral("样品新款|样品新款_2.png")}));
    // The gallery's list of the new goods holds both pictures.
    ASSERT_TRUE(q.exec(QStringLiteral("select count(*) from v_aa_picfilelist v join aa_goods g on "
                                      "g.goodsid = v.refermasterid where g.name = '样品新款'")) &&
                q.next());
    EXPECT_EQ(q.value(0).toInt(), 2);
}

} // namespace
