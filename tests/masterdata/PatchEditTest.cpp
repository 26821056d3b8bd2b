/*
 * Puts the batch-update value picker through its modes and checks the label, the entries, the
 * request sent and the value handed back. PatchMode selects all of these and is set before the
 * dialog is shown; the modes from 0 up read a dictionary table, the negative ones bring fixed
 * entries. After a button or key the tests read PatchOK, PatchValueID and PatchValueName from the
 * dialog, which the fixture keeps alive after it closes.
 */
#include "masterdata/TFrm_AA_PatchEdit1.h"
#include "tests/masterdata/MasterDataFixture.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

// The batch-update value picker: every mode's label, entries and outputs, the dictionary
// read, and how it closes.
namespace {

using masterdatatest::member;

class PatchEdit : public masterdatatest::Fixture
{
protected:
    void TearDown() override
    {
        dialog.reset();
        Fixture::TearDown();
    }
    // Each call replaces the dialog and destroys the one before, so a reference from an earlier
    // call must not be used after the next one.
    TFrm_AA_PatchEdit1 &open(int mode)
    {
        dialog = std::make_unique<TFrm_AA_PatchEdit1>();
        dialog->PatchMode = mode;
        dialog->show();
        settle();
        return *dialog;
    }
    // Writes each entry as name=id, in box order; the empty entry with id 0 becomes =0.
    static QStringList entries(const TFrm_AA_PatchEdit1 &d)
    {
        QStringList out;
        for (int i = 0; i < d.BoxGoodsFlag->count(); ++i)
            out.append(d.BoxGoodsFlag->itemText(i) + u'=' + d.BoxGoodsFlag->itemData(i).toString());
        return out;
    }
    // The dictionary's entries in use by name, as the box should list them.
    QStringList inUse(const QString &table, const QString &key)
    {
        QStringList out{u"=0"_qs};
        // rows() gives the columns joined by a bar, so a row 个|3 turns into 个=3, the form
        // entries() uses. The text is copied first because replace() changes it in place.
        for (const QString &r :
             rows(u"select name, "_qs + key + u" from "_qs + table + u" where useflag = 0 order by name"_qs))
            out.append(QString(r).replace(u'|', u'='));
        return out;
    }

    std::unique_ptr<TFrm_AA_PatchEdit1> dialog;
};

TEST_F(PatchEdit, EveryDictionaryModeListsItsEntriesInUseBehindAnEmptyOne)
{
    struct Case
    {
        int mode;
        const char16_t *label;
        const char *table;
        const char *key;
        const char *nameField;
    } cases[] = {
        {0, u"更新产品材质为：", "aa_texture", "textureid", "texture_name"},
        {1, u"更新产品产地为：", "aa_parea", "pareaid", "parea_name"},
        {2, u"更新产品单位为：", "aa_unit", "unitid", "unit_name"},
        {3, u"更新产品品牌为：", "aa_brand", "brandid", "brand_name"},
        {4, u"更新产品颜色为：", "aa_color", "colorid", "color_name"},
        {5, u"更新存放仓库为：", "aa_store", "storeid", "store_name"},
        {6, u"更新包装方式为：", "aa_packingtype", "packingtypeid", "packingtype_name"},
        {7, u"更新批准文号为：", "aa_approvalno", "approvalnoid", "approvalno_name"},
        {100, u"更新客户区域为：", "aa_carea", "careaid", "carea_name"},
    };
    // One brand stopped: it is not offered.
    db->database().exec(u"update aa_brand set useflag = 1 where name = '清泉'"_qs);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        // Without this a mode that sent nothing would be checked against the request of the mode
        // before it.
        server.journal().clear();
        TFrm_AA_PatchEdit1 &d = open(c.mode);
        EXPECT_EQ(d.Label4->text(), QString::fromUtf16(c.label));
        EXPECT_EQ(d.PatchNameField, QLatin1String(c.nameField));
        EXPECT_EQ(entries(d), inUse(QLatin1String(c.table), QLatin1String(c.key)));
        // The empty entry is preselected, so pressing OK at once hands back no dictionary value.
        EXPECT_EQ(d.BoxGoodsFlag->currentIndex(), 0);
        const QByteArray body = lastBody(u"AA_GetPackData"_qs);
        EXPECT_EQ(member(body, u"flag"_qs), u"0"_qs);
        EXPECT_EQ(member(body, u"tablename"_qs), QLatin1String(c.table));
        EXPECT_EQ(member(body, u"fldname"_qs), u"name,"_qs + QLatin1String(c.key));
        // The leading space is part of the expected text, as the comparison is exact.
        EXPECT_EQ(member(body, u"sort"_qs), u" name asc"_qs);
        EXPECT_EQ(member(body, u"condition"_qs), u"useflag=0"_qs);
        // The last entry hands back its id and name.
        d.BoxGoodsFlag->setCurrentIndex(d.BoxGoodsFlag->count() - 1);
        d.BitBtn2->click();
        EXPECT_TRUE(d.PatchOK);
        EXPECT_EQ(d.PatchValueName, d.BoxGoodsFlag->itemText(d.BoxGoodsFlag->count() - 1));
        EXPECT_EQ(d.PatchValueID, d.BoxGoodsFlag->itemData(d.BoxGoodsFlag->count() - 1).toInt());
    }
    EXPECT_FALSE(entries(open(3)).contains(
        u"清泉"_qs + u'=' + scalar(u"select brandid from aa_brand where name = '清泉'"_qs).toString()));
    // The empty entry hands back 0 and no name.
    TFrm_AA_PatchEdit1 &d = open(3);
    d.BitBtn2->click();
    // An id of 0 is a valid answer here, so PatchOK and not the id tells a confirmed empty choice
    // from a cancelled dialog.
    EXPECT_TRUE(d.PatchOK);
    EXPECT_EQ(d.PatchValueID, 0);
    EXPECT_EQ(d.PatchValueName, QString());
}

