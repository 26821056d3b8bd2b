/*
 * Runs record saves against a test server, partly through the client helpers SrvInsert1,
 * SrvUpdate1 and SrvDelete1 and partly through requests built by hand, and checks each result in
 * the database. Requests carry pieces of SQL as text: column lists, values, assignments and
 * conditions. Many tests therefore send pieces that must be refused and compare row counts before
 * and after. Saves with detail rows read a MemTable, change it, and let DeltaPack add the changes
 * to the same request as the main record. An empty message means success throughout.
 */
#include "core/protocol/DeltaPack.h"
#include "core/protocol/Endpoints.h"
#include "server/sql/ServerClock.h"
#include "tests/integration/EndpointFixture.h"

// Record saves through the shared request helpers and the change-set packer: inserts with
// their duplicate tests and generated codes, updates, deletes, records with detail rows
// and the category trees.
namespace {

// Six columns, matched by position with the six values in insertDepartment; the CW given there
// lands in billmark.
const QString kDeptFields = QStringLiteral("name,namecode,controller,billmark,remark,useflag");

class RecordEndpointsTest : public EndpointFixture
{
protected:
    // Returns the message of the save, empty on success. With readBack the saved row is fetched
    // into that table; without it nothing is read back and a local table fills the argument.
    QString insertDepartment(const QString &name, MemTable *readBack = nullptr)
    {
        MemTable t;
        QString msg;
        // The name is placed inside quotes in both the value list and the duplicate condition, so
        // its own quotes are doubled: O'Brien becomes O''Brien.
        const QString quoted = QString(name).replace(u'\'', QStringLiteral("''"));
        return SrvInsert1(msg, readBack ? 1 : 0, readBack ? *readBack : t, client,
                          QStringLiteral("aa_department"), kDeptFields,
                          QStringLiteral("'%1','BM','','CW','',0").arg(quoted),
                          QStringLiteral("name='%1'").arg(quoted), QString::fromUtf16(u"名称"),
                          QStringLiteral("departmentid"), 0, 0, 0, QStringLiteral("aa_department"));
    }
    // The goods editor's save with its customer prices, as the editor sends it.
    ServerReply saveGoods(int updateflag, qint64 recordId, const QString &fields, const QString &values,
                          const QString &condition, const QString &checkfld, int billflag,
                          const MemTable &prices)
    {
        // With updateflag 1 the call inserts: fields names the columns, values holds their
        // contents and recordId is 0. With 2 it updates: fields is empty, values holds assignments
        // such as name='...' and recordId is the goods id. The condition is also sent as checkid,
        // which marks the record's own row for the duplicate test.
        ServerRequest r(Endpoint::AA_EditMulit);
        r.text(QStringLiteral("updateflag"), QString::number(updateflag))
            .number(QStringLiteral("tbcnt"), 1)
            .text(QStringLiteral("tbname"), QStringLiteral("aa_goods"))
            .text(QStringLiteral("fldname"), fields)
            .text(QStringLiteral("fldcontent"), values)
            .text(QStringLiteral("condition"), condition)
            .text(QStringLiteral("repeat"), QString::fromUtf16(u"产品编号"))
            .text(QStringLiteral("tbid"), QStringLiteral("goodsid"))
            .text(QStringLiteral("checkid"), condition)
            .text(QStringLiteral("checkfld"), checkfld)
            .number(QStringLiteral("m_tbid"), recordId)
            .number(QStringLiteral("billflag"), billflag)
            .text(QStringLiteral("billid"), QStringLiteral("1"))
            .text(QStringLiteral("referbillid"), QStringLiteral("0"));
        // The price changes join the request as detail 0, so this has to come before the post. A
        // failure is recorded with EXPECT because ASSERT cannot be used in a function that returns
        // a value.
        DeltaPack pack;
        EXPECT_TRUE(pack.PackDeltaJson(prices, r, 0, QStringLiteral("aa_goodsprice"),
                                       QStringLiteral("goodspriceid")));
        return post(r);
    }
    // Tests also use this with a condition such as goodsid=0 to get a table that has the columns
    // and no rows, ready for appended ones.
    MemTable read(const QString &table, const QString &sort, const QString &condition)
    {
        MemTable t;
        SrvGetPackData(t, client, 0, table, QStringLiteral("*"), sort, 1, condition);
        return t;
    }
    // The row is posted to the table before anything packs it. No goodsid is set here; the server
    // has to supply it from the main record.
    void appendPrice(MemTable &t, int companyId, double price, const QString &remark)
    {
        t.append();
        t.setFieldValue(QStringLiteral("companyid"), companyId);
        t.setFieldValue(QStringLiteral("price"), price);
        t.setFieldValue(QStringLiteral("remark"), remark);
        t.post();
    }
    qint64 departments() const { return count(QStringLiteral("select count(*) from aa_department")); }
};

TEST_F(RecordEndpointsTest, InsertReturnsTheIdAndReadsTheRowBack)
{
    MemTable back;
    EXPECT_EQ(insertDepartment(QString::fromUtf16(u"质检部"), &back), QString());
    ASSERT_EQ(back.rowCount(), 1);
    const int id = back.fieldValue(QStringLiteral("departmentid")).toInt();
    EXPECT_GT(id, 0);
    EXPECT_EQ(rows(QStringLiteral("select name, billmark from aa_department where departmentid = ?"), {id}),
              QStringList{QString::fromUtf16(u"质检部|CW")});
    const auto body = server.journal().forEndpoint(QStringLiteral("AA_Insert1")).last().body;
    // The three escapes are the code points of the three characters of the name, so the body holds
    // the name as plain ASCII.
    EXPECT_TRUE(body.contains("\\u8D28\\u68C0\\u90E8")); // as the client sends it
}

TEST_F(RecordEndpointsTest, InsertDuplicateIsRefusedWithTheCaption)
{
    ASSERT_EQ(insertDepartment(QStringLiteral("O'Brien")), QString());
    const qint64 before = departments();
    // Built by hand because the test looks at the reply itself, its exact keys and the id 0, where
    // SrvInsert1 would give back the message.
    ServerRequest r(Endpoint::AA_Insert1);
    r.text(QStringLiteral("tbname"), QStringLiteral("aa_department"))
        .text(QStringLiteral("fldname"), kDeptFields)
        .text(QStringLiteral("fldcontent"), QStringLiteral("'O''Brien','','','','',0"))
        .text(QStringLiteral("condition"), QStringLiteral("name='O''Brien'"))
        .text(QStringLiteral("repeat"), QString::fromUtf16(u"名称"))
        .text(QStringLiteral("tbid"), QStringLiteral("departmentid"))
        .number(QStringLiteral("billflag"), 0)
        .number(QStringLiteral("billid"), 0)
        .number(QStringLiteral("referbillid"), 0);
    ServerReply reply = post(r);
    EXPECT_EQ(keys(reply), (QStringList{"msg", "mytbid"}));
    // The message starts with the caption sent in repeat, so the caller decides how the column is
    // called.
    EXPECT_EQ(key(reply, "msg"), QString::fromUtf16(u"名称已存在，请重新输入！"));
    EXPECT_EQ(key(reply, "mytbid"), QStringLiteral("0"));
    EXPECT_EQ(departments(), before);
}

// The expected codes continue the demo data's own numbering, so they change when customers or
// goods are added there. The order of the saves matters as well: the second customer gets KH0010
// because the first took KH0009.
TEST_F(RecordEndpointsTest, RecordsSavedWithoutACodeAreNumbered)
{
    // The customer editor with an empty code: tablecode last, without a value.
    MemTable back;
    QString msg;
    // Six columns are named but five values given. The last column, tablecode, is the one without
    // a value, and the server fills it with the next code.
    EXPECT_EQ(SrvInsert1(msg, 1, back, client, QStringLiteral("aa_company"),
                         QStringLiteral("name,namecode,startdate,updatetime,updateop,tablecode"),
                         QString::fromUtf16(u"'新客户','XKH','2023-08-07','2023-08-07 10:00:00','管理员'"),
                         QStringLiteral("tablecode=''"), QString::fromUtf16(u"客户编号"),
                         QStringLiteral("companyid"), 1, 2, 0, QStringLiteral("v_aa_companylist")),
              QString());
    ASSERT_EQ(back.rowCount(), 1);
    EXPECT_EQ(back.fieldValue(QStringLiteral("tablecode")).toString(), QStringLiteral("KH0009"));

    // A second one, and the goods import's form with a condition that matches nothing.
    EXPECT_EQ(SrvInsert1(msg, 1, back, client, QStringLiteral("aa_company"), QStringLiteral("name,tablecode"),
                         QStringLiteral("'B'"), QStringLiteral("companyid<0"),
                         QString::fromUtf16(u"客户编号"), QStringLiteral("companyid"), 1, 2, 0,
                         QStringLiteral("v_aa_companylist")),
              QString());
    EXPECT_EQ(back.fieldValue(QStringLiteral("tablecode")).toString(), QStringLiteral("KH0010"));
    EXPECT_EQ(SrvInsert1(msg, 1, back, client, QStringLiteral("aa_goods"),
                         QStringLiteral("name,price,tablecode"), QString::fromUtf16(u"'新品',2.5"),
                         QStringLiteral("goodsid<0"), QString::fromUtf16(u"产品编号"),
                         QStringLiteral("goodsid"), 1, 1, 0, QStringLiteral("v_aa_goodslist")),
              QString());
    // Goods are counted apart from customers: after KH0010 the goods record gets a code from its
    // own SP series.
    EXPECT_EQ(back.fieldValue(QStringLiteral("tablecode")).toString(), QStringLiteral("SP0170"));
}

// Each case must give a message and the id 0. The table, the columns, the values and the condition
// are wrong in turn, so a check on one piece alone would let some of the cases through.
TEST_F(RecordEndpointsTest, InsertFragmentsThatAreRefused)
{
    struct Case
    {
        const char *table;
        const char *fields;
        const char *values;
        const char *condition;
    } cases[] = {
        {"aa_nosuchtable", "name", "'x'", ""},
        {"v_aa_stafflist", "name", "'x'", ""},                           // a view
        {"aa_staff", "name,pwdhash", "'x','$argon2id$'", ""},            // the hash is the server's
        {"aa_department", "name", "'x'); delete from aa_staff; --", ""}, // one statement
        {"aa_department", "name", "'x'", "name='a' or 1=1; drop table aa_staff"},
        {"aa_department", "name,remark", "'x'", ""}, // values and columns disagree
        {"aa_department", "nosuchcolumn", "'x'", ""},
        {"xt_loginuser", "loginguid,staffid", "'g',1", ""}, // the server's own table
    };
    // Staff is counted because two cases carry a second statement aimed at aa_staff, one in the
    // values and one in the condition.
    const qint64 staff = count(QStringLiteral("select count(*) from aa_staff"));
    for (const Case &c : cases) {
        ServerRequest r(Endpoint::AA_Insert1);
        r.text(QStringLiteral("tbname"), QLatin1String(c.table))
            .text(QStringLiteral("fldname"), QLatin1String(c.fields))
            .text(QStringLiteral("fldcontent"), QLatin1String(c.values))
            .text(QStringLiteral("condition"), QLatin1String(c.condition))
            .text(QStringLiteral("repeat"), QString())
            .text(QStringLiteral("tbid"), QStringLiteral("id"))
            .number(QStringLiteral("billflag"), 0)
            .number(QStringLiteral("billid"), 0)
            .number(QStringLiteral("referbillid"), 0);
        ServerReply reply = post(r);
        EXPECT_FALSE(key(reply, "msg").isEmpty()) << c.table << " " << c.values;
        EXPECT_EQ(key(reply, "mytbid"), QStringLiteral("0")) << c.values;
    }
    EXPECT_EQ(count(QStringLiteral("select count(*) from aa_staff")), staff);
    // Four cases would store a department named x. One of them would be a complete insert if its
    // text were cut at the closing bracket, so the absence of x shows that not even the first half
    // ran.
    EXPECT_EQ(count(QStringLiteral("select count(*) from aa_department where name = 'x'")), 0);
}

TEST_F(RecordEndpointsTest, UpdateTestsDuplicatesAmongOtherRows)
{
    MemTable t;
    QString msg;
    // checkid describes the record's own row and checkfld the value that must not occur elsewhere;
    // cond selects the row to change. A row that meets checkfld counts as a duplicate when it is
    // not the one checkid describes.
    const auto update = [&](const QString &set, const QString &checkid, const QString &checkfld,
                            const QString &cond) {
        return SrvUpdate1(msg, 0, t, client, QStringLiteral("oa_callboard"), set, checkid, checkfld, cond,
                          QStringLiteral("v_oa_callboard"), QStringLiteral("callboardid"));
    };
    // The steps below address this notice as callboardid=2, so it has to be the second one in the
    // table.
    ASSERT_EQ(SrvInsert1(msg, 0, t, client, QStringLiteral("oa_callboard"), QStringLiteral("title,opid"),
                         QStringLiteral("'second',1"), QStringLiteral("title='second'"),
                         QString::fromUtf16(u"标题"), QStringLiteral("callboardid"), 0, 0, 0,
                         QStringLiteral("v_oa_callboard")),
              QString());
    // The title is read from the demo data and used both as the notice's own value and as the one
    // the other notice tries to take.
    const QString first =
        scalar(QStringLiteral("select title from oa_callboard where callboardid = 1")).toString();

    // The notice viewer's count refers to the column itself.
    EXPECT_EQ(update(QStringLiteral("viewcnt=viewcnt+1"), QStringLiteral("callboardid=1"),
                     QStringLiteral("callboardid=0"), QStringLiteral("callboardid=1")),
              QString());
    // The demo notice starts with 3 views, and the assignment adds one to the stored value.
    EXPECT_EQ(scalar(QStringLiteral("select viewcnt from oa_callboard where callboardid = 1")).toInt(), 4);
    // Its own title is no duplicate; another notice's is.
    EXPECT_EQ(update(QStringLiteral("title='%1'").arg(first), QStringLiteral("callboardid=1"),
                     QStringLiteral("title='%1'").arg(first), QStringLiteral("callboardid=1")),
              QString());
    // The same title now comes with callboardid=2 as the own row, so notice 1 is found as another
    // holder of it. SrvUpdate1 is given no caption here, and the message still names the column in
    // Chinese.
    EXPECT_EQ(update(QStringLiteral("title='%1'").arg(first), QStringLiteral("callboardid=2"),
                     QStringLiteral("title='%1'").arg(first), QStringLiteral("callboardid=2")),
              QString::fromUtf16(u"标题已存在，请重新输入！"));
    EXPECT_EQ(scalar(QStringLiteral("select title from oa_callboard where callboardid = 2")).toString(),
              QStringLiteral("second"));
    // Nothing to update is no success.
    EXPECT_EQ(update(QStringLiteral("title='x'"), QStringLiteral("callboardid=99"),
                     QStringLiteral("callboardid<0"), QStringLiteral("callboardid=99")),
              QString::fromUtf16(u"要保存的记录不存在，可能已被删除！"));
    // An update needs a condition, and no second statement rides on one.
    EXPECT_FALSE(update(QStringLiteral("title='x'"), QString(), QString(), QString()).isEmpty());
    EXPECT_FALSE(
        update(QStringLiteral("title='x'"), QString(), QString(), QStringLiteral("1=1; delete from aa_staff"))
            .isEmpty());
    // Covers the three refused updates above at once, as each of them tried to set the title to x.
    EXPECT_EQ(count(QStringLiteral("select count(*) from oa_callboard where title = 'x'")), 0);
}

TEST_F(RecordEndpointsTest, OwnSettingsSetNull)
{
    MemTable t;
    QString msg;
    // Switches the client to the operator first, so that the row saved below is the caller's own.
    actAs(DemoData::kOperatorId, server.settings().operatorName);
    const QString me = QStringLiteral("staffid=%1").arg(DemoData::kOperatorId);
    EXPECT_EQ(SrvUpdate1(msg, 0, t, client, QStringLiteral("aa_staff"),
                         QStringLiteral("idlemin=5,printwayid=null"), me, QStringLiteral("staffid=0"), me,
                         QStringLiteral("v_aa_stafflist"), QStringLiteral("staffid")),
              QString());
    // The joined row text shows a null as NULL, which tells it from an empty string.
    EXPECT_EQ(rows(QStringLiteral("select idlemin, printwayid from aa_staff where staffid = ?"),
                   {DemoData::kOperatorId}),
              QStringList{QStringLiteral("5|NULL")});
}

TEST_F(RecordEndpointsTest, DeleteRemovesTheRowsOfItsCondition)
{
    ASSERT_EQ(insertDepartment(QStringLiteral("tmp")), QString());
    // The id is looked up by name because insertDepartment returns the message and not the id.
    const int id =
        scalar(QStringLiteral("select departmentid from aa_department where name = 'tmp'")).toInt();
    QString msg;
    // An empty condition is refused and does not mean all rows. The next two calls try a view and
    // a condition widened with or 1=1 and closed by a semicolon.
    EXPECT_FALSE(SrvDelete1(msg, client, QStringLiteral("aa_department"), QString()).isEmpty());
    EXPECT_FALSE(
        SrvDelete1(msg, client, QStringLiteral("v_aa_stafflist"), QStringLiteral("staffid=2")).isEmpty());
    EXPECT_FALSE(SrvDelete1(msg, client, QStringLiteral("aa_department"),
                            QStringLiteral("departmentid=%1 or 1=1;").arg(id))
                     .isEmpty());
    const qint64 before = departments();
    // A blank in front of the condition is accepted, and exactly one row goes.
    EXPECT_EQ(
        SrvDelete1(msg, client, QStringLiteral("aa_department"), QStringLiteral(" departmentid=%1").arg(id)),
        QString());
    EXPECT_EQ(departments(), before - 1);
}

TEST_F(RecordEndpointsTest, ServerOwnedTablesAreReadOnlyToFragments)
{
    // One text holds the registered name and the row counts of two more tables, so a single
    // comparison at the end covers them. As xt_log is counted, the refused calls may not leave a
    // row there either.
    const QString before = rows(QStringLiteral("select reg_name from xt_userinfo"), {}).join(u'|') + u'#' +
                           QString::number(count(QStringLiteral("select count(*) from xt_log"))) + u'#' +
                           QString::number(count(QStringLiteral("select count(*) from xt_sysinfo")));
    QString msg;
    MemTable t;
    EXPECT_EQ(SrvUpdate1(msg, 0, t, client, QStringLiteral("xt_userinfo"), QStringLiteral("reg_name='x'"), {},
                         {}, QStringLiteral("1=1"), {}, {}),
              QString::fromUtf16(u"系统数据表不能修改：xt_userinfo！"));
    EXPECT_FALSE(SrvDelete1(msg, client, QStringLiteral("xt_log"), QStringLiteral("1=1")).isEmpty());
    // Neither the leading blank nor the capitals may hide which table is meant.
    EXPECT_FALSE(SrvDelete1(msg, client, QStringLiteral(" XT_SYSINFO"), QStringLiteral("1=1")).isEmpty());
    EXPECT_FALSE(SrvInsert1(msg, 0, t, client, QStringLiteral("xt_loginuser"), QStringLiteral("staffid"),
                            QStringLiteral("1"), {}, {}, {}, 0, 0, 0, {})
                     .isEmpty());
    // Must be put together in the same order as the text above, or the comparison would fail
    // without any change in the data.
    const QString after = rows(QStringLiteral("select reg_name from xt_userinfo"), {}).join(u'|') + u'#' +
                          QString::number(count(QStringLiteral("select count(*) from xt_log"))) + u'#' +
                          QString::number(count(QStringLiteral("select count(*) from xt_sysinfo")));
    EXPECT_EQ(after, before);
}

TEST_F(RecordEndpointsTest, GoodsWithCustomerPricesInOneRequest)
{
    // No goods record has the id 0, so this yields an empty price table whose appended rows are
    // all sent as inserts.
    MemTable prices = read(QStringLiteral("v_aa_goodsprice a"), QStringLiteral("goodspriceid asc"),
                           QStringLiteral("goodsid=0"));
    ASSERT_TRUE(prices.isActive());
    appendPrice(prices, 1, 3.5, QStringLiteral("A"));
    appendPrice(prices, 2, 3.25, QStringLiteral("It's B"));
    // Four columns and three values with billflag 1 ask for a generated code. It is the same
    // SP0170 as in the numbering test, so each test has to start from the same goods.
    ServerReply added = saveGoods(1, 0, QString::fromUtf16(u"name,namecode,price,tablecode"),
                                  QString::fromUtf16(u"'新饮料','XYL',4"), QStringLiteral("tablecode=''"),
                                  QString(), 1, prices);
    EXPECT_EQ(keys(added), (QStringList{"msg", "tbid"}));
    EXPECT_EQ(key(added, "msg"), QString());
    const qint64 id = key(added, "tbid").toLongLong();
    ASSERT_GT(id, 0);
    EXPECT_EQ(scalar(QStringLiteral("select tablecode from aa_goods where goodsid = ?"), {id}).toString(),
              QStringLiteral("SP0170"));
    // The rows were packed without a goodsid, before the goods record existed. Finding them under
    // the new id shows that the server linked them to the record inserted by the same request.
    EXPECT_EQ(
        rows(QStringLiteral("select companyid, price, remark from aa_goodsprice where goodsid = ? order by "
                            "companyid"),
             {id}),
        (QStringList{QStringLiteral("1|3.5|A"), QStringLiteral("2|3.25|It's B")}));

    // The edit: one price changed, one deleted, one added, the code changed to a taken one.
    MemTable saved = read(QStringLiteral("v_aa_goodsprice a"), QStringLiteral("companyid asc"),
                          QStringLiteral("goodsid=%1").arg(id));
    ASSERT_EQ(saved.rowCount(), 2);
    // The read is sorted by companyid, so the first row is customer 1 and the next one customer 2.
    // Customer 1 goes from 3.5 to 3.75, customer 2 is deleted and customer 3 is added with 9.
    saved.first();
    saved.edit();
    saved.setFieldValue(QStringLiteral("price"), 3.75);
    saved.post();
    saved.next();
    saved.deleteRow();
    appendPrice(saved, 3, 9, QStringLiteral("C"));
    const QString me = QStringLiteral("goodsid=%1").arg(id);
    // SP0001 belongs to another goods record, while me names this one as the own row, so the
    // duplicate test finds it.
    ServerReply taken = saveGoods(2, id, QString(), QStringLiteral("tablecode='SP0001'"), me,
                                  QStringLiteral("tablecode='SP0001'"), 0, saved);
    EXPECT_EQ(key(taken, "msg"), QString::fromUtf16(u"产品编号已存在，请重新输入！"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from aa_goodsprice where goodsid = ?"), {id}), 2);

    // Sends the same saved table again, with a change that is accepted. The refused attempt must
    // not have used up the pending changes, as the edit, the delete and the insert are all
    // expected to arrive now.
    ServerReply edited =
        saveGoods(2, id, QString(), QStringLiteral("name='改名'"), me, QStringLiteral("goodsid<0"), 0, saved);
    EXPECT_EQ(key(edited, "msg"), QString());
    EXPECT_EQ(key(edited, "tbid"), QString::number(id));
    EXPECT_EQ(rows(QStringLiteral(
                       "select companyid, price from aa_goodsprice where goodsid = ? order by companyid"),
                   {id}),
              (QStringList{QStringLiteral("1|3.75"), QStringLiteral("3|9")}));
    EXPECT_EQ(scalar(QStringLiteral("select name from aa_goods where goodsid = ?"), {id}).toString(),
              QString::fromUtf16(u"改名"));
}

TEST_F(RecordEndpointsTest, RecordWithDetailsFailsWhole)
{
    MemTable prices = read(QStringLiteral("v_aa_goodsprice a"), QStringLiteral("goodspriceid asc"),
                           QStringLiteral("goodsid=0"));
    appendPrice(prices, 1, 1, QStringLiteral("ok"));
    // The first price is valid and the second names a customer that does not exist. The order
    // matters: the good row comes first, so it may already be written when the bad one fails.
    appendPrice(prices, 999, 1, QStringLiteral("no such customer"));
    const qint64 goods = count(QStringLiteral("select count(*) from aa_goods"));
    ServerReply r = saveGoods(1, 0, QStringLiteral("name,tablecode"), QStringLiteral("'X','X1'"),
                              QStringLiteral("tablecode='X1'"), QString(), 0, prices);
    EXPECT_FALSE(key(r, "msg").isEmpty());
    EXPECT_EQ(key(r, "tbid"), QStringLiteral("0"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from aa_goods")), goods);
    // The valid row must be gone together with the goods record, which takes one transaction
    // around the whole request.
    EXPECT_EQ(count(QStringLiteral("select count(*) from aa_goodsprice where remark = 'ok'")), 0);

    // Prices of another goods record are out of reach of this one's change set.
    const qint64 other = count(QStringLiteral("select count(*) from aa_goodsprice where goodsid = 1"));
    MemTable empty = read(QStringLiteral("v_aa_goodsprice a"), QStringLiteral("goodspriceid asc"),
                          QStringLiteral("goodsid=0"));
    // Built by hand because a packed table would not produce this: the record is goods 2, while
    // the delete condition of its details names goods 1.
    ServerRequest req(Endpoint::AA_EditMulit);
    req.text(QStringLiteral("updateflag"), QStringLiteral("2"))
        .number(QStringLiteral("tbcnt"), 1)
        .text(QStringLiteral("tbname"), QStringLiteral("aa_goods"))
        .text(QStringLiteral("fldname"), QString())
        .text(QStringLiteral("fldcontent"), QString())
        .text(QStringLiteral("condition"), QStringLiteral("goodsid=2"))
        .text(QStringLiteral("repeat"), QString())
        .text(QStringLiteral("tbid"), QStringLiteral("goodsid"))
        .text(QStringLiteral("checkid"), QStringLiteral("goodsid=2"))
        .text(QStringLiteral("checkfld"), QStringLiteral("goodsid<0"))
        .number(QStringLiteral("m_tbid"), 2)
        .number(QStringLiteral("billflag"), 0)
        .text(QStringLiteral("billid"), QStringLiteral("1"))
        .text(QStringLiteral("referbillid"), QStringLiteral("0"))
        .text(QStringLiteral("detailtbname0"), QStringLiteral("aa_goodsprice"))
        .number(QStringLiteral("insertcnt0"), 0)
        .number(QStringLiteral("editcnt0"), 0)
        .number(QStringLiteral("delcnt0"), 1)
        .strings(QStringLiteral("deldata0"), {QStringLiteral("goodsid=1")});
    // The delete is no error. It is limited to the details of goods 2, finds no row there that
    // also belongs to goods 1, and removes nothing.
    EXPECT_EQ(key(post(req), "msg"), QString());
    EXPECT_EQ(count(QStringLiteral("select count(*) from aa_goodsprice where goodsid = 1")), other);
    Q_UNUSED(empty);

    // Nor can it change them: the whole request is refused and their price stays.
    const qint64 foreign =
        scalar(QStringLiteral("select min(goodspriceid) from aa_goodsprice where goodsid = 1")).toLongLong();
    const QString price =
        scalar(QStringLiteral("select price from aa_goodsprice where goodspriceid = ?"), {foreign})
            .toString();
    // Sends the same request with the edit switched on and the delete switched off. The entries of
    // editdata0 come in pairs, the assignment first and then the condition of its row.
    req.number(QStringLiteral("editcnt0"), 1)
        .strings(QStringLiteral("editdata0"),
                 {QStringLiteral("price=0"), QStringLiteral("goodspriceid=%1").arg(foreign)})
        .number(QStringLiteral("delcnt0"), 0);
    EXPECT_FALSE(key(post(req), "msg").isEmpty());
    EXPECT_EQ(scalar(QStringLiteral("select price from aa_goodsprice where goodspriceid = ?"), {foreign})
                  .toString(),
              price);
    // The price row must also still belong to goods 1 and not have been moved over to goods 2, the
    // record being saved.
    EXPECT_EQ(scalar(QStringLiteral("select goodsid from aa_goodsprice where goodspriceid = ?"), {foreign})
                  .toLongLong(),
              1);
}

TEST_F(RecordEndpointsTest, StaffWithRights)
{
    MemTable rights = read(QStringLiteral("xt_authoritydetail"), QStringLiteral("tablecode asc"),
                           QStringLiteral("staffid=%1").arg(DemoData::kOperatorId));
    ASSERT_EQ(rights.rowCount(), DemoData::operatorRights().size());
    rights.first();
    // Kept before the row is deleted, because its code is needed at the end to show that the right
    // is gone. It is the lowest code, as the read is sorted by tablecode.
    const QString dropped = rights.fieldValue(QStringLiteral("tablecode")).toString();
    rights.deleteRow();
    rights.append();
    // The new right sets its code and no staffid; as with the prices, the server links it to the
    // main record.
    rights.setFieldValue(QStringLiteral("tablecode"), QStringLiteral("0102603"));
    rights.post();
    ServerRequest r(Endpoint::AA_EditMulit);
    const QString cond = QStringLiteral("staffid=%1").arg(DemoData::kOperatorId);
    r.text(QStringLiteral("updateflag"), QStringLiteral("2"))
        .number(QStringLiteral("tbcnt"), 1)
        .text(QStringLiteral("tbname"), QStringLiteral("aa_staff"))
        .text(QStringLiteral("fldname"), QString())
        .text(QStringLiteral("fldcontent"),
              QStringLiteral("job='x',updatetime='2023-08-07 10:00:00',updateopid=1"))
        .text(QStringLiteral("condition"), cond)
        .text(QStringLiteral("repeat"), QString::fromUtf16(u"员工编号"))
        .text(QStringLiteral("tbid"), QStringLiteral("staffid"))
        .text(QStringLiteral("checkid"), cond)
        .text(QStringLiteral("checkfld"), QStringLiteral("staffid<0"))
        .number(QStringLiteral("m_tbid"), DemoData::kOperatorId)
        .number(QStringLiteral("billflag"), 0)
        .text(QStringLiteral("billid"), QStringLiteral("3"))
        .text(QStringLiteral("referbillid"), QStringLiteral("0"));
    // Adds one insert and one delete to the staff update, so rights and staff data are saved by
    // one request.
    DeltaPack pack;
    ASSERT_TRUE(pack.PackDeltaJson(rights, r, 0, QStringLiteral("xt_authoritydetail"),
                                   QStringLiteral("authoritydetailid")));
    ServerReply reply = post(r);
    EXPECT_EQ(key(reply, "msg"), QString());
    EXPECT_EQ(key(reply, "tbid"), QString::number(DemoData::kOperatorId));
    const QStringList codes =
        rows(QStringLiteral("select tablecode from xt_authoritydetail where staffid = ?"),
             {DemoData::kOperatorId});
    // One right dropped and one added leave the number as it was, so the two checks after this one
    // are what show the exchange.
    EXPECT_EQ(codes.size(), DemoData::operatorRights().size());
    EXPECT_TRUE(codes.contains(QStringLiteral("0102603")));
    EXPECT_FALSE(codes.contains(dropped));

    // A condition that would reach every staff record changes only this one.
    r.body().insert(QStringLiteral("condition"), QStringLiteral("1=1) or (1=1"));
    // Replaces entries of the request already sent. The condition closes a bracket and opens
    // another, so that placed between brackets it would read (1=1) or (1=1) and match every row.
    r.body().insert(QStringLiteral("fldcontent"), QStringLiteral("job='all'"));
    // Both counts go to 0 so that the rights packed for the first post are not inserted and
    // deleted a second time.
    r.body().insert(QStringLiteral("insertcnt0"), JsonValue::number(0));
    r.body().insert(QStringLiteral("delcnt0"), JsonValue::number(0));
    post(r);
    // The reply is not looked at: the server may refuse the request or limit it to the record in
    // m_tbid. In both cases at most one row may carry the new job.
    EXPECT_LE(count(QStringLiteral("select count(*) from aa_staff where job = 'all'")), 1);
}

TEST_F(RecordEndpointsTest, EditMulitRefusesOtherTablesAndShapes)
{
    struct Case
    {
        const char *table;
        const char *detail;
        // A text and not a number, so that a case can send many where a count belongs.
        const char *count;
    } cases[] = {
        {"aa_company", "aa_goodsprice", "0"},    // no detail rows for customers
        {"aa_goods", "xt_authoritydetail", "0"}, // the goods' details are prices
        {"aa_goods", "aa_goodsprice", "many"},   // a count that is no number
    };
    // Apart from the table pair and the count, the request is that of an ordinary insert, which
    // leaves these two as the reason for a refusal.
    for (const Case &c : cases) {
        ServerRequest r(Endpoint::AA_EditMulit);
        r.text(QStringLiteral("updateflag"), QStringLiteral("1"))
            .number(QStringLiteral("tbcnt"), 1)
            .text(QStringLiteral("tbname"), QLatin1String(c.table))
            .text(QStringLiteral("fldname"), QStringLiteral("name,tablecode"))
            .text(QStringLiteral("fldcontent"), QStringLiteral("'n','c9'"))
            .text(QStringLiteral("condition"), QStringLiteral("tablecode='c9'"))
            .number(QStringLiteral("m_tbid"), 0)
            .number(QStringLiteral("billflag"), 0)
            .text(QStringLiteral("detailtbname0"), QLatin1String(c.detail))
            .text(QStringLiteral("insertcnt0"), QLatin1String(c.count))
            .number(QStringLiteral("editcnt0"), 0)
            .number(QStringLiteral("delcnt0"), 0);
        ServerReply reply = post(r);
        EXPECT_FALSE(key(reply, "msg").isEmpty()) << c.table << " " << c.detail;
        EXPECT_EQ(key(reply, "tbid"), QStringLiteral("0"));
    }
    // Both tables are searched for the code c9, since the first case aims at customers and the
    // other two at goods. The main record may not stay behind when its details are refused.
    EXPECT_EQ(count(QStringLiteral("select count(*) from aa_goods where tablecode = 'c9'")), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from aa_company where tablecode = 'c9'")), 0);
}

} // namespace
