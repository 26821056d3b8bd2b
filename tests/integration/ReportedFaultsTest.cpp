/*
 * Sends hand-built requests through the fixture's post() and checks both the msg of the reply and
 * the database behind it. The helpers of the class each turn a few SQL fragments into the full
 * parameter list of one endpoint, so a test varies only the value at issue. A refusal is judged in
 * two steps: the message must hold the expected words, and dump() must equal the copy taken before
 * the request. Two tests also write to the database directly, past the server, to change a setting
 * or to plant a value that a list must then report.
 */
#include "core/protocol/Endpoints.h"
#include "tests/integration/EndpointFixture.h"
#include "tests/support/QStringPrinter.h"

#include <QSqlError>

// The faults found by trying the server as an operator would, each sent as the client's
// endpoints carry it: each is refused with words that name the column as the client shows
// it, and leaves the database as it was.
namespace {

// Builds the overlong values: n is also the length in characters, so many('k', 201) is one past a
// limit of 200.
QString many(char c, int n)
{
    return QString(n, QLatin1Char(c));
}

// Field lists, SET lists and conditions go into the requests as raw SQL text, so a caller writes
// the quotes of a literal itself. Each helper returns the reply unexamined; the tests read msg
// from it, and tbid where they need the id of the new record, through key().
class ReportedFaultsTest : public EndpointFixture
{
protected:
    // The set argument is a SET list such as price='12abc', and condition picks the row. checkid
    // and checkfld go out empty but present, since the client's own update carries both keys.
    ServerReply update(const QString &table, const QString &set, const QString &condition)
    {
        return post(ServerRequest(Endpoint::AA_Update1)
                        .text(QStringLiteral("tbname"), table)
                        .text(QStringLiteral("fldcontent"), set)
                        .text(QStringLiteral("checkid"), QString())
                        .text(QStringLiteral("checkfld"), QString())
                        .text(QStringLiteral("condition"), condition));
    }
    // The fields and values are parallel comma lists, paired by position. Keys that these tests
    // have no use for are still sent, empty or 0, in the order the client's insert has them.
    ServerReply insert(const QString &table, const QString &fields, const QString &values)
    {
        return post(ServerRequest(Endpoint::AA_Insert1)
                        .text(QStringLiteral("tbname"), table)
                        .text(QStringLiteral("fldname"), fields)
                        .text(QStringLiteral("fldcontent"), values)
                        .text(QStringLiteral("condition"), QString())
                        .text(QStringLiteral("repeat"), QString())
                        .text(QStringLiteral("tbid"), QString())
                        .number(QStringLiteral("billflag"), 0)
                        .number(QStringLiteral("billid"), 0)
                        .number(QStringLiteral("referbillid"), 0));
    }
    // A bill's save: its header as an insert's lists (id 0) or a SET list, its lines as
    // inserts ("columns", "values") and edits ("set", "key condition").
    ServerReply bill(bool receipt, qint64 id, const QString &fields, const QString &content,
                     const QList<QStringList> &inserts, const QList<QStringList> &edits = {})
    {
        // The receipt flag picks four things that must agree: this detail key, the billflag, the
        // master key and the detail table. A new kind of bill would have to change them together.
        // The local name hides the key() function that the tests read replies with.
        const QString key = receipt ? QStringLiteral("chargedetailid") : QStringLiteral("saledetailid");
        ServerRequest r(Endpoint::AA_EditBill);
        // The id decides between two forms: 0 sends updateflag 1 with fields and content as
        // parallel lists, another id sends updateflag 2 with content as a SET list. tbcnt is 1, so
        // there is one detail table and its keys end in 0: detailtbname0, insertcnt0, editcnt0,
        // delcnt0.
        r.text(QStringLiteral("modalflag"), QStringLiteral("1"))
            .text(QStringLiteral("billflag"), receipt ? QStringLiteral("1") : QStringLiteral("0"))
            .text(QStringLiteral("updateflag"), id == 0 ? QStringLiteral("1") : QStringLiteral("2"))
            .number(QStringLiteral("tbid"), id)
            .text(QStringLiteral("masterpk"), receipt ? QStringLiteral("chargeid") : QStringLiteral("saleid"))
            .text(QStringLiteral("masterfldname"), fields)
            .text(QStringLiteral("masterfldcontent"), content)
            .number(QStringLiteral("passflag"), 0)
            .text(QStringLiteral("tbcnt"), QStringLiteral("1"))
            .text(QStringLiteral("picfilecnt"), QStringLiteral("0"))
            .text(QStringLiteral("billid"), QString())
            .text(QStringLiteral("detailtbname0"),
                  receipt ? QStringLiteral("ss_chargedetail") : QStringLiteral("ss_saledetail"))
            .number(QStringLiteral("insertcnt0"), inserts.size())
            .number(QStringLiteral("editcnt0"), edits.size())
            .number(QStringLiteral("delcnt0"), 0);
        // Each insert must hold two strings, columns and then values. The other parts are added
        // here: for a sale line the condition saledetailid=0, an empty string and the name of the
        // key. The counts sent above come from the same lists, so they match the number of
        // entries.
        for (int i = 0; i < inserts.size(); ++i)
            r.strings(QStringLiteral("insertdata%1").arg(i),
                      {inserts[i][0], inserts[i][1], key + QStringLiteral("=0"), QString(), key});
        // An edit goes out as given, so the caller supplies both the SET list and the condition
        // that names the line by its key.
        for (int i = 0; i < edits.size(); ++i)
            r.strings(QStringLiteral("editdata%1").arg(i), edits[i]);
        return post(r);
    }
    // Saves a new note for customer 1. The fact argument fills both factamt and d_rveamt and the
    // discount is 0, so a consistent note passes one figure for total and fact, and lines that add
    // up to it. Nothing is compared here, which lets a test send a mismatch. The code is empty
    // unless given.
    ServerReply note(const QString &total, const QString &fact, const QList<QStringList> &lines,
                     const QString &code = QString())
    {
        return bill(
            false, 0,
            QStringLiteral("billcode,billdate,op_name,companyid,kh_name,totalqty,totalamt,discamt,factamt,"
                           "d_rveamt"),
            QStringLiteral("'%1','2023-08-14','管理员',1,'客户',1,%2,0,%3,%3").arg(code, total, fact), lines);
    }
    // The quantity is 1, so price and amount are the same figure: an amt of 50 gives the values
    // 1,'货',1,50,50.
    static QStringList line(const QString &amt)
    {
        return {QStringLiteral("goodsid,name,qty,price,amt"), QStringLiteral("1,'货',1,%1,%1").arg(amt)};
    }
    // The operator's column settings of a grid, one row, as the column-settings dialog sends them.
    ServerReply columns(const QString &grid, const QString &width)
    {
        // The grid argument goes only into the gridname of the request; the row's own gridname
        // column stays 'g'. The width lands in the values as it is, so a caller can send the
        // number 80 or the text 'wide', quotes included.
        return post(ServerRequest(Endpoint::XT_ColCfg)
                        .text(QStringLiteral("gridname"), grid)
                        .number(QStringLiteral("rowcnt"), 1)
                        .text(QStringLiteral("fldname"),
                              QStringLiteral("staffid,gridname,s_truecolname,d_colcaption,m_colwidth,"
                                             "m_colno,m_showflag"))
                        .strings(QStringLiteral("insertdata0"),
                                 {QStringLiteral("1,'g','name','名称',%1,0,1").arg(width)}));
    }
    // A picture import's file for the goods whose name is the key, a new goods record when
    // none has it.
    ServerReply picture(const QString &name)
    {
        // The name is used twice: with its quotes doubled inside the SQL condition, and unchanged
        // in checkuser. replace() alters the string it is called on, hence the copy.
        const QString quoted = QString(name).replace(u'\'', QStringLiteral("''"));
        return post(ServerRequest(Endpoint::AA_InputFile)
                        .text(QStringLiteral("editflag"), QStringLiteral("0"))
                        .number(QStringLiteral("fileflag"), 1)
                        .text(QStringLiteral("filedata"), QStringLiteral("iVBORw0KGgo="))
                        .text(QStringLiteral("filename"),
                              QStringLiteral("{0A1B2C3D-0000-4000-8000-000000000051}.png"))
                        .text(QStringLiteral("fldname"), QStringLiteral("filetype,upstatus"))
                        .text(QStringLiteral("fldcontent"), QStringLiteral("'.png',1"))
                        .text(QStringLiteral("tbid"), QStringLiteral("0"))
                        .text(QStringLiteral("checkcontent"), QStringLiteral("name='%1'").arg(quoted))
                        .number(QStringLiteral("addflag"), 1)
                        .text(QStringLiteral("checkuser"), name));
    }
    // A new top category through the category tree, its code as the editor sends it.
    ServerReply tree(const QString &code)
    {
        // The code travels by itself in tbcode, outside the field content, so it takes another way
        // in than the values of update() and insert() and needs its own cases for length and
        // control characters.
        return post(ServerRequest(Endpoint::AA_Tree1)
                        .text(QStringLiteral("treeflag"), QStringLiteral("0"))
                        .text(QStringLiteral("tbname"), QStringLiteral("aa_goodstype"))
                        .text(QStringLiteral("fldcontent"), QStringLiteral("'新类别','XLB',-1"))
                        .text(QStringLiteral("condition"), QStringLiteral("tablecode='zqv2020'"))
                        .text(QStringLiteral("keyid"), QStringLiteral("goodstypeid"))
                        .number(QStringLiteral("parentid"), -1)
                        .text(QStringLiteral("tbcode"), code));
    }
    qint64 pendingNote() const
    {
        // Needs a stored note with billstate 0. Without one min() gives null, which becomes 0
        // here, and bill() would then send an insert instead of an edit.
        return scalar(QStringLiteral("select min(saleid) from ss_sale where billstate = 0")).toLongLong();
    }
};

// Runs one table of bad requests against one database. Nothing may be stored, so a single dump
// taken before the loop serves all the cases. The checks in the loop are EXPECTs, so a failing
// case does not stop the rest, but one that did change the database would make those after it fail
// the dump check too.
TEST_F(ReportedFaultsTest, EachIsRefusedByItsColumnAndChangesNothing)
{
    // The receipt case needs a note with billstate 1 and d_rveamt above 10, so that a receipt of 1
    // against it is small enough. The customer is read from that same note, because the receipt
    // names both.
    const QString owing =
        QStringLiteral("(select min(saleid) from ss_sale where billstate = 1 and d_rveamt > 10)");
    const qint64 owingNote = scalar(QStringLiteral("select %1").arg(owing)).toLongLong();
    const qint64 owingCustomer =
        scalar(QStringLiteral("select companyid from ss_sale where saleid = ?"), {owingNote}).toLongLong();
    // This code is sent again below in lower case. If it were empty, the duplicate case would send
    // a note with no code at all, so the test stops here instead.
    const QString existing = scalar(QStringLiteral("select min(billcode) from ss_sale")).toString();
    ASSERT_FALSE(existing.isEmpty());
    struct Case
    {
        const char *what;
        // Held as a function so that nothing is sent while the table is being built; each request
        // goes out in the loop, after the dump. The lambdas capture by reference, so the locals
        // they use must live until the loop ends.
        std::function<ServerReply()> send;
        QString told; // a part of the refusal
    };
    // Tails shared by several refusals. A case that puts a caption such as “单位” in front checks
    // the column named as well; a case that uses the tail alone does not.
    const QString tooLong = QStringLiteral("的内容太长");
    const QString control = QStringLiteral("中含有无效的控制字符");
    const QString notNumber = QStringLiteral("必须是有效的数字");
    // Bills are kept consistent apart from the fault under test. The note of 1e305 and the note of
    // -500 each have one line of that same amount, so a wrong sum is not what gets them refused.
    const std::vector<Case> cases = {
        // 1. The value SQLite is about to store, not the literal, whatever worked it out.
        {"upper() around a long unit name",
         [&] {
             return update(QStringLiteral("aa_unit"), QStringLiteral("name=upper('%1')").arg(many('u', 300)),
                           QStringLiteral("unitid=1"));
         },
         QStringLiteral("“单位”") + tooLong},
        {"ltrim() around it",
         [&] {
             // The literal has 102 characters and ltrim() drops the two leading spaces, so 100
             // would be stored, which is still too long for this column.
             return update(QStringLiteral("aa_unit"),
                           QStringLiteral("name=ltrim('  %1')").arg(many('u', 100)),
                           QStringLiteral("unitid=1"));
         },
         QStringLiteral("“单位”") + tooLong},
        {"coalesce() around it",
         [&] {
             return update(QStringLiteral("aa_unit"),
                           QStringLiteral("name=coalesce(null, '%1')").arg(many('u', 200)),
                           QStringLiteral("unitid=1"));
         },
         QStringLiteral("“单位”") + tooLong},
        {"a category code of 5,000 characters through the tree", [&] { return tree(many('7', 5000)); },
         tooLong},
        {"a bell in a category code through the tree",
         [&] { return tree(QStringLiteral("a") + QChar(u'\a') + QStringLiteral("b")); }, control},
        {"a grid name of 5,000 characters through the column settings",
         [&] { return columns(many('g', 5000), QStringLiteral("80")); }, tooLong},
        {"a bell in a grid name through the column settings",
         [&] {
             // QChar(u'\a') puts the control character U+0007 itself into the text, not a
             // backslash and a letter.
             return columns(QStringLiteral("TFrm_") + QChar(u'\a') + QStringLiteral("x"),
                            QStringLiteral("80"));
         },
         control},
        {"a picture import's key of 5,000 characters", [&] { return picture(many('n', 5000)); },
         QStringLiteral("“产品名称”") + tooLong},
        {"a bell in a picture import's key",
         [&] { return picture(QStringLiteral("a") + QChar(u'\a') + QStringLiteral("b")); },
         QStringLiteral("“产品名称”") + control},
        {"a bell in a goods name",
         [&] {
             return update(QStringLiteral("aa_goods"),
                           QStringLiteral("name='a") + QChar(u'\a') + QStringLiteral("'"),
                           QStringLiteral("goodsid=1"));
         },
         QStringLiteral("“产品名称”") + control},
        {"an escape in a goods code",
         [&] {
             return update(QStringLiteral("aa_goods"),
                           QStringLiteral("tablecode='") + QChar(u'\x1b') + QStringLiteral("x'"),
                           QStringLiteral("goodsid=1"));
         },
         QStringLiteral("“产品编号”") + control},
        // 2. Texts in number columns.
        {"a goods price of 12abc",
         [&] {
             // An ordinary SQLite table keeps text that is not a number as text even in a numeric
             // column, so '12abc' would be stored as it stands if nothing refused it. Its leading
             // digits matter too: a parser that stops at the first letter would take it for 12.
             return update(QStringLiteral("aa_goods"), QStringLiteral("price='12abc'"),
                           QStringLiteral("goodsid=1"));
         },
         QStringLiteral("“单价1”") + notNumber},
        {"a discount of abc",
         [&] {
             return update(QStringLiteral("aa_company"), QStringLiteral("disc='abc'"),
                           QStringLiteral("companyid=1"));
         },
         QStringLiteral("“折扣”") + notNumber},
        {"a column width of wide",
         [&] { return columns(QStringLiteral("TFrm_Test"), QStringLiteral("'wide'")); }, notNumber},
        {"a flag of yes",
         [&] {
             return update(QStringLiteral("aa_unit"), QStringLiteral("defaultflag='yes'"),
                           QStringLiteral("unitid=1"));
         },
         notNumber},
        // 3. Amounts no list can carry.
        {"a note of 1e305",
         [&] { return note(QStringLiteral("1e305"), QStringLiteral("1e305"), {line("1e305")}); },
         QStringLiteral("的数值太大")},
        // 4. Totals the server does not trust.
        {"a note of 1,000,000 with one line of 2",
         [&] { return note(QStringLiteral("1000000"), QStringLiteral("1000000"), {line("2")}); },
         QStringLiteral("“总金额”与明细的合计不符")},
        {"a receipt of 1,000,000 collecting 1",
         [&] {
             // The header agrees with itself, 1,000,000 less a discount of 0 being 1,000,000,
             // while its one line collects 1. Only a comparison with the lines can show the fault.
             return bill(true, 0,
                         QStringLiteral("billdate,op_name,companyid,kh_name,totalamt,discamt,factamt"),
                         QStringLiteral("'2023-08-20','op',%1,'x',1000000,0,1000000").arg(owingCustomer),
                         {{QStringLiteral("referbilltype,referbillid,amt"),
                           QStringLiteral("0,%1,1").arg(owingNote)}});
         },
         QStringLiteral("与明细的合计不符")},
        {"a note of -500 where the account set allows no negative amounts",
         [&] { return note(QStringLiteral("-500"), QStringLiteral("-500"), {line("-500")}); },
         QStringLiteral("总金额不能为负数！")},
        {"a second note coded as another in lower case",
         [&] { return note(QStringLiteral("2"), QStringLiteral("2"), {line("2")}, existing.toLower()); },
         QStringLiteral("单据编号“%1”已存在").arg(existing.toLower())},
        // 7. Captions in length refusals.
        {"a note's typed customer name too long",
         [&] {
             // Edits a stored note, so there is a SET list but no column list and no lines. The
             // 201 characters are one more than the message allows.
             return bill(false, pendingNote(), QString(), QStringLiteral("kh_name='%1'").arg(many('k', 201)),
                         {});
         },
         QStringLiteral("“客户名称”的内容太长，最多只能有200个字符")},
        {"a print style's uploader too long",
         [&] {
             // Again 201 against 200, but through an insert: the caption has to be found from
             // postop, the second name in the column list, which pairs with the second value.
             return insert(QStringLiteral("xt_printcfg"), QStringLiteral("PrintFile,postop"),
                           QStringLiteral("'ss_sale7.fr3','%1'").arg(many('p', 201)));
         },
         QStringLiteral("“更新人”的内容太长，最多只能有200个字符")},
    };
    // The stored code needs at least one capital letter. Otherwise the duplicate case would send
    // the identical code and prove nothing about letter case.
    ASSERT_TRUE(existing.toLower() != existing);
    const QString before = dump();
    for (const Case &c : cases) {
        const QString msg = key(c.send(), "msg");
        EXPECT_TRUE(msg.contains(c.told)) << c.what << ": " << str(msg);
        EXPECT_EQ(dump(), before) << c.what;
    }
}

// Negative amounts are the account set's to allow, as the editors keep them.
TEST_F(ReportedFaultsTest, NegativeAmountsAreKeptOnlyWhereTheAccountSetAllowsThem)
{
    struct Case
    {
        const char *what;
        QString content; // totalamt, discamt, factamt
        // The amount of the single line, equal to the total in content, so that the sums agree.
        QString line;
        QString refusal;
    };
    // Total less discount equals the actual amount in each case: -500 - 0 = -500, 10 - (-5) = 15,
    // 10 - 20 = -10. With the line equal to the total as well, the sign is what is left to refuse.
    const QList<Case> cases = {
        {"a total below 0", QStringLiteral("-500,0,-500"), QStringLiteral("-500"),
         QStringLiteral("总金额不能为负数！")},
        {"a discount below 0", QStringLiteral("10,-5,15"), QStringLiteral("10"),
         QStringLiteral("优惠金额不能为负数！")},
        {"an actual amount below 0", QStringLiteral("10,20,-10"), QStringLiteral("10"),
         QStringLiteral("实际金额不能为负数！")},
    };
    // The content fills three columns at once, and section() takes its third figure again for
    // d_rveamt: 10,-5,15 becomes 10,-5,15,15. The result is the msg, empty when the save is
    // accepted.
    const auto save = [&](const Case &c) {
        return key(
            bill(
                false, 0,
                QStringLiteral(
                    "billcode,billdate,op_name,companyid,kh_name,totalqty,totalamt,discamt,factamt,d_rveamt"),
                QStringLiteral("'','2023-08-14','管理员',1,'客户',1,%1,%2")
                    .arg(c.content, c.content.section(u',', 2)),
                {line(c.line)}),
            "msg");
    };
    const QString before = dump();
    for (const Case &c : cases) {
        EXPECT_EQ(save(c), c.refusal) << c.what;
        EXPECT_EQ(dump(), before) << c.what;
    }
    // The setting is changed in the database directly, and the same three saves must then go
    // through, which shows that the refusals hung on amtminus. The dump is no longer compared,
    // because these saves do store notes.
    QSqlQuery q(db->database());
    ASSERT_TRUE(q.exec(QStringLiteral("update xt_accountset set cfgvalues = '1' where cfgkey = 'amtminus'")));
    for (const Case &c : cases)
        EXPECT_EQ(save(c), QString()) << c.what;
}

// Two saves of one note from the same read: one adds a line, the other edits another line.
// The second cannot store a total the lines do not add up to.
TEST_F(ReportedFaultsTest, AStaleSaveCannotStoreATotalItsLinesDoNotAddUpTo)
{
    // The lines make 50 + 31.6 = 81.6, the state that both later saves start from.
    const ServerReply made = note(QStringLiteral("81.6"), QStringLiteral("81.6"), {line("50"), line("31.6")});
    ASSERT_EQ(key(made, "msg"), QString());
    const qint64 id = key(made, "tbid").toLongLong();
    // The highest detail id is taken for the line of 31.6, which relies on the lines being stored
    // in the order they were sent.
    const qint64 second =
        scalar(QStringLiteral("select max(saledetailid) from ss_saledetail where saleid = ?"), {id})
            .toLongLong();
    // The first adds a line of 100.
    ASSERT_EQ(key(bill(false, id, QString(), QStringLiteral("totalamt=181.6,factamt=181.6,d_rveamt=181.6"),
                       {line("100")}),
                  "msg"),
              QString());
    // The second, from the same read, edits the other line.
    const QString before = dump();
    // From its old read the second editor works out 50 + 21.6 = 71.6. With the line of 100 stored
    // meanwhile, the lines would come to 171.6, so the server has to add up the stored lines
    // together with the edit, not just the lines it was sent.
    const QString msg =
        key(bill(false, id, QString(), QStringLiteral("totalamt=71.6,factamt=71.6,d_rveamt=71.6"), {},
                 {{QStringLiteral("price=21.6,amt=21.6"), QStringLiteral("saledetailid=%1").arg(second)}}),
            "msg");
    EXPECT_TRUE(msg.contains(QStringLiteral("“总金额”与明细的合计不符"))) << str(msg);
    EXPECT_EQ(dump(), before);
    // The first save stands: 50 + 31.6 + 100 = 181.6 in the total, in the actual amount and in the
    // sum of the lines.
    EXPECT_EQ(
        rows(QStringLiteral("select totalamt, factamt, (select sum(amt) from ss_saledetail where saleid = ?) "
                            "from ss_sale where saleid = ?"),
             {id, id}),
        QStringList{QStringLiteral("181.6|181.6|181.6")});
}

// A stored number the payload cannot carry, as an older server let it in: the list says so
// rather than sending what no JSON reader takes.
TEST_F(ReportedFaultsTest, AListOfARowHoldingAnInfinityIsAnErrorNotBrokenJson)
{
    // The triggers are dropped before the direct update that plants the value. 1e308 * 10 is
    // beyond the range of a double, so SQLite works it out as infinity.
    QSqlQuery q(db->database());
    ASSERT_TRUE(q.exec(QStringLiteral("drop trigger rule_ss_sale_values_update")))
        << str(q.lastError().text());
    ASSERT_TRUE(q.exec(QStringLiteral("drop trigger rule_sale_frozen"))) << str(q.lastError().text());
    ASSERT_TRUE(
        q.exec(QStringLiteral("update ss_sale set factamt = 1e308 * 10 where saleid = (select min(saleid) "
                              "from ss_sale)")))
        << str(q.lastError().text());
    // The row changed is the one with the lowest saleid, and the list is asked for by ascending
    // saleid from page 1, so that row is among those read. In another order the page might not
    // include it.
    const ServerReply reply = post(ServerRequest(Endpoint::AA_GetPackData)
                                       .number(QStringLiteral("flag"), 1)
                                       .text(QStringLiteral("tablename"), QStringLiteral("v_ss_sale a"))
                                       .text(QStringLiteral("fldname"), QStringLiteral("*"))
                                       .text(QStringLiteral("sort"), QStringLiteral("saleid asc"))
                                       .number(QStringLiteral("curpage"), 1)
                                       .text(QStringLiteral("condition"), QString()));
    // Here the column is named as the database has it, factamt, and not by a caption.
    EXPECT_TRUE(key(reply, "msg").contains(QStringLiteral("“factamt”的数值无效"))) << str(key(reply, "msg"));
}

} // namespace
