/*
 * Drives the lookup frame through host windows that bundle an edit box, a line grid and a pricing
 * object. A test sets the frame up in popup or grid mode, types a search and presses Return, then
 * compares the host's fields and lines with values read straight from the database. Requests are
 * checked as exact text from the server's journal, which is cleared just before the step under
 * test. Canned replies stand for failed reads. Setup must come before typing, because it decides
 * which table the typed text searches.
 */
#include "core/sales/GoodsPriceReader.h"
#include "core/sales/PriceForLevel.h"
#include "core/lookup/TFrm_AA_TwoQuery.h"
#include "core/runtime/WindowFactoryRegistry.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/PopupColumnDelegate.h"
#include "tests/core/LookupHost.h"
#include "tests/core/LookupTestSupport.h"

#include <QDialog>
#include <QPushButton>
#include <QTest>

// The two-level lookup panel against the reference server: the search conditions of each
// kind, the salesman box, customer picks that set their own host's pricing, goods lines
// priced by level (6, 7 and 8 asking the server) and the keyboard in a host window.
namespace {

using lookuptest::member;

// Only the string type gets a length, 200; the others pass 0.
MemColumn twoQueryCol(const char *name, FieldDataType type)
{
    return MemColumn::make(QLatin1String(name), type, type == FieldDataType::WideString ? 200 : 0);
}

using Host = LookupHost<TFrm_AA_TwoQuery>;

// Fixture that owns the host windows and wraps the long setup call in its two common shapes.
class TwoQuery : public lookuptest::ClientFixture
{
protected:
    void TearDown() override
    {
        // The hosts go first, while what the base fixture provides is still up.
        hosts.clear();
        ClientFixture::TearDown();
    }
    Host &newHost()
    {
        // Hosts are held by pointer, so a returned reference stays valid while more are added,
        // until hosts is cleared. One test relies on this by keeping two at once.
        hosts.push_back(std::make_unique<Host>());
        Host &h = *hosts.back();
        // The table carries more columns than the grid shows. A goods pick also fills goodsid,
        // disc, taxrate, barcodecnt and d_weight, which the tests read from the table.
        h.makeLines({twoQueryCol("goodsid", FieldDataType::Int32), twoQueryCol("tablecode", FieldDataType::WideString),
                     twoQueryCol("name", FieldDataType::WideString), twoQueryCol("goodsmodal", FieldDataType::WideString),
                     twoQueryCol("unit_name", FieldDataType::WideString), twoQueryCol("barcode", FieldDataType::WideString),
                     twoQueryCol("qty", FieldDataType::Double), twoQueryCol("price", FieldDataType::Double),
                     twoQueryCol("disc", FieldDataType::Double), twoQueryCol("taxrate", FieldDataType::Double),
                     twoQueryCol("barcodecnt", FieldDataType::Int32), twoQueryCol("d_weight", FieldDataType::Double)},
                    {GridColumn::make(u"tablecode"_qs, u"产品编号"_qs),
                     GridColumn::make(u"name"_qs, u"产品名称"_qs), GridColumn::make(u"qty"_qs, u"数量"_qs),
                     GridColumn::make(u"price"_qs, u"单价"_qs)});
        return h;
    }
    // Popup mode on the host's box.
    void setupBox(Host &h, const QString &table, const QString &key, const QString &fields,
                  const QString &extra = {}, PopupEdit *dept = nullptr)
    {
        // Mode 0 has no line table or grid, so those arguments are null. A pick lands in the box
        // and the linkman, phone and address edits. The same key name serves both key arguments,
        // and dept matters only to the salesman search.
        SetupTwoQuery(h.frame, 0, nullptr, nullptr, nullptr, QString(), h.panel, h.box, h.linkman, h.phone,
                      h.address, nullptr, nullptr, nullptr, nullptr, dept, table, key, fields, key, extra);
        // Callers read the journal or the found rows straight after this returns, so the waiting
        // is done here.
        settle();
    }
    // Grid mode on the host's line grid, with its box as the bill's customer box.
    void setupGoodsColumn(Host &h)
    {
        // Mode 1 writes the pick into h.lines. The linkman, phone and address edits are left out,
        // so a goods pick has no such fields to fill.
        SetupTwoQuery(h.frame, 1, &h.lines, h.grid, h.grid, u"tablecode"_qs, h.panel, h.box, nullptr, nullptr,
                      nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, u"aa_goods"_qs, u"goodsid"_qs,
                      u"*"_qs, u"goodsid"_qs, QString());
        settle();
    }
    void type(Host &h, const QString &text)
    {
        // Sets the whole text at once, so one call stands for one finished search text instead of
        // one change per key.
        h.frame->Edit1->setText(text);
        settle();
    }
    MemTable goodsRow(int goodsid)
    {
        // Fetches the row through the client's own data call, so PriceForLevel gets a table in the
        // shape it meets in use. This sends a request of its own, which is why callers clear the
        // journal afterwards.
        MemTable t;
        HttpClient c;
        SrvGetPackData(t, c, 0, u"aa_goods"_qs, u"*"_qs, u"goodsid asc"_qs, 1,
                       u"goodsid="_qs + QString::number(goodsid));
        return t;
    }
    double goodsPrice(int goodsid, const char *field)
    {
        // A column name cannot be a bound parameter, so it is spliced into the text; the id is
        // bound.
        return scalar(u"select "_qs + QLatin1String(field) + u" from aa_goods where goodsid = ?"_qs,
                      {goodsid})
            .toDouble();
    }