TEST_F(PatchEdit, TheNegativeModesOfferFixedEntriesWithoutAsking)
{
    struct Case
    {
        int mode;
        const char16_t *label;
        QStringList entries;
        // The box index expected to be preselected: 1 is 停用 for the two stop flags, 0 is 单价1 for
        // the price level.
        int chosen;
    } cases[] = {
        {-10, u"更新产品停用标志为：", {u"启用=0"_qs, u"停用=1"_qs}, 1},
        {-11, u"更新客户停用标志为：", {u"启用=0"_qs, u"停用=1"_qs}, 1},
        {-12,
         u"更新客户使用价格为：",
         {u"单价1=0"_qs, u"单价2=1"_qs, u"单价3=2"_qs, u"单价4=3"_qs, u"单价5=4"_qs, u"单价6=5"_qs,
          u"最新历史价=6"_qs, u"客户产品价格=7"_qs, u"客户最新历史价=8"_qs},
         0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        TFrm_AA_PatchEdit1 &d = open(c.mode);
        EXPECT_EQ(d.Label4->text(), QString::fromUtf16(c.label));
        EXPECT_EQ(entries(d), c.entries);
        EXPECT_EQ(d.BoxGoodsFlag->currentIndex(), c.chosen);
        EXPECT_EQ(d.PatchNameField, QString());
    }
    // The journal is not cleared between the modes, so this covers all three of them.
    EXPECT_TRUE(sent(u"AA_GetPackData"_qs).isEmpty());

    // OK without touching the box hands back the preselected entry, here 停用 with id 1.
    TFrm_AA_PatchEdit1 &stop = open(-10);
    stop.BitBtn2->click();
    EXPECT_TRUE(stop.PatchOK);
    EXPECT_EQ(stop.PatchValueID, 1);
    EXPECT_EQ(stop.PatchValueName, u"停用"_qs);

    TFrm_AA_PatchEdit1 &level = open(-12);
    // Chosen by its text; the id handed back is the entry's data, 8 for this one.
    level.BoxGoodsFlag->setCurrentIndex(level.BoxGoodsFlag->findText(u"客户最新历史价"_qs));
    level.BitBtn2->click();
    EXPECT_EQ(level.PatchValueID, 8);
}

TEST_F(PatchEdit, OnlyTheOkButtonHandsBackAValue)
{
    TFrm_AA_PatchEdit1 &d = open(-10);
    // Enter in the box moves the focus to the OK button and leaves the dialog open, so a value
    // takes a second, separate confirmation.
    QTest::keyClick(d.BoxGoodsFlag, Qt::Key_Return);
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(d.focusWidget(), d.BitBtn2);
    d.BitBtn3->click();
    EXPECT_FALSE(d.isVisible());
    EXPECT_FALSE(d.PatchOK);

    TFrm_AA_PatchEdit1 &e = open(-11);
    // Escape must count as a cancel: the dialog closes and PatchOK stays false.
    QTest::keyClick(&e, Qt::Key_Escape);
    EXPECT_FALSE(e.isVisible());
    EXPECT_FALSE(e.PatchOK);

    // Enter on the focused OK button closes with the value.
    TFrm_AA_PatchEdit1 &f = open(-12);
    f.BitBtn2->setFocus();
    QTest::keyClick(f.BitBtn2, Qt::Key_Return);
    EXPECT_TRUE(f.PatchOK);
    // The box was not touched, so this is the entry preselected for the mode, at index 0.
    EXPECT_EQ(f.PatchValueName, u"单价1"_qs);
}

TEST_F(PatchEdit, AFailedReadOffersNothingToChoose)
{
    // This reply is valid JSON but brings no dictionary rows, and the picker has to treat it as a
    // failed read.
    server.setCannedReply(u"AA_GetPackData"_qs, "[]");
    TFrm_AA_PatchEdit1 &d = open(4);
    EXPECT_EQ(entries(d), QStringList{u"=0"_qs});
    // The empty entry is listed but not selected and OK is disabled. Otherwise a failed read could
    // be confirmed as the empty choice and hand back id 0.
    EXPECT_EQ(d.BoxGoodsFlag->currentIndex(), -1);
    EXPECT_FALSE(d.BitBtn2->isEnabled());
    // Neither the button nor Enter from the box hands back a value.
    d.BitBtn2->click();
    QTest::keyClick(d.BoxGoodsFlag, Qt::Key_Return);
    // The first Enter may have moved the focus, so the second goes to whichever widget holds it
    // now.
    QTest::keyClick(d.focusWidget(), Qt::Key_Return);
    EXPECT_FALSE(d.PatchOK);
    d.BitBtn3->click();
    EXPECT_FALSE(d.PatchOK);
}

} // namespace
