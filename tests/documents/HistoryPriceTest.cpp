/*
 * Checks the price history at three levels: the condition text alone, the window opened from a
 * sale editor, and the window shown directly without a customer. Expected prices and counts are
 * queried from the same database the server reads, so they follow the demo data. In the editor
 * test the window is modal, so a ModalDriver set up beforehand reads it from inside and copies the
 * results into locals that are checked after it closes.
 */
#include "documents/TFrm_Clt_HistoryPrice1.h"
#include "tests/documents/SaleQueryFixture.h"

#include <QCheckBox>

// The price history of the editor's current line: its two conditions, and the earlier
// lines of the demo notes it lists through the report endpoint.
namespace {

class HistoryPrice : public SaleQueryFixture
{
protected:
    void TearDown() override
    {
        SaleQueryFixture::TearDown();
        // Unregistered last, so that the name does not stay behind for later tests in the same
        // process.
        WindowFactoryRegistry::instance().remove(DocumentsWindowNames::HistoryPrice1);
    }
    QString goodsCode(int goodsId) const
    {
        return scalar(QStringLiteral("select tablecode from aa_goods where goodsid=%1").arg(goodsId))
            .toString();
    }
};

TEST(HistoryPriceCondition, WithAndWithoutTheCustomer)
{
    // With all set the company is ignored, so 7 does not appear in the fourth case. Without it the
    // company is compared even when it is 0. A quote in the code is doubled, A'B becoming 'A''B',
    // and an empty code still yields a comparison with ''.
    struct Case
    {
        bool all;
        int company;
        const char *code;
        const char *condition;
    } cases[] = {
        {true, 0, "SP0061", " 1=1 and a.tablecode='SP0061'"},
        {false, 2, "SP0061", " 1=1 and b.companyid=2 and a.tablecode='SP0061'"},
        {false, 0, "SP0061", " 1=1 and b.companyid=0 and a.tablecode='SP0061'"},
        {true, 7, "A'B", " 1=1 and a.tablecode='A''B'"},
        {false, 7, "", " 1=1 and b.companyid=7 and a.tablecode=''"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TFrm_Clt_HistoryPrice1::HistoryCondition(QStringLiteral(" 1=1"), c.all, c.company,
                                                           QString::fromUtf8(c.code)),
                  QString::fromUtf8(c.condition));
}

TEST_F(HistoryPrice, FromTheEditorItListsTheCustomersEarlierPricesNewestFirst)
{
    openMain();
    // The note of 20 August sells goods 61 to customer 2, who bought it on 4 August too.
    const int saleId = saleWhere(QStringLiteral("billdate='2023-08-20'"));
    TFrm_AA_ModalEdit1 *edit = openSaved(saleId);
    TFrm_SS_SaleInfo1 *f = edit->Frame();
    ASSERT_NE(f, nullptr);
    const int goodsCol = f->FDM_Detail1.fieldIndex(QStringLiteral("goodsid"));
    // Stays -1 when no line sells goods 61, and the assertion then stops the test before a row is
    // selected.
    int line = -1;
    for (int r = 0; r < f->FDM_Detail1.rowCount(); ++r)
        if (f->FDM_Detail1.value(r, goodsCol).toInt() == 61)
            line = r;
    ASSERT_GE(line, 0);
    f->cxGrid2->setCurrentTableRow(line);
    const QString code = goodsCode(61);
    // Cleared so that the reports counted at the end are just the two this window sends: one on
    // opening, one after the box is clicked.
    server.journal().clear();
    QString heading, condition, allCondition;
    // Starts as true so that the later check for an unticked box can pass only if the driver
    // really read it.
    bool ticked = true;
    QStringList dates, prices, allDates;
    // Must exist before N12Click, which does not return until the window is closed by the reject
    // at the end of this function.
    ModalDriver<TFrm_Clt_HistoryPrice1> driver([&](TFrm_Clt_HistoryPrice1 *h) {
        ticked = h->CheckBox1->isChecked();
        heading = h->LB_Msg->text();
        condition = h->QueryCondition();
        dates = column(h->FDM_Master1, "billdate");
        prices = column(h->FDM_Master1, "price");
        // 显示全部客户: every customer's lines of the goods.
        h->CheckBox1->click();
        // The click starts a second report; without waiting, the rows read next could still be the
        // first one's.
        settle();
        allCondition = h->QueryCondition();
        allDates = column(h->FDM_Master1, "billdate");
        h->reject();
    });
    f->N12Click();
    settle();
    ASSERT_EQ(driver.runs(), 1);
    EXPECT_FALSE(ticked);
    EXPECT_TRUE(heading.startsWith(code + u' '));
    EXPECT_EQ(condition, QStringLiteral(" 1=1 and b.companyid=2 and a.tablecode='") + code + u'\'');
    EXPECT_EQ(dates, (QStringList{"2023-08-20", "2023-08-04"}));
    EXPECT_EQ(numbers(prices), sqlNumbers(QStringLiteral(
                                   "select d.price from ss_saledetail d join ss_sale s on s.saleid=d.saleid "
                                   "where d.goodsid=61 and s.companyid=2 order by s.billdate desc")));
    EXPECT_EQ(allCondition, QStringLiteral(" 1=1 and a.tablecode='") + code + u'\'');
    // Counted by tablecode rather than goodsid, because that is what the window's condition
    // compares.
    EXPECT_EQ(allDates.size(),
              scalar(QStringLiteral("select count(*) from ss_saledetail where tablecode='") + code + u'\'')
                  .toInt());
    const QList<JsonValue> reports = sent("RE_Report");
    ASSERT_EQ(reports.size(), 2);
    EXPECT_EQ(member(reports[0], "modalflag"), QStringLiteral("0"));
    EXPECT_EQ(member(reports[0], "reportflag"), QStringLiteral("0"));
    EXPECT_EQ(member(reports[0], "dateflag"), QStringLiteral("0"));
    EXPECT_EQ(member(reports[0], "condition1"), condition);
    EXPECT_EQ(member(reports[0], "sort"), QStringLiteral("b.billdate desc,a.tablecode asc"));
}

TEST_F(HistoryPrice, ANoteWithoutACustomerOpensOnEveryCustomer)
{
    openMain();
    const QString code = goodsCode(61);
    TFrm_Clt_HistoryPrice1 h(main.get());
    // Both inputs are set before show, as the first query is built from them. Company 0 is what
    // makes the box start ticked.
    h.CompanyID = 0;
    h.GoodsCode = code;
    h.show();
    settle();
    EXPECT_TRUE(h.loaded());
    EXPECT_TRUE(h.CheckBox1->isChecked());
    EXPECT_EQ(h.QueryCondition(), QStringLiteral(" 1=1 and a.tablecode='") + code + u'\'');
    EXPECT_GE(h.FDM_Master1.rowCount(), 2);
    // Its columns are among the report's.
    for (int c : h.cxGDBTV_M->visibleColumnsInOrder())
        EXPECT_GE(h.FDM_Master1.fieldIndex(h.cxGDBTV_M->gridColumn(c).fieldName), 0)
            << h.cxGDBTV_M->gridColumn(c).fieldName.toStdString();
    EXPECT_GE(h.FDM_Master1.fieldIndex(QStringLiteral("saleid")), 0);
    h.CheckBox1->click();
    settle();
    EXPECT_EQ(h.QueryCondition(), QStringLiteral(" 1=1 and b.companyid=0 and a.tablecode='") + code + u'\'');
    // A table that is not active counts as 0 rows, so the check holds whether the empty result
    // leaves it open or closed.
    EXPECT_EQ(h.FDM_Master1.isActive() ? h.FDM_Master1.rowCount() : 0, 0);
    h.reject();
}

} // namespace