    std::vector<std::unique_ptr<Host>> hosts;
};

TEST_F(TwoQuery, EachKindSearchesItsOwnFields)
{
    // The test types x' and the server must see x'', because the quote is doubled inside the SQL
    // literal.
    const QString t = u"x''"_qs;
    const auto l = [&t](const char *f) {
        return u"a."_qs + QLatin1String(f) + u" like '%"_qs + t + u"%'"_qs;
    };
    // Conditions are compared character for character, so the odd double spaces and brackets
    // belong to the expectation. The panel width also depends on the table: 600 for goods and
    // customers, 400 for staff, 300 for areas.
    struct Case
    {
        const char *table;
        const char *key;
        QString condition;
        int width;
    } cases[] = {
        {"aa_goods", "goodsid",
         u" ("_qs + l("tablecode") + u" or "_qs + u" ("_qs + l("name") + u" or "_qs + l("namecode") +
             u") or"_qs + u" "_qs + l("goodsmodal") + u"  or"_qs + u" "_qs + l("providerno") + u" or"_qs +
             u" "_qs + l("barcode") + u" or"_qs + u" "_qs + l("remark") + u")"_qs,
         600},
        {"aa_company", "companyid",
         u" (("_qs + l("name") + u" or "_qs + l("namecode") + u") or"_qs + u" "_qs + l("tablecode") +
             u" or"_qs + u" "_qs + l("linkman") + u" or"_qs + u" "_qs + l("phone") + u" or"_qs + u" "_qs +
             l("adr") + u")"_qs,
         600},
        {"v_aa_stafflist", "staffid",
         u" (("_qs + l("name") + u" or "_qs + l("namecode") + u") or"_qs + u" "_qs + l("tablecode") +
             u" or"_qs + u" "_qs + l("phone") + u" or"_qs + u" "_qs + l("adr") + u" or"_qs + u" "_qs +
             l("remark") + u")"_qs,
         400},
        {"aa_carea", "careaid", u" ("_qs + l("name") + u" or"_qs + u" "_qs + l("namecode") + u")"_qs, 300},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.table);
        Host &h = newHost();
        setupBox(h, QLatin1String(c.table), QLatin1String(c.key), u"*"_qs);
        EXPECT_EQ(h.panel->width(), c.width);
        // Setting up sends a search too; clearing here leaves just the one caused by typing.
        server.journal().clear();
        type(h, u"x'"_qs);
        EXPECT_EQ(conditions(), QStringList{c.condition + u" and a.useflag=0"_qs});
        // Ends the host before the next kind is tried; h must not be used after this.
        hosts.clear();
    }
}

