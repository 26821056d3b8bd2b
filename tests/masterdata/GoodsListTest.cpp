/*
 * Drives the goods list form with clicks, key presses and tree selections, and checks the outcome
 * in three places: the request bodies in the server's journal, the rows in the server's database
 * and the cells of the client's table. Tests open the list through the fixture and use settle() to
 * let the work started by an action finish before they read results. The journal keeps growing
 * unless cleared, so checks take the last matching request or compare with an earlier count.
 * Dialogs run through throughModal, whose first callback works inside the dialog and whose second
 * one opens it.
 */
#include "core/frames/ListPager.h"
#include "masterdata/TFrm_AA_GoodsEdit1.h"
#include "masterdata/TFrm_AA_GoodsList.h"
#include "masterdata/TFrm_AA_PatchEdit1.h"
#include "masterdata/TFrm_Clt_TreeList.h"
#include "platform/data/LocalDatabase.h"
#include "platform/widgets/PopupEdit.h"
#include "tests/masterdata/MasterListFixture.h"
#include "tests/support/QStringPrinter.h"

#include <QBuffer>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QTreeWidget>

// The goods list against the reference server: its thirteen search modes, the status and
// category parts, the field list, the small pictures, the customer prices of the selected
// goods and the batch updates.
namespace {

using masterdatatest::member;

// The helpers name the view "v_aa_goodslist a" in full, which keeps the page's reads apart from
// the price reads on "v_aa_goodsprice a" that the same form sends.
class GoodsList : public masterdatatest::MasterListFixture<TFrm_AA_GoodsList>
{
protected:
    TFrm_AA_GoodsList &open() { return openList(768); }
    QString lastCondition() { return lastConditionOf(u"v_aa_goodslist a"_qs); }
    // Chooses by position in the picker's combo box, so callers depend on the order of its
    // entries: 0 is the empty unit for N9, and 1 writes useflag=1 for N21.
    void pickValue(QAction *action, int index)
    {
        pickValueWith(action, [index](QComboBox *box) { box->setCurrentIndex(index); });
    }
    // A picture of the goods, stored with its small copy as an upload leaves it.
    void attachPicture(qint64 goodsId, const QString &file)
    {
        // The 40 by 30 size is what the picture test expects to get back from the list cell.
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        QSqlQuery q(db->database());
        // Both names hold the same PNG. For "{pic-2}.png" the second row is "s_{pic-2}.png", the
        // name the list asks for.
        for (const QString &name : {file, u"s_"_qs + file}) {
            q.prepare(
                u"insert into xt_filestore (fileflag, filename, filedata, updatetime) values (1, ?, ?, '')"_qs);
            q.addBindValue(name);
            q.addBindValue(png);
            // A fatal assertion leaves only this helper, so the calling test would still go on
            // after a failed insert.
            ASSERT_TRUE(q.exec());
        }
        // Links the file to the goods under its plain name; the "s_" appears only in the file
        // store and in the list's request. The goods id is bound twice, for refermasterid and for
        // referdetailid.
        q.prepare(u"insert into aa_picfile (opid, referbilltype, refermasterid, referdetailid, defaultflag, "
                  "filename, filetype, showflag) values (1, 0, ?, ?, -1, ?, '.png', 1)"_qs);
        q.addBindValue(goodsId);
        q.addBindValue(goodsId);
        q.addBindValue(file);
        ASSERT_TRUE(q.exec());
    }
    // The list's own page reads, not the goods form's reads of one record.
    qsizetype pageReads()
    {
        // Reads of one record have a condition such as "goodsid=5" and count 0; page conditions
        // such as "1=1 and a.useflag=0" count 1. Tests compare this number before and after an
        // action to prove whether the page was read again.
        qsizetype n = 0;
        for (const QByteArray &body : readsOf(u"v_aa_goodslist a"_qs))
            n += member(body, u"condition"_qs).startsWith(u"goodsid="_qs) ? 0 : 1;
        return n;
    }
    // Setting the current item from code is no mouse click, so the click handler is called
    // directly.
    void showNode(QTreeWidgetItem *item)
    {
        list->TreeView1->setCurrentItem(item);
        list->TreeView1Click();
        settle();
    }
    // Finds the row by goods id, so tests need not know the sort position. Gives -1 when the goods
    // is not in the loaded rows.
    int rowOf(qint64 goodsId) const
    {
        for (int r = 0; r < list->FDM_Master1.rowCount(); ++r)
            if (cell(r, "goodsid").toLongLong() == goodsId)
                return r;
        return -1;
    }
};

TEST_F(GoodsList, EverySearchModeSendsItsFragmentWithTheQuoteDoubled)
{
    TFrm_AA_GoodsList &l = open();
    ASSERT_EQ(l.ComboBox1->count(), 13);
    const QList<QByteArray> first = readsOf(u"v_aa_goodslist a"_qs);
    // Opening must cost exactly one page read; a second one would fail here.
    ASSERT_EQ(first.size(), 1);
    EXPECT_EQ(member(first[0], u"condition"_qs), u"1=1 and a.useflag=0"_qs);
    EXPECT_EQ(member(first[0], u"sort"_qs), u"goodsid asc"_qs);
    EXPECT_TRUE(member(first[0], u"fldname"_qs).startsWith(u"goodsid,"_qs));
    EXPECT_TRUE(member(first[0], u"fldname"_qs).contains(u",picfile,by_filename"_qs));

    // The text as it must arrive inside the SQL literal: ab'c is typed below, and its quote is
    // sent as two.
    const QString t = u"ab''c"_qs;
    // Builds one column's fragment with its leading blank, for instance " a.barcode like
    // '%ab''c%'".
    auto like = [&t](const char *f) { return u" a."_qs + QLatin1String(f) + u" like '%"_qs + t + u"%'"_qs; };
    // The position in this list is the combo box index, 0 being the search over all the columns.
    // Blanks count, since whole strings are compared: the double blank before one "or" and the
    // blank after the barcode and remark fragments belong to the expected text.
    const QStringList expected = {
        u" (a.tablecode like '%"_qs + t + u"%' or  (a.name like '%"_qs + t + u"%' or a.namecode like '%"_qs +
            t + u"%') or"_qs + like("goodsmodal") + u"  or"_qs + like("providerno") + u" or"_qs +
            like("texture_name") + u" or"_qs + like("parea_name") + u" or"_qs + like("unit_name") +
            u" or"_qs + like("brand_name") + u" or"_qs + like("color_name") + u" or"_qs + like("barcode") +
            u" or"_qs + like("remark") + u")"_qs,
        like("tablecode"),
        u" (a.name like '%"_qs + t + u"%' or a.namecode like '%"_qs + t + u"%')"_qs,
        like("goodsmodal"),
        like("providerno"),
        like("texture_name"),
        like("parea_name"),
        like("unit_name"),
        like("brand_name"),
        like("color_name"),
        like("barcode") + u" "_qs,
        like("remark") + u" "_qs,
    };
    l.Edit1->setText(u"ab'c"_qs);
    for (int mode = 0; mode < expected.size(); ++mode) {
        SCOPED_TRACE(mode);
        l.ComboBox1->setCurrentIndex(mode);
        QTest::keyClick(l.Edit1, Qt::Key_Return);
        settle();
        EXPECT_EQ(lastCondition(), expected[mode] + u" and a.useflag=0"_qs);
    }
    // The list above covers indexes 0 to 11. The thirteenth mode, index 12, must send no page read
    // for the same text, so the count stays as it was.
    const int reads = int(readsOf(u"v_aa_goodslist a"_qs).size());
    l.ComboBox1->setCurrentIndex(12);
    l.SpeedButton3->click();
    settle();
    EXPECT_EQ(readsOf(u"v_aa_goodslist a"_qs).size(), reads);

    // The status radios and a category node; the tree click drops the search part.
    l.ComboBox1->setCurrentIndex(1);
    l.SpeedButton3->click();
    settle();
    // The radio's read drops the search fragment as well as the status part, which leaves the bare
    // "1=1".
    l.RadioButton1->click();
    settle();
    EXPECT_EQ(lastCondition(), u"1=1"_qs);
    // Searches once more so that the tree click below has a search part to drop.
    l.SpeedButton3->click();
    settle();
    ASSERT_NE(node(u"碳酸饮料"_qs), nullptr);
    l.TreeView1->setCurrentItem(node(u"碳酸饮料"_qs));
    l.TreeView1Click();
    settle();
    EXPECT_EQ(lastCondition(), u"1=1 and a.levelcode like '001001%'"_qs);
    // Only the condition loses the search; the typed text stays in the box.
    EXPECT_EQ(l.Edit1->text(), u"ab'c"_qs);
    // The condition filters by category alone while this query also asks for useflag 0, so the two
    // numbers agree only as long as the category holds no goods with another flag.
    EXPECT_EQ(
        l.FDM_Master1.rowCount(),
        count(u"select count(*) from v_aa_goodslist where levelcode like '001001%' and useflag = 0"_qs));
    // Keeps the comparison above from passing with zero on both sides.
    EXPECT_GT(l.FDM_Master1.rowCount(), 0);
    // A change of status keeps the chosen category, and the status part comes before it.
    l.RadioButton3->click();
    settle();
    EXPECT_EQ(lastCondition(), u"1=1 and a.useflag=1 and a.levelcode like '001001%'"_qs);
}

TEST_F(GoodsList, RowsWithAPictureGetItsSmallCopyAndOthersCostNoRequest)
{
    // Stored before the list opens, because the opening itself fetches the pictures.
    attachPicture(2, u"{pic-2}.png"_qs);
    attachPicture(4, u"{pic-4}.png"_qs);
    open();
    // Goods 1 carries the demo attachments, its default picture among them.
    QList<RequestJournal::Entry> files = sent(u"AA_GetFile"_qs);
    // Counted before the filter below: one request for goods 1 plus the two pictures attached here
    // make 3.
    const qsizetype all = files.size();
    files.removeIf([this](const RequestJournal::Entry &e) {
        return !member(e.body, u"fileuid"_qs).startsWith(u"s_{pic-"_qs);
    });
    EXPECT_EQ(all, 3);
    ASSERT_EQ(files.size(), 2);
    EXPECT_EQ(lookuptest::members(files[0].body),
              (QStringList{u"loginflag=0"_qs, u"accountid="_qs + QString::number(session().AccountID),
                           u"opid="_qs + QString::number(session().OpID), u"fileflag=1"_qs,
                           u"fileuid=s_{pic-2}.png"_qs}));
    EXPECT_EQ(member(files[1].body, u"fileuid"_qs), u"s_{pic-4}.png"_qs);
    QImage shown;
    // The cell holds the image bytes themselves, not a file name, so it can be decoded and
    // measured.
    ASSERT_TRUE(shown.loadFromData(cell(rowOf(2), "picfile").toByteArray()));
    EXPECT_EQ(shown.size(), QSize(40, 30));
    EXPECT_TRUE(cell(rowOf(4), "picfile").toByteArray().size() > 0);
    EXPECT_TRUE(cell(rowOf(3), "picfile").isNull() || cell(rowOf(3), "picfile").toByteArray().isEmpty());
}

TEST_F(GoodsList, WithoutAPictureColumnNoPictureIsAskedFor)
{
    // Gives goods 2 a picture, so that the lack of requests below cannot come from a lack of
    // pictures.
    attachPicture(2, u"{pic-2}.png"_qs);
    {
        // The column is switched off in the client's local settings before the form opens. An
        // update that matches no row also succeeds, and then the field list check below would
        // fail.
        QSqlDatabase local = LocalDatabase::connection(session().ConDefGridCfg);
        QSqlQuery q(local);
        ASSERT_TRUE(q.exec(u"update s_gridcfg set m_showflag = 0 where gridname = '产品目录主项' and "
                           "s_truecolname = 'picfile'"_qs))
            << q.lastError().text().toStdString();
    }
    TFrm_AA_GoodsList &l = open();
    EXPECT_GT(l.FDM_Master1.rowCount(), 0);
    EXPECT_FALSE(member(readsOf(u"v_aa_goodslist a"_qs).last(), u"fldname"_qs).contains(u"picfile"_qs));
    EXPECT_TRUE(sent(u"AA_GetFile"_qs).isEmpty());
}

TEST_F(GoodsList, TheSelectedGoodsShowTheirCustomerPricesAndALateReadLandsNowhere)
{
    TFrm_AA_GoodsList &l = open();
    ASSERT_EQ(cell(0, "goodsid").toInt(), 1);
    const QList<QByteArray> prices = readsOf(u"v_aa_goodsprice a"_qs);
    ASSERT_FALSE(prices.isEmpty());
    EXPECT_EQ(member(prices.last(), u"condition"_qs), u"goodsid=1"_qs);
    EXPECT_EQ(member(prices.last(), u"sort"_qs), u"by_companyno asc"_qs);
    EXPECT_EQ(l.FDM_Detail1.rowCount(), 2);

    // Two changes before the first read ends: the table shows the last row's prices.
    server.journal().clear();
    // No settle() between the two changes, so the second comes while the prices of goods 2 may
    // still be on their way.
    l.cxGDBTV_M->setCurrentTableRow(rowOf(2));
    l.cxGDBTV_M->setCurrentTableRow(rowOf(4));
    settle();
    QCoreApplication::processEvents();
    settle();
    QStringList conditions;
    for (const QByteArray &b : readsOf(u"v_aa_goodsprice a"_qs))
        conditions.append(member(b, u"condition"_qs));
    EXPECT_EQ(conditions.last(), u"goodsid=4"_qs);
    EXPECT_EQ(l.PriceGoodsID, 4);
    // Goods 4 is expected to have no prices; a closed table and an empty one both pass. Rows left
    // over from another goods would fail.
    EXPECT_TRUE(!l.FDM_Detail1.isActive() || l.FDM_Detail1.rowCount() == 0);
    // Shows that the table still fills normally after the overtaken read.
    l.cxGDBTV_M->setCurrentTableRow(rowOf(3));
    settle();
    ASSERT_EQ(l.FDM_Detail1.rowCount(), 1);
    EXPECT_EQ(l.FDM_Detail1.value(0, l.FDM_Detail1.fieldIndex(u"goodsid"_qs)).toInt(), 3);
}

TEST_F(GoodsList, TheCategoryBatchToTheRootLeavesTheGoodsWithoutOne)
{
    TFrm_AA_GoodsList &l = open();
    l.cxGDBTV_M->clearSelection();
    l.cxGDBTV_M->setRowChecked(0, true);
    l.cxGDBTV_M->setRowChecked(1, true);
    throughModal<TFrm_Clt_TreeList>(
        [](TFrm_Clt_TreeList *t) {
            // The tree must be loaded before its first top level item is used.
            settle();
            EXPECT_EQ(t->windowTitle(), u"产品分类"_qs);
            t->TreeView1->setCurrentItem(t->TreeView1->topLevelItem(0));
            t->TreeView1->topLevelItem(0)->setSelected(true);
            t->SpeedButton1->click();
        },
        [&l] { l.N20->trigger(); });
    const QList<RequestJournal::Entry> updates = sent(u"AA_Update1"_qs);
    // One update goes out per goods, starting from the lower row: goods 2 comes before goods 1.
    ASSERT_EQ(updates.size(), 2);
    EXPECT_EQ(member(updates[0].body, u"condition"_qs), u"goodsid=2"_qs);
    EXPECT_EQ(member(updates[0].body, u"fldcontent"_qs),
              u"goodstypeid=null,updatetime='2023-08-08 10:20:30',updateop='"_qs + session().OpName +
                  u"'"_qs);
    EXPECT_EQ(member(updates[0].body, u"checkid"_qs), u"goodsid=2"_qs);
    EXPECT_EQ(member(updates[0].body, u"checkfld"_qs), u"goodsid=0"_qs);
    // rows() gives "NULL" for a database null, which tells it apart from an empty text.
    EXPECT_EQ(rows(u"select goodstypeid from aa_goods where goodsid in (1, 2)"_qs),
              (QStringList{u"NULL"_qs, u"NULL"_qs}));
    // Checked before the refresh below, so these values come from the batch itself. An empty
    // goodstypeid reads as 0.
    for (int r : {0, 1}) {
        EXPECT_EQ(cell(r, "by_goodstype").toString(), QString());
        EXPECT_EQ(cell(r, "goodstypeid").toInt(), 0);
    }
    // They still list under 全部.
    l.Pager->Refresh();
    settle();
    EXPECT_EQ(rowOf(1), 0);
}

TEST_F(GoodsList, DictionaryAndStopFlagBatchesWriteTheirColumns)
{
    TFrm_AA_GoodsList &l = open();
    l.cxGDBTV_M->clearSelection();
    l.cxGDBTV_M->setRowChecked(0, true);
    // The picker's empty first entry: the unit becomes empty.
    pickValue(l.N9, 0);
    EXPECT_TRUE(
        member(lastBody(u"AA_Update1"_qs), u"fldcontent"_qs).startsWith(u"unit_name='',updatetime="_qs));
    // The unit is stored as an empty text, not as a null, which would read "NULL" here.
    EXPECT_EQ(rows(u"select unit_name from aa_goods where goodsid = 1"_qs), QStringList{QString()});
    EXPECT_EQ(cell(0, "unit_name").toString(), QString());
    // 停用: the rows stay listed until the next read.
    pickValue(l.N21, 1);
    EXPECT_TRUE(member(lastBody(u"AA_Update1"_qs), u"fldcontent"_qs).startsWith(u"useflag=1,updatetime="_qs));
    EXPECT_EQ(count(u"select useflag from aa_goods where goodsid = 1"_qs), 1);
    // The row takes the flag where the settings fetch that column.
    if (l.FDM_Master1.fieldIndex(u"useflag"_qs) >= 0) {
        EXPECT_EQ(cell(0, "useflag").toInt(), 1);
    }
    EXPECT_EQ(cell(0, "goodsid").toInt(), 1);
}

TEST_F(GoodsList, AFailedValueReadChangesNoGoods)
{
    TFrm_AA_GoodsList &l = open();
    l.cxGDBTV_M->clearSelection();
    l.cxGDBTV_M->setRowChecked(0, true);
    l.cxGDBTV_M->setRowChecked(1, true);
    // The order by makes before[0] the unit of goods 1, which is compared with row 0 at the end.
    const QString units = u"select unit_name from aa_goods where goodsid in (1, 2) order by goodsid"_qs;
    const QStringList before = rows(units);
    // Both goods need a unit at the start; otherwise a batch that wrongly wrote an empty one could
    // go unnoticed.
    ASSERT_FALSE(before.contains(QString()));
    // Set after the list has opened, so only the picker's read of the units meets this reply.
    server.setCannedReply(u"AA_GetPackData"_qs, "[]", 200, "aa_unit");
    throughModal<TFrm_AA_PatchEdit1>(
        [](TFrm_AA_PatchEdit1 *p) {
            settle();
            // Confirming may or may not close the picker without its values. If it stays, it is
            // closed by the other button, since the modal call would not return otherwise; either
            // way no update may be sent.
            p->BitBtn2->click();
            if (p->isVisible())
                p->BitBtn3->click();
        },
        [&l] { l.N9->trigger(); });
    EXPECT_TRUE(sent(u"AA_Update1"_qs).isEmpty());
    EXPECT_EQ(rows(units), before);
    EXPECT_EQ(cell(0, "unit_name").toString(), before[0]);
}

TEST_F(GoodsList, TheGoodsFormStartsInTheSelectedCategoryAndPutsItsRowIntoTheList)
{
    TFrm_AA_GoodsList &l = open();
    QTreeWidgetItem *tea = node(u"茶饮料"_qs);
    ASSERT_NE(tea, nullptr);
    showNode(tea);
    // Both numbers are taken after the node is shown, because that click reads the page itself.
    const int before = l.FDM_Master1.rowCount();
    const qsizetype reads = pageReads();
    throughModal<TFrm_AA_GoodsEdit1>(
        [](TFrm_AA_GoodsEdit1 *f) {
            EXPECT_EQ(f->Box_Goodstype->text(), u"茶饮料"_qs);
            EXPECT_FALSE(f->BitBtn1->isHidden());
            f->Edit1->setText(u"乌龙"_qs);
            f->BitBtn2->click();
        },
        [&l] { l.SpBtAdd->click(); });
    settle();
    ASSERT_EQ(l.FDM_Master1.rowCount(), before + 1);
    // The new row is appended, so its index equals the old row count.
    EXPECT_EQ(cell(before, "name").toString(), u"乌龙"_qs);
    EXPECT_EQ(cell(before, "by_goodstype").toString(), u"茶饮料"_qs);
    // The form's read of the saved record has a "goodsid=" condition and is not counted, so the
    // row came in without a page read.
    EXPECT_EQ(pageReads(), reads);

    // A change opens without 保存新增.
    throughModal<TFrm_AA_GoodsEdit1>(
        [](TFrm_AA_GoodsEdit1 *f) {
            EXPECT_TRUE(f->BitBtn1->isHidden());
            EXPECT_EQ(f->Edit1->text(), u"乌龙"_qs);
            f->BitBtn3->click();
        },
        [&l] { l.SpBtEdit->click(); });
}

// 总记录 follows the rows the form adds (two in one go with 保存新增) and the rows deleted,
// without a read of the page: it stays the database's count of the goods listed.
TEST_F(GoodsList, TheRecordCountFollowsAddsAndDeletes)
{
    TFrm_AA_GoodsList &l = open();
    const auto shown = [&l] { return l.Pager->StatusPanel(0)->text(); };
    // Counts only useflag 0, the status filter the list opens with.
    const auto stored = [this] {
        return u"总记录："_qs + QString::number(count(u"select count(*) from aa_goods where useflag = 0"_qs));
    };
    ASSERT_EQ(shown(), stored());
    const int before = l.FDM_Master1.rowCount();
    const qsizetype reads = pageReads();
    throughModal<TFrm_AA_GoodsEdit1>(
        [](TFrm_AA_GoodsEdit1 *f) {
            f->Edit1->setText(u"计数一"_qs);
            f->BitBtn1->click();
            // The first save has to finish before the name is overwritten for the second goods.
            settle();
            f->Edit1->setText(u"计数二"_qs);
            f->BitBtn2->click();
        },
        [&l] { l.SpBtAdd->click(); });
    settle();
    ASSERT_EQ(l.FDM_Master1.rowCount(), before + 2);
    EXPECT_EQ(pageReads(), reads);
    EXPECT_EQ(shown(), stored());
    EXPECT_EQ(count(u"select count(*) from aa_goods where name like '计数%'"_qs), 2);

    for (int r : {before, before + 1})
        l.cxGDBTV_M->setRowChecked(r, true);
    // The answer is queued first, because the question comes up during the click on delete.
    messages.answerNext(MessageSink::Answer::Yes);
    l.SpBtDelete->click();
    settle();
    ASSERT_EQ(l.FDM_Master1.rowCount(), before);
    EXPECT_EQ(pageReads(), reads);
    EXPECT_EQ(shown(), stored());
}

TEST_F(GoodsList, UnderTheRootANewGoodsHasNoCategoryAndARowNotReadBackReadsThePageAgain)
{
    TFrm_AA_GoodsList &l = open();
    ASSERT_EQ(l.TreeView1->topLevelItem(0)->text(0), u"全部"_qs);
    showNode(l.TreeView1->topLevelItem(0));
    const int before = l.FDM_Master1.rowCount();
    const qsizetype reads = pageReads();
    throughModal<TFrm_AA_GoodsEdit1>(
        [this](TFrm_AA_GoodsEdit1 *f) {
            EXPECT_EQ(f->Box_Goodstype->text(), QString());
            // A tag of 0 together with the empty text means no category was carried over from the
            // root.
            EXPECT_EQ(f->Box_Goodstype->tag(), 0);
            f->Edit1->setText(u"读不回来"_qs);
            // The read-back after the save gets a page it cannot parse.
            server.setCannedReply(u"AA_GetPackData"_qs, "not json");
            f->BitBtn2->click();
        },
        [&l] { l.SpBtAdd->click(); });
    settle();
    // The save itself succeeded; only the read-back fails.
    EXPECT_EQ(count(u"select count(*) from aa_goods where name = ?"_qs, {u"读不回来"_qs}), 1);
    EXPECT_EQ(pageReads(), reads + 1);
    EXPECT_EQ(l.FDM_Master1.rowCount(), before);
    // No row without a goods id may remain from the reply that could not be parsed.
    for (int r = 0; r < l.FDM_Master1.rowCount(); ++r)
        ASSERT_GT(cell(r, "goodsid").toLongLong(), 0) << r;
}

} // namespace
