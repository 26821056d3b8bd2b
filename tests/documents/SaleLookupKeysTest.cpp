// Keys typed into the note's lookups while their reads run, as a quick typist or a barcode
// scanner sends them, against the reference server.
#include "tests/documents/SaleEditorFixture.h"

#include "tests/documents/KeysDuringReads.h"
#include "tests/support/GridTextCheck.h"

#include "core/lookup/TFrm_AA_OneQuery.h"
#include "core/lookup/TFrm_AA_TwoQuery.h"
#include "core/runtime/WorkerRegistry.h"
#include "platform/widgets/PopupEdit.h"

#include <QApplication>
#include <QLineEdit>
#include <QSqlQuery>

namespace {

enum class LookupTarget
{
    GoodsColumn,
    CustomerBox,
    DeliveryTypeBox
};

struct LookupKeysCase
{
    const char *name;
    LookupTarget target;
    const char *text;    // empty: the barcode of goods SP0037, as a scanner sends it
    bool keyPerRead;     // each key and Enter in a read of its own; else all while the first read runs
    const char *matches; // the ids of the whole text %1, in the list's order
    bool escape = false; // Esc right after Enter: the drop-down closes and nothing is taken
};

void PrintTo(const LookupKeysCase &c, std::ostream *os)
{
    *os << c.name;
}

class SaleLookupKeys : public SaleEditorFixture, public ::testing::WithParamInterface<LookupKeysCase>
{
protected:
    // Serves the reads until every piece is typed and the lookup's searches have ended.
    void serve(const KeysDuringReads &keys)
    {
        for (int i = 0; i < 100 && !keys.done(); ++i)
            settle();
        settle();
    }

    QStringList ids(const QString &sql) const
    {
        QStringList out;
        QSqlQuery q(db->database());
        EXPECT_TRUE(q.exec(sql)) << sql.toStdString();
        while (q.next())
            out << q.value(0).toString();
        return out;
    }