TEST_F(TwoQuery, TheSalesmanBoxFollowsTheChosenDepartment)
{
    Host &h = newHost();
    PopupEdit dept(&h.window);
    // The quote in the department name shows that it too is doubled inside the condition.
    dept.setText(u"销售'部"_qs);
    const QString fields = u"staffid,tablecode,name,namecode,by_department"_qs;
    server.journal().clear();
    // Three setups, three searches, checked together in order. With ywy_flag=1 the department
    // narrows the list but keeps staff without any department. With zg_flag=1 the same department
    // is ignored, and an empty department adds no filter.
    setupBox(h, u"v_aa_stafflist"_qs, u"staffid"_qs, fields, u"ywy_flag=1"_qs, &dept);
    setupBox(h, u"v_aa_stafflist"_qs, u"staffid"_qs, fields, u"zg_flag=1"_qs, &dept);
    dept.setText(QString());
    setupBox(h, u"v_aa_stafflist"_qs, u"staffid"_qs, fields, u"ywy_flag=1"_qs, &dept);
    EXPECT_EQ(
        conditions(),
        (QStringList{
            u" 1=1 and a.useflag=0 and ywy_flag=1 and (a.by_department='销售''部' or a.departmentid is null)"_qs,
            u" 1=1 and a.useflag=0 and zg_flag=1"_qs, u" 1=1 and a.useflag=0 and ywy_flag=1"_qs}));
}

