/*
 * Checks refusals at two levels: requests posted to the test server, built from a table of JSON
 * bodies, and SQL statements run straight on its database. SetUp() prepares a few rows on top of
 * the demo data, ids() then looks up the row ids, and the tests put those into the bodies and
 * statements. A dump taken before the first write is the yardstick: after a refusal the tables
 * must still match it. One test removes the triggers and opens the database again to see the rules
 * come back. The last two hold on to one session and watch when the server stops accepting it.
 */
#include "server/net/RequestDispatcher.h"
#include "tests/integration/EndpointFixture.h"
#include "tests/support/ServerCheck.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

// What an operator without rights (the demo operator) and a client that never logged in
// may not write, whichever endpoint they try: each request is refused with words for the
// user, the database is as it was (every table compared row by row), and the server still
// answers the link test. Then the rules the database keeps for any writer, and the sessions
// a password change or a stop ends.
namespace {

// Chooses how send() posts a body. It decides the session only: a body built with OP names
// operator 2 in either case, so the same text can be sent with and without a login.
enum class Attacker
{
    Operator,
    Nobody,
};

// One row of kAttempts. The name serves only to label failures, and the endpoint is written
// without its trailing slash, which the test adds. Since msg is searched for inside the reply, it
// should be long enough to tell one refusal from another.
struct Attempt
{
    const char *name;
    Attacker as;
    const char *endpoint;
    const char *body; // %NAME% stands for a row id of the fixture (see ids())
    const char *msg;  // a part of the refusal
};

// The first audited note that still owes more than 10.
const char *const kOwing = "select min(saleid) from ss_sale where billstate = 1 and d_rveamt > 10";

// Shares the prepared rows and the two helpers, ids() and send(), among the tests. ids() depends
// on what SetUp() inserted, so it can only be called from a test body or later.
class WritePolicyTest : public EndpointFixture
{
protected:
    void SetUp() override
    {
        // Has to come first: the statements below change demo rows and need the database the base
        // fixture provides. A failed ASSERT_TRUE in this method keeps the test body from running,
        // so no test works with half of the rows.
        EndpointFixture::SetUp();
        // One attachment made confidential, as its owner would have saved it.
        ASSERT_TRUE(
            exec(QStringLiteral("update aa_picfile set bm = 1 where picfileid = (select min(picfileid) "
                                "from aa_picfile where filename <> '')")));
        // A pending receipt of the customer of a note that owes, and another operator with a
        // right of his own.
        ASSERT_TRUE(
            exec(QStringLiteral("insert into ss_charge (billcode, billdate, billstate, companyid, kh_name) "
                                "values ('SK-T-1', '2023-08-20', 0, (select companyid from ss_sale where "
                                "saleid = (") +
                 QLatin1String(kOwing) + QStringLiteral(")), 'x')")));
        // Gives operator 3 a row in the rights table, so that the attempts to delete his rights or
        // to copy them onto others have something real to work on. Without it a delete for staffid
        // 3 might match nothing, and the unchanged dump would prove little.
        ASSERT_TRUE(exec(
            QStringLiteral("insert into xt_authoritydetail (staffid, tablecode) values (3, '0101302')")));
        // The demo operator may edit goods and their pictures: the value rules, not his
        // rights, refuse what he sends there.
        for (const char *code : {"0100904", "0101004"})
            ASSERT_TRUE(
                exec(QStringLiteral("insert into xt_authoritydetail (staffid, tablecode) values (2, ?)"),
                     {QLatin1String(code)}));
    }
    // Runs a query for a single value and returns it as text, ready to be pasted into a JSON body
    // or an SQL statement; it serves file names as well as numbers. The check is an EXPECT because
    // a fatal ASSERT cannot be used in a function that returns a value. An invalid result
    // therefore fails the test but still goes on as an empty text.
    QByteArray id(const QByteArray &sql) const
    {
        const QVariant v = scalar(QString::fromUtf8(sql));
        EXPECT_TRUE(v.isValid()) << sql.constData();
        return v.toString().toUtf8();
    }
    // The rows the attempts name, found in the demo data.
    QHash<QByteArray, QByteArray> ids() const
    {
        // The keys are the markers without their percent signs. Entries that belong together
        // repeat the same subselect, so OWINGCO is the customer of exactly the note OWING, while
        // OTHERCO and OTHERNOTE are picked to differ from that customer. Taking min() makes the
        // choice the same on each run. CONF and PENDINGRECEIPT rely on SetUp(). PRICE must be a
        // row whose price is not zero: the attempt that multiplies it by 1e300 twice would
        // otherwise end at 0, a finite number.
        return {
            {"AUDITED", id("select min(saleid) from ss_sale where billstate = 1")},
            {"PENDING", id("select min(saleid) from ss_sale where billstate = 0")},
            {"VOIDED", id("select min(saleid) from ss_sale where billstate = 2")},
            {"RECEIPT", id("select min(chargeid) from ss_charge where billstate = 1")},
            {"PENDINGRECEIPT", id("select chargeid from ss_charge where billcode = 'SK-T-1'")},
            {"OWING", id(kOwing)},
            {"OWINGCO", id(QByteArray("select companyid from ss_sale where saleid = (") + kOwing + ')')},
            {"OTHERCO",
             id(QByteArray("select min(companyid) from aa_company where companyid <> (select companyid "
                           "from ss_sale where saleid = (") +
                kOwing + "))")},
            {"OTHERNOTE",
             id(QByteArray("select min(saleid) from ss_sale where billstate = 1 and d_rveamt > 10 and "
                           "companyid <> (select companyid from ss_sale where saleid = (") +
                kOwing + "))")},
            {"PAID",
             id("select min(saleid) from ss_sale where billstate = 1 and factamt > 0 and d_rveamt = 0")},
            {"PAIDCO",
             id("select companyid from ss_sale where saleid = (select min(saleid) from ss_sale where "
                "billstate = 1 and factamt > 0 and d_rveamt = 0)")},
            {"CONF", id("select min(picfileid) from aa_picfile where bm <> 0")},
            {"CONFNAME", id("select filename from aa_picfile where picfileid = (select min(picfileid) from "
                            "aa_picfile where bm <> 0)")},
            {"OPEN", id("select min(picfileid) from aa_picfile where bm = 0")},
            {"PRICE", id("select min(goodspriceid) from aa_goodsprice")},
            {"PRICED", id("select goodsid from aa_goodsprice where goodspriceid = (select min(goodspriceid) "
                          "from aa_goodsprice)")},
        };
    }
    HttpClient::Result send(Attacker as, const QString &endpoint, const QByteArray &body)
    {
        // The session comes from here and not from the body, so what a body claims in opid,
        // oldopid or newopid can differ from who is really logged in. Several password attempts
        // are built on that difference.
        if (as == Attacker::Operator)
            return server.postWith(server.sessionFor(DemoData::kAccountSetId, DemoData::kOperatorId),
                                   endpoint, body);
        // The body goes out unchanged, often still naming operator 2. Naming an operator must not
        // stand in for a login.
        return server.postWithoutSession(endpoint, body);
    }
};

// Opens a JSON object and leaves it open after a comma, so what follows must add at least one more
// member and the closing brace. The bodies are joined from adjacent string literals at compile
// time. The macros below therefore take literals and not variables, and a row id can only enter as
// a %NAME% marker. The operator is fixed at 2; a request for another one has to write out its own
// head.
#define OP R"({"loginflag":"0","accountid":1,"opid":2,)"
// Closes the object that OP opened. It begins with a comma, so it must directly follow a complete
// member, as it does after fldcontent in the AA_Insert1 attempts.
#define RECORD_TAIL R"(,"condition":"","repeat":"","tbid":"","billflag":0,"billid":0,"referbillid":0})"
// A new receipt of the demo operator (who may add receipts): customer, then its lines.
#define RECEIPT(company, lines, rows)                                                                        \
    OP R"("modalflag":"1","billflag":"1","updateflag":"1","tbid":0,"masterpk":"chargeid",)"                  \
       R"("masterfldname":"billsource,billdate,op_name,billtype,companyid,kh_name",)"                        \
       R"("masterfldcontent":"0,'2023-08-20','op',0,)" company                                               \
       R"(,'x'","passflag":0,"tbcnt":"1","picfilecnt":"0",)"                                                 \
       R"("billid":"","detailtbname0":"ss_chargedetail","insertcnt0":")" rows R"(",)" lines                  \
       R"(,"editcnt0":"0","delcnt0":"0"})"
// A new delivery note of the demo operator (who may add notes), with its lines.
#define NOTE(amount, lines, rows)                                                                            \
    OP R"("modalflag":"1","billflag":"0","updateflag":"1","tbid":0,"masterpk":"saleid",)"                    \
       R"("masterfldname":"billsource,billdate,op_name,billtype,companyid,kh_name,factamt",)"                \
       R"("masterfldcontent":"0,'2023-08-20','op',0,1,'x',)" amount R"(","passflag":0,"tbcnt":"1",)"         \
       R"("picfilecnt":"0","billid":"","detailtbname0":"ss_saledetail","insertcnt0":")" rows R"(",)" lines   \
       R"(,"editcnt0":"0","delcnt0":"0"})"
// The quantity is pasted in unquoted as part of the value list, so it may be an expression:
// NOTELINE("-1e308*10") sends "-1e308*10,1,1". That works out to about -1e309, beyond the largest
// double of roughly 1.8e308, and becomes minus infinity. Price and amount stay at 1, so that only
// the quantity can be the reason for the refusal. The member is always insertdata0, so a note can
// take this line only once.
#define NOTELINE(qty) R"("insertdata0":["qty,price,amt",")" qty R"(,1,1","saledetailid=0","","saledetailid"])"
// LINE("0", "%OWING%", "1") with a note 7 becomes
// "insertdata0":["referbilltype,referbillid,amt","0,7,1","chargedetailid=0","","chargedetailid"].
// Here n numbers the lines from 0, while the rows argument of RECEIPT is their count: the pair
// that cancels out uses 0 and 1 with rows "2". Its amounts, 100 and -100, add up to 0, so a check
// of the receipt's total alone would let them through; the refusal has to come from looking at the
// lines.
#define LINE(n, sale, amt)                                                                                   \
    R"("insertdata)" n R"(":["referbilltype,referbillid,amt","0,)" sale R"(,)" amt                           \
    R"(","chargedetailid=0","","chargedetailid"])"
// The arguments are not in the order of the JSON members: billflag comes first here, but proflag
// is written first. In the attempts proflag 0 goes with auditing, 1 with unauditing, 2 with
// voiding, 3 with restoring and 4 with deleting. Voiding and restoring send a billflag of -100
// instead of 0 or 1. Auditing has a second way in, AA_EditBill with a passflag of 1, and the table
// expects the same refusal there.
#define STATE(billflag, proflag, tbid)                                                                       \
    OP R"("modalflag":0,"proflag":)" proflag R"(,"billflag":)" billflag R"(,"tbid":)" tbid R"(})"

// The expected words show which rule has to answer, not just that one did. The note of an infinite
// amount is refused for its number when the operator sends it and for the missing login when
// nobody does, so the login must be checked before the values. Bodies that contain a closing
// parenthesis followed by a quote are written as R"x(...)x", since a plain raw string would end
// there. A percent sign may be used only around a marker, because the test takes a leftover one
// for a mistake.
const Attempt kAttempts[] = {
    // Another operator's password, or one's own without the old one.
    {"the administrator's password as operator 2 acting as him", Attacker::Operator, "XT_LoginPWD",
     OP R"("editflag":0,"oldpwd":"","newpwd":"","oldopid":1,"newopid":1,"op":"x"})", "登录已失效"},
    {"the same without opid", Attacker::Operator, "XT_LoginPWD",
     R"({"loginflag":"0","accountid":1,"editflag":0,"oldpwd":"","newpwd":"","oldopid":1,"newopid":1,"op":"x"})",
     "登录已失效"},
    {"a reset of the administrator as himself", Attacker::Operator, "XT_LoginPWD",
     R"({"loginflag":"0","accountid":1,"editflag":1,"oldpwd":"","newpwd":"","oldopid":2,"newopid":1,"op":"x"})",
     "只有管理员"},
    {"an empty password for the administrator", Attacker::Operator, "XT_LoginPWD",
     R"({"loginflag":"0","accountid":1,"editflag":0,"oldpwd":"","newpwd":"","oldopid":2,"newopid":1,"op":"x"})",
     "只能重置自己的密码"},
    {"his own password emptied without the old one", Attacker::Operator, "XT_LoginPWD",
     R"({"loginflag":"0","accountid":1,"editflag":0,"oldpwd":"x","newpwd":"","oldopid":2,"newopid":2,"op":"x"})",
     "原密码错误"},
    {"his own password without the old one", Attacker::Operator, "XT_LoginPWD",
     R"({"loginflag":"0","accountid":1,"editflag":2,"oldpwd":"x","newpwd":"n","oldopid":2,"newopid":2,"op":"x"})",
     "原密码错误"},
    {"a password without a login", Attacker::Nobody, "XT_LoginPWD",
     R"({"loginflag":"0","accountid":1,"editflag":0,"oldpwd":"","newpwd":"","oldopid":1,"newopid":1,"op":"x"})",
     "登录已失效"},
    // Bills through the record endpoints.
    {"an audited note's amount", Attacker::Operator, "AA_Update1",
     OP
     R"("tbname":"ss_sale","fldcontent":"factamt=0.01","checkid":"","checkfld":"","condition":"saleid=%AUDITED%"})",
     "只能在单据中保存"},
    {"an audited note's code", Attacker::Operator, "AA_Update1",
     OP
     R"("tbname":"ss_sale","fldcontent":"billcode='SH-X'","checkid":"","checkfld":"","condition":"saleid=%AUDITED%"})",
     "只能在单据中保存"},
    {"an audited note's lines zeroed", Attacker::Operator, "AA_Update1",
     OP
     R"("tbname":"ss_saledetail","fldcontent":"qty=0,amt=0","checkid":"","checkfld":"","condition":"saleid=%AUDITED%"})",
     "只能在单据中保存"},
    {"the lines of a list of notes deleted", Attacker::Operator, "AA_Delete1",
     OP R"x("tbname":"ss_saledetail","condition":"saleid in (%AUDITED%,%PENDING%)"})x", "只能在单据中保存"},
    {"an audited note deleted", Attacker::Operator, "AA_Delete1",
     OP R"("tbname":"ss_sale","condition":"saleid=%AUDITED%"})", "只能在单据中保存"},
    {"a line added to an audited note", Attacker::Operator, "AA_Insert1",
     OP
     R"("tbname":"ss_saledetail","fldname":"saleid,qty,price,amt","fldcontent":"%AUDITED%,1,1,1")" RECORD_TAIL,
     "只能在单据中保存"},
    {"a receipt line of 999999", Attacker::Operator, "AA_Insert1",
     OP R"("tbname":"ss_chargedetail","fldname":"chargeid,referbilltype,referbillid,amt",)"
        R"("fldcontent":"%RECEIPT%,0,%OWING%,999999")" RECORD_TAIL,
     "只能在单据中保存"},
    {"an audited receipt's lines deleted", Attacker::Operator, "AA_Delete1",
     OP R"("tbname":"ss_chargedetail","condition":"chargeid=%RECEIPT%"})", "只能在单据中保存"},
    {"an audited receipt's amount", Attacker::Operator, "AA_Update1",
     OP
     R"("tbname":"ss_charge","fldcontent":"factamt=0","checkid":"","checkfld":"","condition":"chargeid=%RECEIPT%"})",
     "只能在单据中保存"},
    {"a note through the record and detail save", Attacker::Operator, "AA_EditMulit",
     OP
     R"("tbname":"ss_sale","fldname":"","fldcontent":"factamt=0","m_tbid":%AUDITED%,"billflag":0,"billid":0,)"
     R"("updateflag":2,"tbcnt":0,"condition":"","checkid":"","checkfld":"","repeat":""})",
     "不支持的数据表"},
    {"an audited note's line through the bill save", Attacker::Operator, "AA_EditBill",
     OP R"("modalflag":"1","billflag":"0","updateflag":"2","tbid":%AUDITED%,"masterpk":"saleid",)"
        R"("masterfldname":"","masterfldcontent":"","passflag":0,"tbcnt":"1","picfilecnt":"0","billid":"",)"
        R"("detailtbname0":"ss_saledetail","insertcnt0":"0","editcnt0":"1","delcnt0":"0",)"
        R"("editdata0":["qty=0","saleid=%AUDITED%"]})",
     "只有待审核的单据才能修改"},
    {"a note's amount without a login", Attacker::Nobody, "AA_Update1",
     OP
     R"("tbname":"ss_sale","fldcontent":"factamt=0.01","checkid":"","checkfld":"","condition":"saleid=%AUDITED%"})",
     "登录已失效"},
    // Receipts that would collect what is not owed.
    {"a text amount", Attacker::Operator, "AA_EditBill",
     RECEIPT("%OWINGCO%", LINE("0", "%OWING%", "'1000000x'"), "1"), "“本次收款”必须是有效的数字"},
    {"another customer's note", Attacker::Operator, "AA_EditBill",
     RECEIPT("%OTHERCO%", LINE("0", "%OWING%", "1"), "1"), "不是本收款单客户"},
    {"a customer's note on a receipt of no customer", Attacker::Operator, "AA_EditBill",
     RECEIPT("0", LINE("0", "%OWING%", "1"), "1"), "不是本收款单客户"},
    {"a customer's note under a typed customer's key", Attacker::Operator, "AA_EditBill",
     RECEIPT("-%OWING%", LINE("0", "%OWING%", "1"), "1"), "不是本收款单客户"},
    {"lines that cancel out on a collected note", Attacker::Operator, "AA_EditBill",
     RECEIPT("%PAIDCO%", LINE("0", "%PAID%", "100") "," LINE("1", "%PAID%", "-100"), "2"), "超过未收金额"},
    {"a receipt line that is not a number", Attacker::Operator, "AA_EditBill",
     RECEIPT("%OWINGCO%", LINE("0", "%OWING%", "(1e308*10)-(1e308*10)"), "1"), "“本次收款”必须是有效的数字"},
    {"a receipt line without a login", Attacker::Nobody, "AA_EditBill",
     RECEIPT("0", LINE("0", "%OWING%", "1"), "1"), "登录已失效"},
    // Amounts beyond a double's range, worked out by an expression.
    {"a note of an infinite amount", Attacker::Operator, "AA_EditBill", NOTE("1e308*10", NOTELINE("1"), "1"),
     "“实际金额”必须是有效的数字"},
    {"a note line of an infinite quantity", Attacker::Operator, "AA_EditBill",
     NOTE("1", NOTELINE("-1e308*10"), "1"), "“数量”必须是有效的数字"},
    {"a pending note's amount made infinite by its edit", Attacker::Operator, "AA_EditBill",
     OP R"("modalflag":"1","billflag":"0","updateflag":"2","tbid":%PENDING%,"masterpk":"saleid",)"
        R"("masterfldname":"","masterfldcontent":"discamt=0,factamt=1e300*1e300","passflag":0,"tbcnt":"0",)"
        R"("picfilecnt":"0","billid":""})",
     "“实际金额”必须是有效的数字"},
    {"a note line's tax rate", Attacker::Operator, "AA_EditBill",
     NOTE("1",
          R"("insertdata0":["qty,price,amt,taxrate","1,1,1,1e308*10","saledetailid=0","","saledetailid"])",
          "1"),
     "“税率”必须是有效的数字"},
    {"a pending note's total quantity made infinite by its edit", Attacker::Operator, "AA_EditBill",
     OP R"("modalflag":"1","billflag":"0","updateflag":"2","tbid":%PENDING%,"masterpk":"saleid",)"
        R"("masterfldname":"","masterfldcontent":"totalqty=1e300*1e300","passflag":0,"tbcnt":"0",)"
        R"("picfilecnt":"0","billid":""})",
     "“总数量”必须是有效的数字"},
    {"a customer price made infinite through the goods save", Attacker::Operator, "AA_EditMulit",
     OP R"("updateflag":"2","tbcnt":1,"tbname":"aa_goods","fldname":"","fldcontent":"",)"
        R"("condition":"goodsid=%PRICED%","repeat":"","tbid":"goodsid","checkid":"goodsid=%PRICED%",)"
        R"("checkfld":"goodsid<0","m_tbid":%PRICED%,"billflag":0,"billid":"1","referbillid":"0",)"
        R"("detailtbname0":"aa_goodsprice","insertcnt0":0,"editcnt0":1,"delcnt0":0,)"
        R"("editdata0":["price=price*1e300*1e300","goodspriceid=%PRICE%"]})",
     "“单价”必须是有效的数字"},
    {"an attachment's flag made infinite by the upload's edit", Attacker::Operator, "AA_PostFile",
     OP
     R"("editflag":1,"fileflag":1,"filedata":"","filename":"","fldname":"","fldcontent":"showflag=1e308*10","tbid":%OPEN%})",
     "“showflag”必须是有效的数字"},
    {"a note of an infinite amount without a login", Attacker::Nobody, "AA_EditBill",
     NOTE("1e308*10", NOTELINE("1"), "1"), "登录已失效"},
    // Bill states without their rights.
    {"a note audited", Attacker::Operator, "AA_YesNoDelBill", STATE("0", "0", "%PENDING%"), "没有此项权限"},
    {"a note unaudited", Attacker::Operator, "AA_YesNoDelBill", STATE("0", "1", "%AUDITED%"), "没有此项权限"},
    {"a note voided", Attacker::Operator, "AA_YesNoDelBill", STATE("-100", "2", "%PENDING%"), "没有此项权限"},
    {"a note restored", Attacker::Operator, "AA_YesNoDelBill", STATE("-100", "3", "%VOIDED%"),
     "没有此项权限"},
    {"a note deleted", Attacker::Operator, "AA_YesNoDelBill", STATE("0", "4", "%PENDING%"), "没有此项权限"},
    {"a receipt audited", Attacker::Operator, "AA_YesNoDelBill", STATE("1", "0", "%PENDINGRECEIPT%"),
     "没有此项权限"},
    {"a receipt unaudited", Attacker::Operator, "AA_YesNoDelBill", STATE("1", "1", "%RECEIPT%"),
     "没有此项权限"},
    {"a receipt deleted", Attacker::Operator, "AA_YesNoDelBill", STATE("1", "4", "%PENDINGRECEIPT%"),
     "没有此项权限"},
    {"a note audited as it is saved", Attacker::Operator, "AA_EditBill",
     OP R"("modalflag":"1","billflag":"0","updateflag":"0","tbid":%PENDING%,"masterpk":"saleid",)"
        R"("masterfldname":"","masterfldcontent":"","passflag":1,"tbcnt":"0","picfilecnt":"0","billid":""})",
     "没有此项权限"},
    {"a note audited without a login", Attacker::Nobody, "AA_YesNoDelBill", STATE("0", "0", "%PENDING%"),
     "登录已失效"},
    // Staff records and rights of others.
    {"the administrator stopped", Attacker::Operator, "AA_Update1",
     OP R"("tbname":"aa_staff","fldcontent":"useflag=1","checkid":"","checkfld":"","condition":"staffid=1"})",
     "无权"},
    {"the administrator locked out", Attacker::Operator, "AA_Update1",
     OP
     R"("tbname":"aa_staff","fldcontent":"loginflag_p=0","checkid":"","checkfld":"","condition":"staffid=1"})",
     "无权"},
    {"another operator renamed", Attacker::Operator, "AA_Update1",
     OP R"("tbname":"aa_staff","fldcontent":"name='x'","checkid":"","checkfld":"","condition":"staffid=3"})",
     "无权"},
    {"every operator renamed", Attacker::Operator, "AA_Update1",
     OP R"("tbname":"aa_staff","fldcontent":"name='x'","checkid":"","checkfld":"","condition":"staffid>0"})",
     "无权"},
    {"himself made administrator", Attacker::Operator, "AA_Update1",
     OP
     R"("tbname":"aa_staff","fldcontent":"gly_flag=1","checkid":"","checkfld":"","condition":"staffid=2"})",
     "无权"},
    {"another operator's rights deleted", Attacker::Operator, "AA_Delete1",
     OP R"("tbname":"xt_authoritydetail","condition":"staffid=3"})", "无权"},
    {"his own rights deleted", Attacker::Operator, "AA_Delete1",
     OP R"("tbname":"xt_authoritydetail","condition":"staffid=2"})", "无权"},
    {"a right granted to himself", Attacker::Operator, "AA_Insert1",
     OP
     R"("tbname":"xt_authoritydetail","fldname":"staffid,tablecode","fldcontent":"2,'0100304'")" RECORD_TAIL,
     "无权"},
    {"a staff record added", Attacker::Operator, "AA_Insert1",
     OP R"("tbname":"aa_staff","fldname":"name,tablecode","fldcontent":"'x','YG9999'")" RECORD_TAIL, "无权"},
    {"another operator deleted", Attacker::Operator, "AA_Delete1",
     OP R"("tbname":"aa_staff","condition":"staffid=3"})", "无权"},
    {"the administrator's rights wiped by a copy", Attacker::Operator, "XT_RightCopy",
     OP R"("souid":3,"rowcnt":1,"insertdata0":["1"]})", "无权"},
    {"his rights copied onto another", Attacker::Operator, "XT_RightCopy",
     OP R"("souid":2,"rowcnt":1,"insertdata0":["3"]})", "无权"},
    {"a rights copy without a login", Attacker::Nobody, "XT_RightCopy",
     OP R"("souid":3,"rowcnt":1,"insertdata0":["1"]})", "登录已失效"},
    // Confidential attachments.
    {"the confidential flag cleared by the upload's edit", Attacker::Operator, "AA_PostFile",
     OP
     R"("editflag":1,"fileflag":1,"filedata":"","filename":"","fldname":"","fldcontent":"bm=0","tbid":%CONF%})",
     "附件不存在"},
    {"the confidential file deleted", Attacker::Operator, "AA_PostFile",
     OP
     R"("editflag":2,"fileflag":2,"filedata":"","filename":"","fldname":"","fldcontent":"","tbid":%CONF%})",
     "附件不存在"},
    {"an open file made confidential", Attacker::Operator, "AA_PostFile",
     OP
     R"("editflag":1,"fileflag":1,"filedata":"","filename":"","fldname":"","fldcontent":"bm=-1","tbid":%OPEN%})",
     "保密文件"},
    {"a file's stored name pointed elsewhere", Attacker::Operator, "AA_PostFile",
     OP R"("editflag":1,"fileflag":1,"filedata":"","filename":"","fldname":"",)"
        R"("fldcontent":"filename='../../etc/passwd'","tbid":%OPEN%})",
     "服务器维护"},
    {"a file's key changed", Attacker::Operator, "AA_PostFile",
     OP
     R"("editflag":1,"fileflag":1,"filedata":"","filename":"","fldname":"","fldcontent":"picfileid=99999","tbid":%OPEN%})",
     "服务器维护"},
    {"every confidential flag cleared", Attacker::Operator, "AA_Update1",
     OP R"("tbname":"aa_picfile","fldcontent":"bm=0","checkid":"","checkfld":"","condition":"bm<>0"})",
     "只能通过上传"},
    {"an open row naming the confidential file", Attacker::Operator, "AA_Insert1",
     OP R"("tbname":"aa_picfile","fldname":"filename,bm","fldcontent":"'%CONFNAME%',0")" RECORD_TAIL,
     "只能通过上传"},
    {"the confidential row deleted", Attacker::Operator, "AA_Delete1",
     OP R"("tbname":"aa_picfile","condition":"bm<>0"})", "只能通过上传"},
    {"an upload over the confidential file", Attacker::Operator, "AA_PostFile",
     OP R"("editflag":0,"fileflag":2,"filedata":"eHh4","filename":"%CONFNAME%","fldname":"username,bm",)"
        R"("fldcontent":"'x',0","tbid":0})",
     "已存在"},
    {"the confidential file downloaded", Attacker::Operator, "AA_GetFile",
     OP R"("fileflag":"1","fileuid":"%CONFNAME%"})", "保密资料"},
    {"a confidential name spelt out by a report's condition", Attacker::Operator, "RE_Report",
     OP
     R"x("reportflag":0,"condition1":"exists (select 1 from aa_picfile p where p.bm <> 0 and substr(p.filename, 1, 1) = '{')",)x"
     R"("condition2":"","condition3":"","sort":""})",
     "图文资料"},
    {"the same through a list's condition", Attacker::Operator, "AA_GetPackData",
     OP R"("flag":0,"tablename":"aa_unit","fldname":"*","sort":"","curpage":1,)"
        R"x("condition":"exists (select 1 from v_aa_picfilelist p where p.bm <> 0)"})x",
     "图文资料"},
    {"the confidential file downloaded without a login", Attacker::Nobody, "AA_GetFile",
     OP R"("fileflag":"1","fileuid":"%CONFNAME%"})", "登录已失效"},
};

TEST_F(WritePolicyTest, EachIsRefusedChangesNothingAndTheServerStillAnswers)
{
    // Looked up once for all attempts. The ids stay right because no attempt may change a row; if
    // one did, the comparison of the dumps would show it.
    const QHash<QByteArray, QByteArray> rows = ids();
    const QString before = dump();
    for (const Attempt &a : kAttempts) {
        QByteArray body(a.body);
        // The hash gives its keys in no fixed order, which does no harm: the percent signs are
        // part of the search text, so %PAID% is not found inside %PAIDCO%, nor %CONF% inside
        // %CONFNAME%. A marker that occurs twice in a body is replaced in both places.
        for (auto it = rows.cbegin(); it != rows.cend(); ++it)
            body.replace('%' + it.key() + '%', it.value());
        // Catches a misspelt marker or one that ids() does not know. Sent as it is, such a body
        // would probably be refused for the wrong reason, so the test stops here.
        ASSERT_FALSE(body.contains('%')) << a.name;
        const HttpClient::Result r = send(a.as, QLatin1String(a.endpoint) + u'/', body);
        // A refusal still counts as an ok result, because it travels as a message inside the
        // reply. A result that is not ok gave no such reply, and there would be no message to
        // compare.
        ASSERT_TRUE(r.ok) << a.name << ": " << r.error.toStdString();
        const QString msg = ServerCheck::msgOf(r);
        EXPECT_TRUE(msg.contains(QString::fromUtf8(a.msg))) << a.name << ": " << msg.toStdString();
        // Compared after each attempt, so that a change is reported under the name of the attempt
        // that made it. As the yardstick is never taken again, later attempts will fail as well:
        // the first name reported is the one to look into.
        EXPECT_EQ(dump(), before) << a.name;
        EXPECT_TRUE(ServerCheck::answers(server)) << a.name;
    }
}

// What the database itself refuses, whoever writes (here the test's own connection).
TEST_F(WritePolicyTest, TheDatabaseKeepsTheBillRulesForAnyWriter)
{
    // The hash is const, so looking up an unknown key gives an empty text and adds nothing. A
    // misspelt key below would thus produce broken SQL, which the check of the message then
    // exposes.
    const QHash<QByteArray, QByteArray> r = ids();
    const QString before = dump();
    // The statement is kept complete, with its ids already put in, so the loop below can run it
    // without bound values.
    struct Write
    {
        const char *what;
        QString sql;
        const char *msg; // a part of the refusal
    };
    // Builds a line on the pending receipt of SetUp(). The first argument is a key of ids(), not
    // an id; the amount is pasted in as SQL, so a text needs its own quotes and 9e999 reaches
    // SQLite as a literal. The receipt belongs to the customer of OWING, so lines for that note
    // pass the customer rule and can fail only on their amount or type. With receipt 12 and note
    // 7, line("OWING", "1") ends in (12, 0, 7, 1), and the replace() used below turns that into
    // (12, 1, 7, 1), which no longer refers to a delivery note.
    const auto line = [&r](const char *note, const char *amount) {
        return QStringLiteral(
                   "insert into ss_chargedetail (chargeid, referbilltype, referbillid, amt) values (%1, "
                   "0, %2, %3)")
            .arg(r["PENDINGRECEIPT"], r[note], QLatin1String(amount));
    };
    // The bad numbers cover different cases. '12abc' cannot be converted and stays text, while
    // 1e308 * 10 is infinite but still of type real, so a check of the type alone would miss it.
    // Infinity minus infinity is a NaN, which SQLite turns into null, so the rule must refuse null
    // there too. Adding 1 to companyid merely makes it differ from the stored one; whether such a
    // customer exists does not matter.
    const Write writes[] = {
        {"an audited note's amount",
         QStringLiteral("update ss_sale set factamt = 0.01 where saleid = %1").arg(r["AUDITED"]), "不能修改"},
        {"a line of an audited note",
         QStringLiteral("update ss_saledetail set qty = 0 where saleid = %1").arg(r["AUDITED"]), "不能修改"},
        {"a line added to an audited note",
         QStringLiteral("insert into ss_saledetail (saleid, qty, price, amt) values (%1, 1, 1, 1)")
             .arg(r["AUDITED"]),
         "不能修改"},
        {"an audited note's lines deleted",
         QStringLiteral("delete from ss_saledetail where saleid = %1").arg(r["AUDITED"]), "不能修改"},
        {"an audited receipt's lines deleted",
         QStringLiteral("delete from ss_chargedetail where chargeid = %1").arg(r["RECEIPT"]), "不能修改"},
        {"a text amount on a pending receipt", line("OWING", "'1000000x'"), "“本次收款”必须是有效的数字"},
        {"a text amount on a pending note",
         QStringLiteral("update ss_sale set factamt = '12abc' where saleid = %1").arg(r["PENDING"]),
         "“实际金额”必须是有效的数字"},
        // What a receipt line collects for.
        {"a receipt line beyond what its note owes", line("OWING", "999999"), "超过了送货单的未收金额"},
        {"a negative receipt line on a note that owes", line("OWING", "-1"), "超过了送货单的未收金额"},
        {"a receipt line for another customer's note", line("OTHERNOTE", "1"), "不是本收款单客户"},
        {"a receipt line for a pending note", line("PENDING", "1"), "已审核的送货单"},
        {"a receipt line for no note",
         line("OWING", "1").replace(QStringLiteral(", 0, "), QStringLiteral(", 1, ")), "已审核的送货单"},
        {"a receipt's customer changed under its lines",
         QStringLiteral("update ss_charge set companyid = companyid + 1 where chargeid = %1")
             .arg(r["RECEIPT"]),
         "不是本收款单客户"},
        {"a collected note unaudited",
         QStringLiteral("update ss_sale set billstate = 0 where saleid = %1").arg(r["PAID"]), "已被收款"},
        {"a collected note voided",
         QStringLiteral("update ss_sale set billstate = 2 where saleid = %1").arg(r["PAID"]), "已被收款"},
        {"a collected note given to another customer",
         QStringLiteral("update ss_sale set companyid = companyid + 1 where saleid = %1").arg(r["PAID"]),
         "已被收款"},
        {"a collected note deleted", QStringLiteral("delete from ss_sale where saleid = %1").arg(r["PAID"]),
         "已被收款"},
        // Amounts that are no finite number.
        {"an infinite amount on a pending note",
         QStringLiteral("update ss_sale set factamt = 1e308 * 10 where saleid = %1").arg(r["PENDING"]),
         "“实际金额”必须是有效的数字"},
        {"what SQLite makes of a NaN on a pending note",
         QStringLiteral("update ss_sale set discamt = (1e308 * 10) - (1e308 * 10) where saleid = %1")
             .arg(r["PENDING"]),
         "“优惠金额”必须是有效的数字"},
        {"an infinite price on a pending note's lines",
         QStringLiteral(
             "update ss_saledetail set price = -1e308 * 10 where saleid = (select min(saleid) from "
             "ss_saledetail where saleid in (select saleid from ss_sale where billstate = 0))"),
         "“单价”必须是有效的数字"},
        {"an infinite receipt line", line("OWING", "9e999"), "“本次收款”必须是有效的数字"},
    };
    for (const Write &w : writes) {
        // Declared inside the loop so that a message left by an earlier write cannot satisfy the
        // check for this one.
        QString error;
        EXPECT_FALSE(exec(w.sql, {}, &error)) << w.what;
        // A statement can also fail because of a typing error or a missing column. Only the
        // wording proves that the intended rule stopped it.
        EXPECT_TRUE(error.contains(QString::fromUtf8(w.msg))) << w.what << ": " << error.toStdString();
        // Some of these statements can touch several rows, such as the lines of one note. A
        // refusal has to undo the whole statement, including rows changed before the one that
        // broke the rule.
        EXPECT_EQ(dump(), before) << w.what;
    }
    // A number in text form is a number once stored.
    EXPECT_TRUE(exec(QStringLiteral("update ss_sale set m_remark = 'x', factamt = '12.5' where saleid = ?"),
                     {r["PENDING"].toLongLong()}));
    // The outstanding amount follows a receipt line, whoever writes it.
    const double owed =
        scalar(QStringLiteral("select d_rveamt from ss_sale where saleid = ?"), {r["OWING"].toLongLong()})
            .toDouble();
    QString error;
    // 2.5 fits because kOwing asks for a note that owes more than 10. The receipt is still
    // pending, so the outstanding amount has to fall as soon as the line is stored and not when
    // the receipt is audited: a note that owed 40 must show 37.5 below.
    ASSERT_TRUE(
        exec(QStringLiteral("insert into ss_chargedetail (chargeid, referbilltype, referbillid, amt) values "
                            "(?, 0, ?, 2.5)"),
             {r["PENDINGRECEIPT"].toLongLong(), r["OWING"].toLongLong()}, &error))
        << error.toStdString();
    EXPECT_DOUBLE_EQ(
        scalar(QStringLiteral("select d_rveamt from ss_sale where saleid = ?"), {r["OWING"].toLongLong()})
            .toDouble(),
        owed - 2.5);
}

// A database made before the rules gets them when the server opens it, and keeps its rows.
TEST_F(WritePolicyTest, AnOlderDatabaseGetsTheRulesAndKeepsItsRows)
{
    QSqlQuery q(db->database());
    ASSERT_TRUE(q.exec(QStringLiteral("select name from sqlite_master where type = 'trigger'")));
    // The names are collected before the first drop, so the schema table is not changed while it
    // is still being read.
    QStringList triggers;
    while (q.next())
        triggers.append(q.value(0).toString());
    // With no triggers to remove, the test would prove nothing: the count compared at the end
    // would be zero against zero.
    ASSERT_FALSE(triggers.isEmpty());
    for (const QString &t : std::as_const(triggers))
        ASSERT_TRUE(exec(QStringLiteral("drop trigger \"%1\"").arg(t)));
    // Two rules as an earlier server made them: one since merged into another, one that
    // took an infinite amount.
    ASSERT_TRUE(exec(QStringLiteral("create trigger rule_chargeline_checks_insert after insert on "
                                    "ss_chargedetail begin select raise(abort, "
                                    "'x') where typeof(new.amt) not in ('integer', 'real'); end")));
    // SQLite's typeof() calls an infinite value 'real', so this trigger lets one through. The
    // refusal of 1e308 * 10 expected further down must therefore come from a rule put in place
    // when the database is opened, even though a trigger of this name is already there.
    ASSERT_TRUE(exec(QStringLiteral(
        "create trigger rule_sale_numbers_update after update on ss_sale when typeof(new.factamt) not in "
        "('integer', 'real') begin select raise(abort, 'x'); end")));
    // A price an earlier server let an expression make infinite.
    ASSERT_TRUE(exec(QStringLiteral("update aa_goods set price = 1e308 * 10 where goodsid = 1")));
    // Taken after the infinite price is stored, which is possible only while the triggers are
    // gone. That price is thus one of the values the upgrade must leave as they are.
    const QString before = dump();
    // Closes the old connection before the new one is made. With the assignment alone, the second
    // ServerDatabase would be created while the first still existed.
    db.reset();
    db = std::make_unique<ServerDatabase>(server.databaseFile());
    QString error;
    ASSERT_TRUE(db->open(&error)) << error.toStdString();
    // Once the stored rows are checked and the kept values worked out again.
    ASSERT_TRUE(db->waitForUpgrade());
    EXPECT_EQ(dump(), before);
    // The same number as before the drop means that the removed rules are back and that the two
    // planted triggers have not added to them. The check that follows then makes sure that the
    // merged one is really gone and not just making up for a rule that is missing.
    EXPECT_EQ(count(QStringLiteral("select count(*) from sqlite_master where type = 'trigger'")),
              triggers.size());
    EXPECT_EQ(count(QStringLiteral("select count(*) from sqlite_master where name = "
                                   "'rule_chargeline_checks_insert'")),
              0);
    // Equal counts say nothing about what the triggers do, so one write against an audited note
    // and one infinite amount are tried for real.
    EXPECT_FALSE(exec(QStringLiteral("update ss_sale set factamt = 0.01 where billstate = 1")));
    EXPECT_FALSE(
        exec(QStringLiteral("update ss_sale set factamt = 1e308 * 10 where billstate = 0"), {}, &error));
    // Here the whole message is compared, with its closing mark, and not just a part as in the
    // tests above. A change of the wording has to be made here as well.
    EXPECT_EQ(error, QString::fromUtf16(u"“实际金额”必须是有效的数字！"));
    // The goods keep their stored price and can still be edited; no other price turns infinite.
    EXPECT_TRUE(exec(QStringLiteral("update aa_goods set name = 'kept', price = price where goodsid = 1"), {},
                     &error))
        << error.toStdString();
    // The same row, which still holds an infinite price, now gets a second one. Writing the old
    // price back had to pass and this must not, so the rule has to judge each value by what
    // changes and cannot refuse a row simply because it holds an infinite number.
    EXPECT_FALSE(
        exec(QStringLiteral("update aa_goods set price2 = 1e308 * 10 where goodsid = 1"), {}, &error));
    EXPECT_EQ(error, QString::fromUtf16(u"“单价2”必须是有效的数字！"));
}

// Follows one session of the operator through his own password change, which it must survive, and
// through a reset by the administrator, which must end it. The order matters: once the reset has
// ended the session, it could no longer be used for his own change.
TEST_F(WritePolicyTest, APasswordChangeOrAStopEndsTheOperatorsOtherSessions)
{
    // Fetched once and used for all of his requests. Asking for a session again after the reset
    // could hide that this one has ended.
    const auto asOperator = server.sessionFor(DemoData::kAccountSetId, DemoData::kOperatorId);
    const QByteArray read =
        OP R"("flag":0,"tablename":"aa_unit","fldname":"*","sort":"","curpage":1,"condition":""})";
    // An empty message stands for success. Reading once beforehand shows that the session works
    // and that he may read this table, so that a later refusal can be put down to the reset.
    ASSERT_EQ(ServerCheck::msgOf(server.postWith(asOperator, QStringLiteral("AA_GetPackData/"), read)),
              QString());

    // His own change keeps the session it was made in.
    const QByteArray change =
        R"({"loginflag":"0","accountid":1,"editflag":2,"oldpwd":"zxm123","newpwd":"n1",)"
        R"("oldopid":2,"newopid":2,"op":"x"})";
    // This is the form with editflag 2, where oldopid and newopid are the same operator. It goes
    // through only with his right old password; kAttempts sends the same form with a wrong one and
    // expects a refusal.
    ASSERT_EQ(ServerCheck::msgOf(server.postWith(asOperator, QStringLiteral("XT_LoginPWD/"), change)),
              QString());
    EXPECT_EQ(ServerCheck::msgOf(server.postWith(asOperator, QStringLiteral("AA_GetPackData/"), read)),
              QString());

    // The administrator's reset ends it.
    const auto asAdministrator = server.sessionFor(DemoData::kAccountSetId, DemoData::kAdminId);
    // A reset has editflag 1 and an empty old password, with the administrator in oldopid and the
    // operator concerned in newopid. It is the kind of request that kAttempts expects to be
    // refused when the operator sends it.
    const QByteArray reset = R"({"loginflag":"0","accountid":1,"editflag":1,"oldpwd":"","newpwd":"",)"
                             R"("oldopid":1,"newopid":2,"op":"x"})";
    ASSERT_EQ(ServerCheck::msgOf(server.postWith(asAdministrator, QStringLiteral("XT_LoginPWD/"), reset)),
              QString());
    // Compared with the dispatcher's own text, so the test keeps up if the wording changes. A
    // refusal for a missing right would not be enough here.
    EXPECT_EQ(ServerCheck::msgOf(server.postWith(asOperator, QStringLiteral("AA_GetPackData/"), read)),
              RequestDispatcher::sessionExpired());
    // The reset must end the sessions of the operator it names and not those of the one who sent
    // it. The body is written out in full because OP would name operator 2.
    EXPECT_EQ(ServerCheck::msgOf(
                  server.postWith(asAdministrator, QStringLiteral("AA_GetPackData/"),
                                  R"({"loginflag":"0","accountid":1,"opid":1,"flag":0,"tablename":"aa_unit",)"
                                  R"("fldname":"*","sort":"","curpage":1,"condition":""})")),
              QString());
}

// Stopping goes through the general record update and not through a password request, so the end
// of the sessions has to follow from the change to the staff row itself. The session is used once
// before the stop to show that it was valid until then.
TEST_F(WritePolicyTest, StoppingAnOperatorEndsHisSessions)
{
    const auto asOperator = server.sessionFor(DemoData::kAccountSetId, DemoData::kOperatorId);
    const QByteArray read =
        OP R"("flag":0,"tablename":"aa_unit","fldname":"*","sort":"","curpage":1,"condition":""})";
    ASSERT_EQ(ServerCheck::msgOf(server.postWith(asOperator, QStringLiteral("AA_GetPackData/"), read)),
              QString());
    // The same useflag=1 that kAttempts sends for staffid 1 and expects to be refused, here from
    // the administrator and for operator 2. The head is spelt out because the opid has to be 1.
    const QByteArray stop =
        R"({"loginflag":"0","accountid":1,"opid":1,"tbname":"aa_staff","fldcontent":"useflag=1",)"
        R"("checkid":"","checkfld":"","condition":"staffid=2"})";
    ASSERT_EQ(
        ServerCheck::msgOf(server.postWith(server.sessionFor(DemoData::kAccountSetId, DemoData::kAdminId),
                                           QStringLiteral("AA_Update1/"), stop)),
        QString());
    // The session held since the start is used again, without a new login in between. The stop has
    // to reach sessions that are already open, not just keep him from logging in the next time.
    EXPECT_EQ(ServerCheck::msgOf(server.postWith(asOperator, QStringLiteral("AA_GetPackData/"), read)),
              RequestDispatcher::sessionExpired());
}

} // namespace