    static QStringList listed(const LookupPanelBase *frame, const QString &key)
    {
        QStringList out;
        const MemTable &t = frame->FDM_Pop;
        for (int r = 0; t.isActive() && r < t.rowCount(); ++r)
            out << t.value(r, t.fieldIndex(key)).toString();
        return out;
    }
};

TEST_P(SaleLookupKeys, KeysTypedWhileTheReadRunsAreSearchedAndEnterTakesTheirMatch)
{
    const LookupKeysCase &c = GetParam();
    const QString text =
        *c.text ? QLatin1String(c.text)
                : scalar(QStringLiteral("select barcode from aa_goods where tablecode='SP0037'")).toString();
    ASSERT_FALSE(text.isEmpty());
    const QStringList expected = ids(QLatin1String(c.matches).arg(text));
    ASSERT_FALSE(expected.isEmpty());
    QStringList pieces;
    if (c.keyPerRead) {
        for (const QChar ch : text)
            pieces << QString(ch);
        pieces << QStringLiteral("\n");
    } else {
        pieces << text + u'\n' + (c.escape ? QStringLiteral("\x1b") : QString());
    }

    openMain();
    TFrm_SS_SaleInfo1 *f = openNewNote();
    ASSERT_NE(f, nullptr);
    LookupPanelBase *frame = c.target == LookupTarget::DeliveryTypeBox
                                 ? static_cast<LookupPanelBase *>(f->Frm_OneQuery)
                                 : static_cast<LookupPanelBase *>(f->Frm_TwoQuery);
    KeysDuringReads keys(frame, frame->NHP_Pop, pieces);

    // The lookup is opened by keyboard, and the keys come while its reads run.
    if (c.target == LookupTarget::GoodsColumn) {
        f->cxGrid2->setFocus();
        QTest::keyClick(f->cxGrid2, Qt::Key_Down); // a new line, its goods cell in edit
        ASSERT_EQ(f->FDM_Detail1.rowCount(), 1);
        ASSERT_EQ(f->cxGrid2->currentIndex().column(), f->cxGrid2->columnIndex(QStringLiteral("tablecode")));
    } else {
        (c.target == LookupTarget::CustomerBox ? f->Box_Company : f->Box_Deliverytype)->setFocus();
    }
    QWidget *box = QApplication::focusWidget();
    const QString before = f->Box_Deliverytype->text();
    ASSERT_NE(box, nullptr);
    ASSERT_NE(box, f->cxGrid2);
    QTest::keyClick(box, Qt::Key_Down);
    ASSERT_TRUE(frame->isVisible());
    serve(keys);

    EXPECT_TRUE(keys.done());
    EXPECT_EQ(keys.targets, QStringList(pieces.size(), QStringLiteral("Edit1")));
    EXPECT_EQ(frame->Edit1->text(), text);
    // The list holds the match of the whole text, and Enter took its first row, unless Esc
    // closed the drop-down before the search had ended.
    EXPECT_EQ(listed(frame, frame->KeyField), expected);
    EXPECT_FALSE(frame->isVisible());
    switch (c.target) {
    case LookupTarget::GoodsColumn:
        EXPECT_EQ(f->FDM_Detail1.value(0, f->FDM_Detail1.fieldIndex(QStringLiteral("goodsid"))).toString(),
                  expected.first());
        break;
    case LookupTarget::CustomerBox:
        EXPECT_EQ(QString::number(f->Box_Company->tag()), expected.first());
        EXPECT_EQ(f->Box_Company->text(), QStringLiteral("家家福超市"));
        break;
    case LookupTarget::DeliveryTypeBox:
        EXPECT_EQ(f->Box_Deliverytype->text(), c.escape ? before : QStringLiteral("物流托运"));
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lookups, SaleLookupKeys,
    ::testing::Values(
        LookupKeysCase{
            "ScannedIntoTheGoodsColumnAsItOpens", LookupTarget::GoodsColumn, "", false,
            "select goodsid from aa_goods where useflag=0 and barcode like '%%1%' order by goodsid"},
        LookupKeysCase{
            "GoodsInitialsAKeyPerRead", LookupTarget::GoodsColumn, "zmy", true,
            "select goodsid from aa_goods where useflag=0 and namecode like '%%1%' order by goodsid"},
        LookupKeysCase{"CustomerInitialsAKeyPerRead", LookupTarget::CustomerBox, "jjfcs", true,
                       "select companyid from aa_company where useflag=0 and namecode like '%%1%' order by "
                       "companyid"},
        LookupKeysCase{"DictionaryInitialsAsItOpens", LookupTarget::DeliveryTypeBox, "wlty", false,
                       "select deliverytypeid from aa_deliverytype where useflag=0 and namecode like '%%1%' "
                       "order by deliverytypeid"},
        LookupKeysCase{"DictionaryInitialsEnterAndEscAsItOpens", LookupTarget::DeliveryTypeBox, "wlty", false,
                       "select deliverytypeid from aa_deliverytype where useflag=0 and namecode like '%%1%' "
                       "order by deliverytypeid",
                       true}),
    [](const ::testing::TestParamInfo<LookupKeysCase> &info) { return std::string(info.param.name); });

// Typed as an operator types, without opening anything first: the customer box opens its
// lookup on the first letter and searches the initials; the goods cell's typed text is what
// its lookup searches when Down opens it.
class SaleLookupTyping : public SaleEditorFixture
{
protected:
    void type(const QString &text)
    {
        for (const QChar ch : text) {
            QWidget *at = QApplication::focusWidget();
            ASSERT_NE(at, nullptr);
            QTest::keyClicks(at, QString(ch));
        }
    }
    void waitForSearch(LookupPanelBase *frame)
    {
        for (int i = 0; i < 50 && (WorkerRegistry::instance().isBusy(frame) || !frame->FDM_Pop.isActive());
             ++i)
            settle();
        settle();
    }
    QString firstId(const QString &sql) const
    {
        QSqlQuery q(db->database());
        return q.exec(sql) && q.next() ? q.value(0).toString() : QString();
    }
};

TEST_F(SaleLookupTyping, TheCustomerBoxSearchesWhatIsTypedAndTheGoodsLookupTakesTheCellsText)
{
    openMain();
    TFrm_SS_SaleInfo1 *f = openNewNote();
    ASSERT_NE(f, nullptr);
    f->Box_Company->setFocus();
    type(QStringLiteral("jjfcs"));
    ASSERT_TRUE(f->Frm_TwoQuery->isVisible()) << "the first letter opened the lookup";
    EXPECT_EQ(f->Frm_TwoQuery->Edit1->text(), QStringLiteral("jjfcs"));
    waitForSearch(f->Frm_TwoQuery);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    settle();
    EXPECT_EQ(f->Box_Company->text(), QStringLiteral("家家福超市"));
    EXPECT_EQ(QString::number(f->Box_Company->tag()),
              firstId(QStringLiteral("select companyid from aa_company where useflag=0 and namecode like "
                                     "'%jjfcs%' order by companyid")));

    f->cxGrid2->setFocus();
    QTest::keyClick(f->cxGrid2, Qt::Key_Down); // a new line, its goods cell in edit
    ASSERT_EQ(f->cxGrid2->currentIndex().column(), f->cxGrid2->columnIndex(QStringLiteral("tablecode")));
    type(QStringLiteral("zmy"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    ASSERT_TRUE(f->Frm_TwoQuery->isVisible());
    EXPECT_EQ(f->Frm_TwoQuery->Edit1->text(), QStringLiteral("zmy")) << "the cell's text is searched";
    waitForSearch(f->Frm_TwoQuery);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    settle();
    EXPECT_EQ(f->FDM_Detail1.value(0, f->FDM_Detail1.fieldIndex(QStringLiteral("goodsid"))).toString(),
              firstId(QStringLiteral("select goodsid from aa_goods where useflag=0 and namecode like '%zmy%' "
                                     "order by goodsid")));
}

// The goods and customer lookups list five columns each: their headers say which is which,
// every caption whole in its column.
TEST_F(SaleLookupTyping, TheGoodsAndCustomerLookupsNameTheirColumns)
{
    openMain();
    TFrm_SS_SaleInfo1 *f = openNewNote();
    ASSERT_NE(f, nullptr);
    struct Case
    {
        const char *what;
        QStringList captions;
    } cases[] = {
        {"customer", {"客户编号", "客户名称", "联系人", "联系电话", "地址"}},
        {"goods", {"产品编号", "产品名称", "规格型号", "单位", "单价"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.captions.first() == u"客户编号") {
            f->Box_Company->setFocus();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        } else {
            f->cxGrid2->setFocus();
            QTest::keyClick(f->cxGrid2, Qt::Key_Down);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        }
        ASSERT_TRUE(f->Frm_TwoQuery->isVisible());
        waitForSearch(f->Frm_TwoQuery);
        DataGrid *list = f->Frm_TwoQuery->cxGrid1;
        ASSERT_TRUE(list->horizontalHeader()->isVisible());
        QStringList shown;
        for (int col : list->visibleColumnsInOrder())
            shown << list->model()->headerData(col, Qt::Horizontal).toString();
        EXPECT_EQ(shown, c.captions);
        EXPECT_EQ(CutHeaderTexts(*list, *list->horizontalHeader()), QStringList());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        settle();
    }
}

} // namespace