TEST_F(TwoQuery, PriceLevelsSixToEightAskTheServerAndFindNothingWithoutARow)
{
    // Goods that were never sold, with a quote in their code.
    const int unsold = scalar(u"select goodsid from aa_goods where tablecode not in (select tablecode from "
                              u"ss_saledetail) order by goodsid limit 1"_qs)
                           .toInt();
    ASSERT_GT(unsold, 0);
    QSqlQuery q(db->database());
    // Q''1 inside the SQL literal stores Q'1. The expected conditions below hold Q''1 again,
    // because the price lookup has to escape the stored code once more.
    ASSERT_TRUE(
        q.exec(u"update aa_goods set tablecode = 'Q''1' where goodsid = "_qs + QString::number(unsold)));
    // The newest sale line that has a customer, as goodsid, tablecode, companyid and price split
    // at the bars. Level 8 needs the customer as well as the goods.
    const QStringList last =
        rows(u"select a.goodsid, a.tablecode, b.companyid, a.price from ss_saledetail a join "
             u"ss_sale b on a.saleid = b.saleid where b.companyid is not null order by "
             u"a.saledetailid desc limit 1"_qs)
            .first()
            .split(u'|');
    const int sold = last[0].toInt();
    const int buyer = last[2].toInt();
    // Level 6 ignores the customer, so its price is looked up separately: the newest line of this
    // code may belong to a sale without a customer, which the query above skips.
    const double latestAny =
        scalar(u"select price from ss_saledetail where tablecode = ? order by saledetailid desc limit 1"_qs,
               {last[1]})
            .toDouble();
    // Sorted by the lowest goodspriceid, matching the sort that level 7 sends.
    const double own = scalar(u"select price from aa_goodsprice where goodsid = 1 and companyid = 5 order by "
                              u"goodspriceid limit 1"_qs)
                           .toDouble();
    const QString joined = u"ss_saledetail a left join ss_sale b on a.saleid=b.saleid"_qs;
    // Level 6 asks by goods code, 7 by goods and customer id in the price list, 8 by code and
    // customer among the sales. Levels 0 and 3 read price and price4 from the goods row itself,
    // and 9 gives 0. Level 8 with customer 0 still asks, with companyid=0, and finds nothing.
    struct Case
    {
        const char *name;
        int goods;
        int level;
        qint64 customer;
        double price;
        QString tablename; // empty: no request
        QString sort;
        QString condition;
    } cases[] = {
        {"6 sold", sold, 6, 0, latestAny, joined, u"saledetailid desc"_qs,
         u" a.tablecode='"_qs + last[1] + u"'"_qs},
        {"6 never sold", unsold, 6, 0, 0.0, joined, u"saledetailid desc"_qs, u" a.tablecode='Q''1'"_qs},
        {"7 own price", 1, 7, 5, own, u"v_aa_goodsprice a"_qs, u"goodspriceid asc"_qs,
         u" goodsid=1 and companyid=5"_qs},
        {"7 none", 1, 7, 1, 0.0, u"v_aa_goodsprice a"_qs, u"goodspriceid asc"_qs,
         u" goodsid=1 and companyid=1"_qs},
        {"8 sold to him", sold, 8, buyer, last[3].toDouble(), joined, u"saledetailid desc"_qs,
         u" a.tablecode='"_qs + last[1] + u"' and b.companyid="_qs + QString::number(buyer)},
        {"8 never sold", unsold, 8, buyer, 0.0, joined, u"saledetailid desc"_qs,
         u" a.tablecode='Q''1' and b.companyid="_qs + QString::number(buyer)},
        {"8 without a customer", sold, 8, 0, 0.0, joined, u"saledetailid desc"_qs,
         u" a.tablecode='"_qs + last[1] + u"' and b.companyid=0"_qs},
        {"3", 1, 3, 0, goodsPrice(1, "price4"), {}, {}, {}},
        {"0", 1, 0, 0, goodsPrice(1, "price"), {}, {}, {}},
        {"9", 1, 9, 0, 0.0, {}, {}, {}},
    };
    GoodsPriceReader reader;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const MemTable goods = goodsRow(c.goods);
        ASSERT_EQ(goods.rowCount(), 1);
        // Must follow goodsRow, whose own request would otherwise be counted with the price
        // request.
        server.journal().clear();
        const LevelPrice price = PriceForLevel(c.level, goods, 0, c.customer, reader);
        EXPECT_DOUBLE_EQ(price.price, c.price);
        // A zero price alone does not mean NoRow. Level 9 yields 0 without asking and counts as
        // Price, while "7 none" yields 0 after a request and counts as NoRow.
        EXPECT_EQ(price.outcome, c.price == 0.0 && !c.tablename.isEmpty() ? LevelPrice::Outcome::NoRow
                                                                          : LevelPrice::Outcome::Price);
        const QList<RequestJournal::Entry> reads = sent(u"AA_GetPackData"_qs);
        if (c.tablename.isEmpty()) {
            EXPECT_TRUE(reads.isEmpty());
            continue;
        }
        ASSERT_EQ(reads.size(), 1);
        // The first three members of the request are skipped here; the rest must match in order.
        // "top 1" with the sort makes the server pick the one row that sets the price.
        EXPECT_EQ(lookuptest::members(reads[0].body).mid(3),
                  (QStringList{u"flag=0"_qs, u"tablename="_qs + c.tablename, u"fldname=top 1 price"_qs,
                               u"sort="_qs + c.sort, u"curpage=1"_qs, u"condition="_qs + c.condition}));
    }
    // A reply of another shape: the read failed, which is not the same as no row.
    const MemTable goods = goodsRow(sold);
    // The goods row is read before the canned reply is put in place, so only the price read meets
    // it.
    server.setCannedReply(u"AA_GetPackData"_qs, "not json", 500);
    EXPECT_EQ(PriceForLevel(6, goods, 0, 0, reader).outcome, LevelPrice::Outcome::Failed);
}

TEST_F(TwoQuery, AGoodsPickWhosePriceCannotBeReadLeavesTheLineAsItWasAndSaysSo)
{
    Host &h = newHost();
    // Level 6 takes its price from the server, which gives the pick a read that can fail.
    h.pricing->CurUsePrice = 6;
    // An existing line with values of its own, so that a partial overwrite would show in the code
    // or the quantity.
    h.lines.append();
    h.lines.setFieldValue(u"tablecode"_qs, u"old"_qs);
    h.lines.setFieldValue(u"qty"_qs, 5.0);
    h.lines.post();
    h.grid->refresh();
    setupGoodsColumn(h);
    // The search must succeed before the canned reply is set; otherwise there would be no row to
    // pick and no price read to fail.
    type(h, scalar(u"select tablecode from aa_goods where goodsid = 2"_qs).toString());
    ASSERT_GE(h.frame->FDM_Pop.rowCount(), 1);
    server.setCannedReply(u"AA_GetPackData"_qs, "not json", 500);
    QTest::keyClick(h.frame->Edit1, Qt::Key_Return);
    EXPECT_EQ(messages.texts(), QStringList{u"操作失败：读取产品价格失败！"_qs});
    ASSERT_EQ(h.lines.rowCount(), 1);
    // The edit state is checked too: a line left open in edit would let a later post store half a
    // pick.
    EXPECT_EQ(h.lines.state(), MemTable::EditState::Browse);
    EXPECT_EQ(h.lines.value(0, h.lines.fieldIndex(u"tablecode"_qs)).toString(), u"old"_qs);
    EXPECT_DOUBLE_EQ(h.lines.value(0, h.lines.fieldIndex(u"qty"_qs)).toDouble(), 5.0);
}

TEST_F(TwoQuery, ACustomerPickPricesOnlyTheLinesOfItsOwnHost)
{
    Host &a = newHost();
    Host &b = newHost();
    const QString customerFields = u"*"_qs;
    // Customer 5: level 2 (price3), discount 0.95.
    setupBox(a, u"aa_company"_qs, u"companyid"_qs, customerFields);
    // The customer code narrows the search to one row, so Return can take nothing else.
    type(a, u"KH0005"_qs);
    ASSERT_EQ(a.frame->FDM_Pop.rowCount(), 1);
    QTest::keyClick(a.frame->Edit1, Qt::Key_Return);
    EXPECT_EQ(a.box->tag(), 5);
    EXPECT_EQ(a.box->text(), scalar(u"select name from aa_company where companyid = 5"_qs).toString());
    EXPECT_EQ(a.linkman->text(), scalar(u"select linkman from aa_company where companyid = 5"_qs).toString());
    EXPECT_EQ(a.phone->text(), scalar(u"select phone from aa_company where companyid = 5"_qs).toString());
    EXPECT_EQ(a.address->text(), scalar(u"select adr from aa_company where companyid = 5"_qs).toString());
    EXPECT_EQ(a.pricing->CurUsePrice, 2);
    EXPECT_DOUBLE_EQ(a.pricing->CurDisc, 0.95);
    // Host b still has the defaults, level 0 and discount 1.0, which shows that pricing belongs to
    // a host and is not shared.
    EXPECT_EQ(b.pricing->CurUsePrice, 0);
    EXPECT_DOUBLE_EQ(b.pricing->CurDisc, 1.0);

    accountSettings().taxrate = 0.13;
    // Both hosts take the same goods, number 2, so a difference in price or discount can come only
    // from their pricing. Host a reuses the frame that has just served the customer box, which
    // setup switches to grid mode.
    for (Host *h : {&a, &b}) {
        setupGoodsColumn(*h);
        type(*h, scalar(u"select tablecode from aa_goods where goodsid = 2"_qs).toString());
        ASSERT_GE(h->frame->FDM_Pop.rowCount(), 1);
        QTest::keyClick(h->frame->Edit1, Qt::Key_Return);
        // The lines started empty, so here the pick adds the row itself.
        ASSERT_EQ(h->lines.rowCount(), 1);
    }
    auto line = [](Host &h, const char *field) {
        return h.lines.value(0, h.lines.fieldIndex(QLatin1String(field)));
    };
    // Host a has level 2, which reads price3, and copies its discount 0.95. Host b has level 0,
    // which reads price, and keeps 1.0.
    EXPECT_DOUBLE_EQ(line(a, "price").toDouble(), goodsPrice(2, "price3"));
    EXPECT_DOUBLE_EQ(line(a, "disc").toDouble(), 0.95);
    EXPECT_DOUBLE_EQ(line(b, "price").toDouble(), goodsPrice(2, "price"));
    EXPECT_DOUBLE_EQ(line(b, "disc").toDouble(), 1.0);
    for (Host *h : {&a, &b}) {
        EXPECT_EQ(line(*h, "goodsid").toInt(), 2);
        // These values do not depend on the customer: quantity and barcodecnt start at 1, the tax
        // rate comes from the account settings and the weight from the goods row.
        EXPECT_DOUBLE_EQ(line(*h, "qty").toDouble(), 1.0);
        EXPECT_EQ(line(*h, "barcodecnt").toInt(), 1);
        EXPECT_DOUBLE_EQ(line(*h, "taxrate").toDouble(), 0.13);
        EXPECT_DOUBLE_EQ(line(*h, "d_weight").toDouble(),
                         scalar(u"select weight from aa_goods where goodsid = 2"_qs).toDouble());
    }
}

TEST_F(TwoQuery, TypedNamesAreKeptForCustomersWithoutALevelButNeverForStaff)
{
    accountSettings().autosave_billboxdata = true;
    Host &h = newHost();
    // Leftovers of an earlier customer: level 7, discount 0.5 and tag 4. Keeping a typed name must
    // reset them all, or the new name would be priced as the old customer.
    h.pricing->CurUsePrice = 7;
    h.pricing->CurDisc = 0.5;
    h.box->setTag(4);
    setupBox(h, u"aa_company"_qs, u"companyid"_qs, u"*"_qs);
    type(h, u"zzq"_qs);
    QTest::keyClick(h.frame->Edit1, Qt::Key_Return);
    EXPECT_EQ(h.box->text(), u"zzq"_qs);
    // Tag 0 means that no customer record stands behind the text.
    EXPECT_EQ(h.box->tag(), 0);
    EXPECT_EQ(h.pricing->CurUsePrice, 0);
    EXPECT_DOUBLE_EQ(h.pricing->CurDisc, 1.0);

    // The box holds a chosen member of staff. Unmatched text does not replace the name but clears
    // both text and tag, even with autosave_billboxdata still on.
    h.box->setText(u"张三"_qs);
    h.box->setTag(3);
    setupBox(h, u"v_aa_stafflist"_qs, u"staffid"_qs, u"staffid,tablecode,name,namecode,by_department"_qs);
    type(h, u"zzq"_qs);
    QTest::keyClick(h.frame->Edit1, Qt::Key_Return);
    EXPECT_EQ(h.box->text(), QString());
    EXPECT_EQ(h.box->tag(), 0);
}

TEST_F(TwoQuery, ButtonsFollowTheSetUp)
{
    // The add button is enabled when an editor window for the table is registered, so a plain
    // dialog under the staff editor's name is enough.
    WindowFactoryRegistry::instance().add(
        u"TFrm_AA_StaffEdit1"_qs, [](QWidget *owner, const QVariantMap &) { return new QDialog(owner); });
    Host &h = newHost();
    // The add button is hidden for the exact condition loginflag=1, yet stays for the longer one
    // below, which also contains loginflag text.
    setupBox(h, u"v_aa_stafflist"_qs, u"staffid"_qs, u"*"_qs, u"loginflag=1"_qs);
    EXPECT_TRUE(h.frame->SpBtAdd->isHidden());
    setupBox(h, u"v_aa_stafflist"_qs, u"staffid"_qs, u"*"_qs, u"(loginflag_p=1 or loginflag_m=1)"_qs);
    EXPECT_FALSE(h.frame->SpBtAdd->isHidden());
    EXPECT_TRUE(h.frame->SpBtAdd->isEnabled());
    // The search reads the view v_aa_stafflist, but the editor works on the table aa_staff.
    EXPECT_EQ(h.frame->EditorTable, u"aa_staff"_qs);
    setupBox(h, u"aa_goods"_qs, u"goodsid"_qs, u"*"_qs);
    EXPECT_FALSE(h.frame->SpBtAdd->isEnabled()); // no goods editor registered
    // Set up on a grid column instead of a box, where the clear button is hidden.
    SetupTwoQuery(h.frame, 1, &h.lines, h.grid, h.grid, u"by_companyname"_qs, h.panel, nullptr, nullptr,
                  nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, u"aa_company"_qs,
                  u"companyid"_qs, u"*"_qs, u"companyid"_qs, QString());
    settle();
    EXPECT_TRUE(h.frame->SpBtClear->isHidden());

    session().RightName = u"操作员权限"_qs;
    setupBox(h, u"v_aa_stafflist"_qs, u"staffid"_qs, u"*"_qs);
    // The button can be clicked even without the right; the refusal comes as a message on the
    // click.
    h.frame->SpBtAdd->click();
    EXPECT_EQ(
        messages.texts(),
        QStringList{
            u"操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在基础数据->员工资料->员工目录中添加【新增】权限！"_qs});
    // The registry is a single shared instance, so the entry would otherwise stay for later tests.
    WindowFactoryRegistry::instance().remove(u"TFrm_AA_StaffEdit1"_qs);
}

TEST_F(TwoQuery, TheGoodsColumnOfAHostGridTakesALineWithTheKeyboard)
{
    Host &h = newHost();
    h.box->setTag(0);
    PopupColumnDelegate delegate;
    delegate.setPopupControl(h.panel);
    // The lookup is set up when the popup is opened from the cell, not before, so one panel can be
    // configured for the column being edited.
    delegate.setInitHandler([this, &h](const QModelIndex &, PopupEdit *) {
        SetupTwoQuery(h.frame, 1, &h.lines, h.grid, h.grid, u"tablecode"_qs, h.panel, h.box, nullptr, nullptr,
                      nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, u"aa_goods"_qs, u"goodsid"_qs,
                      u"*"_qs, u"goodsid"_qs, QString());
    });
    h.grid->setItemDelegateForColumn(h.grid->columnIndex(u"tablecode"_qs), &delegate);
    // A line that is there already: the pick overwrites its goods and sets the quantity back to 1.
    h.lines.append();
    h.lines.setFieldValue(u"tablecode"_qs, u"old"_qs);
    h.lines.setFieldValue(u"qty"_qs, 5.0);
    h.lines.post();
    h.grid->refresh();
    // The cell is found by column name, so the test does not depend on the column order.
    const QModelIndex cell = h.grid->model()->index(0, h.grid->columnIndex(u"tablecode"_qs));
    h.grid->setCurrentIndex(cell);
    h.grid->edit(cell);
    // indexWidget also returns an open editor, and null if the delegate made none.
    auto *editor = qobject_cast<PopupEdit *>(h.grid->indexWidget(cell));
    ASSERT_NE(editor, nullptr);
    // The Down key in the cell editor opens the panel; from then on the keys go to the frame's own
    // edit.
    QTest::keyClick(editor->lineEdit(), Qt::Key_Down);
    settle();
    ASSERT_TRUE(h.panel->isVisible());
    QTest::keyClicks(h.frame->Edit1,
                     scalar(u"select tablecode from aa_goods where goodsid = 3"_qs).toString());
    settle();
    ASSERT_GE(h.frame->FDM_Pop.rowCount(), 1);
    // Down and Up move the selection in the result list and back, so Return should still take the
    // goods whose code was typed.
    QTest::keyClick(h.frame->Edit1, Qt::Key_Down);
    QTest::keyClick(h.frame->Edit1, Qt::Key_Up);
    QTest::keyClick(h.frame->Edit1, Qt::Key_Return);
    QCoreApplication::processEvents();
    // Still one row: the pick wrote into the current line instead of adding another.
    ASSERT_EQ(h.lines.rowCount(), 1);
    EXPECT_EQ(h.lines.value(0, h.lines.fieldIndex(u"goodsid"_qs)).toInt(), 3);
    EXPECT_DOUBLE_EQ(h.lines.value(0, h.lines.fieldIndex(u"qty"_qs)).toDouble(), 1.0);
    EXPECT_EQ(h.lines.value(0, h.lines.fieldIndex(u"tablecode"_qs)).toString(),
              scalar(u"select tablecode from aa_goods where goodsid = 3"_qs).toString());
    EXPECT_FALSE(h.panel->isVisible());
    // After the pick the cursor moves on from the code column to the name column, and the panel
    // has closed.
    EXPECT_EQ(h.grid->currentIndex().column(), h.grid->columnIndex(u"name"_qs));
}

} // namespace
