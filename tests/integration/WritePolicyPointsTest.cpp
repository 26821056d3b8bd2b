/*
 * Checks which writes the server accepts from an operator holding a given set of rights. SetUp
 * adds an operator and the rows the requests need, and ids() maps placeholder names to the ids of
 * those rows. A test fills the placeholders of a request body, gives the operator his rights,
 * sends the body in his session and compares the reply's msg and the database with what it
 * expects. Rights are rows of the same database, so they have to be set before a dump is taken for
 * comparison. Other tests cover writes that must succeed and the operator recorded on new rows.
 */
#include "platform/net/Base64.h"
#include "server/net/RequestDispatcher.h"
#include "tests/integration/EndpointFixture.h"
#include "tests/support/ServerCheck.h"

#include <QSqlError>
#include <QSqlQuery>

// What a logged-in operator holding a few rights, or none, tries beyond them: master data
// and settings without their rights, keys that other rows name, rights moved instead of
// granted, a receipt's lines without the edit right, another record's file replaced, and
// refusals that would tell what he may not read. Each is refused in the system's words,
// the database is as it was, and the server still answers.
namespace {

// One request with the rights it is sent under and the refusal expected.
// ADetailRowStaysWithItsOwner uses the type too, with an empty msg, for requests that must
// succeed.
struct PolicyPoint
{
    // Printed when an expectation fails, to tell which entry of the table it was.
    const char *name;
    const char *rights; // the codes he holds, separated by spaces; "admin": the administrator
    const char *endpoint;
    const char *body; // %NAME% stands for a row id of the fixture (see ids())
    const char *msg;  // a part of the refusal
};

// Opens the JSON object and ends in a comma, so a member must follow and the user of the macro has
// to close the brace. The macros work by joining adjacent string literals, so their arguments must
// be literals too.
#define POINT_OP R"({"loginflag":"0","accountid":1,)"
// Begins with a comma and closes the object, so it goes straight after the last member of an
// insert and nothing may follow it.
#define POINT_RECORD_TAIL R"(,"condition":"","repeat":"","tbid":"","billflag":0,"billid":0,"referbillid":0})"
// Puts the arguments into the JSON text unescaped, so they may hold single quotes but no double
// quotes or backslashes. With "aa_unit", "name='x'" and "1=1" the body ends in
// "fldcontent":"name='x'","checkid":"","checkfld":"","condition":"1=1"}.
#define POINT_UPDATE(table, set, condition)                                                                  \
    POINT_OP R"("tbname":")" table R"(","fldcontent":")" set                                                 \
             R"(","checkid":"","checkfld":"","condition":")" condition R"("})"
// Follows the same quoting rule as POINT_UPDATE; the condition alone decides which rows are meant.
#define POINT_DELETE(table, condition) POINT_OP R"("tbname":")" table R"(","condition":")" condition R"("})"
// A save of the lines alone (updateflag 0) of a pending bill.
#define POINT_LINES(billflag, key, id, detail, edit)                                                         \
    POINT_OP R"("modalflag":"1","billflag":")" billflag R"(","updateflag":"0","tbid":)" id                   \
             R"(,"masterpk":")" key                                                                          \
             R"(","masterfldname":"","masterfldcontent":"","passflag":0,"tbcnt":"1","picfilecnt":"0",)"      \
             R"("billid":"","detailtbname0":")" detail R"(","insertcnt0":"0","editcnt0":"1","delcnt0":"0",)" \
             R"("editdata0":)" edit R"(})"

// The part that refusals for a lacking right have in common.
// ARefusedRightNamesItsModuleAndOperation compares one such sentence in full.
const char *const kPointNoRight = "没有此项权限";
// Expected where a request sets a row's key or the column that ties it to its owner. Holding the
// needed right does not help there, so several of these entries are sent as the administrator.
const char *const kPointServerColumn = "由服务器维护";

// Every entry must be refused and leave the database as it was, so the entries do not build on
// each other and their order is free. A new entry may use only placeholders that ids() fills, and
// no other percent sign, since the test stops at a body that still has one. The rights column
// holds what the operator has, not what the request would need. Where a refusal has a reason other
// than a lacking right, msg has to name a part of that sentence.
const PolicyPoint kPolicyPoints[] = {
    // Master data with the goods browse right alone.
    {"goods added", "0100902", "AA_EditMulit",
     POINT_OP
     R"("updateflag":"1","tbcnt":0,"tbname":"aa_goods","fldname":"name,tablecode","fldcontent":"'x','SPX'",)"
     R"("condition":"","repeat":"","tbid":"goodsid","checkid":"","checkfld":"","m_tbid":0,"billflag":0,)"
     R"("billid":"1","referbillid":"0"})",
     kPointNoRight},
    {"goods added as a record", "0100902", "AA_Insert1",
     POINT_OP R"("tbname":"aa_goods","fldname":"name","fldcontent":"'x'")" POINT_RECORD_TAIL, kPointNoRight},
    {"every price set to 0.01", "0100902", "AA_Update1", POINT_UPDATE("aa_goods", "price=0.01", "1=1"),
     kPointNoRight},
    {"a list of goods deleted", "0100902", "AA_Delete1",
     POINT_DELETE("aa_goods", "goodsid in (%GOODS%,%GOODS2%)"), kPointNoRight},
    {"a customer's discount and price level", "0100902", "AA_Update1",
     POINT_UPDATE("aa_company", "disc=0.5,useprice=5", "companyid=%COMPANY%"), kPointNoRight},
    {"a customer deleted", "0100902", "AA_Delete1", POINT_DELETE("aa_company", "companyid=%COMPANY%"),
     kPointNoRight},
    {"every unit deleted", "0100902", "AA_Delete1", POINT_DELETE("aa_unit", "1=1"), kPointNoRight},
    {"every remark renamed", "0100902", "AA_Update1", POINT_UPDATE("aa_remark", "name='x'", "1=1"),
     kPointNoRight},
    {"a department renamed", "0100902", "AA_Update1",
     POINT_UPDATE("aa_department", "name='x'", "departmentid=%DEPARTMENT%"), kPointNoRight},
    {"a department deleted", "0100902", "AA_Delete1",
     POINT_DELETE("aa_department", "departmentid=%DEPARTMENT%"), kPointNoRight},
    {"a customer price stored with the goods", "0100902", "AA_EditMulit",
     POINT_OP
     R"("updateflag":"2","tbcnt":1,"tbname":"aa_goods","fldname":"","fldcontent":"","condition":"",)"
     R"("repeat":"","tbid":"goodsid","checkid":"","checkfld":"","m_tbid":%GOODS%,"billflag":0,"billid":"1",)"
     R"("referbillid":"0","detailtbname0":"aa_goodsprice","insertcnt0":1,"editcnt0":0,"delcnt0":0,)"
     R"("insertdata0":["companyid,price","%COMPANY%,0.01","goodspriceid=0","","goodspriceid"]})",
     kPointNoRight},
    {"every goods category deleted", "0100902", "AA_Tree1",
     POINT_OP R"("treeflag":"2","tbname":"aa_goodstype"})", kPointNoRight},
    {"a goods category moved without a SET list", "0100902", "AA_Tree1",
     POINT_OP
     R"("treeflag":"1","updateflag":"0","tbname":"aa_goodstype","fldcontent":"","checkfld":"'zqv2020'",)"
     R"("keyid":"goodstypeid","tbid":%GOODSTYPE%,"parentid":-1})",
     kPointNoRight},
    {"a customer category added", "0100902", "AA_Tree1",
     POINT_OP R"("treeflag":"0","tbname":"aa_companytype","fldcontent":"'x','x',-1","condition":"",)"
              R"("keyid":"companytypeid","parentid":-1,"tbcode":""})",
     kPointNoRight},
    {"goods SP0001 overwritten by the import", "0100902", "AA_InputData",
     POINT_OP
     R"("inflag":1,"fldcnt":2,"rowindex":1,"inputfld":["产品编号","产品名称"],"inputdata":["SP0001","x"]})",
     kPointNoRight},
    {"a customer imported", "0101103", "AA_InputData",
     POINT_OP R"("inflag":2,"fldcnt":1,"rowindex":1,"inputfld":["客户名称"],"inputdata":["x"]})",
     kPointNoRight},
    // Settings, styles and other operators' data.
    {"the tax rate", "0100902", "AA_Update1",
     POINT_UPDATE("xt_accountset", "cfgvalues='0'", "cfgkey='taxrate'"), "不能修改此数据表"},
    {"the database version", "0100902", "AA_Update1",
     POINT_UPDATE("xt_accountset", "cfgvalues='0'", "cfgkey<>''"), "不能修改此数据表"},
    {"a decimals setting deleted", "0100902", "AA_Delete1",
     POINT_DELETE("xt_accountset", "cfgkey='point_amt'"), "不能修改此数据表"},
    {"the bill numbering", "0100902", "AA_Update1", POINT_UPDATE("xt_billconfig", "billmark='X'", "1=1"),
     "不能修改此数据表"},
    {"the settings through the settings save", "0102403 0102404", "AA_EditBill",
     POINT_OP
     R"("modalflag":"100","billflag":"0","updateflag":"0","tbid":"0","masterpk":"","masterfldname":"",)"
     R"("masterfldcontent":"","passflag":"0","tbcnt":"1","picfilecnt":"0","billid":"",)"
     R"("detailtbname0":"xt_accountset","insertcnt0":"0","editcnt0":"1","delcnt0":"0",)"
     R"("editdata0":["cfgvalues='0'","cfgkey='taxrate'"]})",
     "增加管理员权限"},
    {"a print template replaced", "0102403 0102404", "PR_File",
     POINT_OP
     R"("stylename":"x","defaultname":"x","mydefinename":"x","printfile":"%PRINTFILE%","flag1":"0",)"
     R"("flag2":"0","qty":"1","curno":"0","defaultstyle":"0","remark":"","filedata":"eHh4","postop":"管理员"})",
     kPointNoRight},
    {"every print style deleted", "0102405", "AA_Delete1", POINT_DELETE("xt_printcfg", "1=1"),
     "不能修改此数据表"},
    {"the administrator's column settings emptied by a copy", "0100902", "XT_ColCopy",
     POINT_OP R"("gridname":"%GRID%","souid":%SELF%,"rowcnt":1,"insertdata0":["1"]})", kPointNoRight},
    {"the administrator's column settings deleted", "0100902", "AA_Delete1",
     POINT_DELETE("aa_stafflvcfg", "staffid=1"), kPointNoRight},
    {"the same with the column-settings right", "0102603", "AA_Delete1",
     POINT_DELETE("aa_stafflvcfg", "staffid=1"), "其他操作员的表格列配置"},
    {"column settings saved without the right", "0100902", "XT_ColCfg",
     POINT_OP R"("gridname":"x","rowcnt":0,"fldname":""})", kPointNoRight},
    {"a notice to everyone", "0100902", "AA_Insert1",
     POINT_OP R"("tbname":"oa_callboard","fldname":"title,opid","fldcontent":"'x',%SELF%")" POINT_RECORD_TAIL,
     kPointNoRight},
    {"a note", "0100902", "AA_Insert1",
     POINT_OP R"("tbname":"oa_note","fldname":"title,opid","fldcontent":"'x',%SELF%")" POINT_RECORD_TAIL,
     kPointNoRight},
    // His own notice: without the edit right he counts an opening, and sets nothing else.
    {"his own notice's view count set at will", "", "AA_Update1",
     POINT_UPDATE("oa_callboard", "viewcnt=999", "callboardid=%OWNNOTICE%"), kPointNoRight},
    {"his own notice counted twice at once", "0102302", "AA_Update1",
     POINT_UPDATE("oa_callboard", "viewcnt=viewcnt+2", "callboardid=%OWNNOTICE%"), kPointNoRight},
    // Keys that other rows name, the administrator too.
    {"a customer's key", "admin", "AA_Update1",
     POINT_UPDATE("aa_company", "companyid=99001", "companyid=%OWINGCO%"), kPointServerColumn},
    {"a goods' key", "admin", "AA_Update1", POINT_UPDATE("aa_goods", "goodsid=99001", "goodsid=%GOODS%"),
     kPointServerColumn},
    {"a goods' key through the goods save", "admin", "AA_EditMulit",
     POINT_OP
     R"("updateflag":"2","tbcnt":0,"tbname":"aa_goods","fldname":"","fldcontent":"goodsid=99001",)"
     R"("condition":"goodsid=%GOODS%","repeat":"","tbid":"goodsid","checkid":"","checkfld":"","m_tbid":%GOODS%,)"
     R"("billflag":0,"billid":"1","referbillid":"0"})",
     kPointServerColumn},
    {"a category's key", "admin", "AA_Tree1",
     POINT_OP R"("treeflag":"1","updateflag":"0","tbname":"aa_goodstype","fldcontent":"goodstypeid=99001",)"
              R"("checkfld":"'zqv2020'","keyid":"goodstypeid","tbid":%GOODSTYPE%,"parentid":-2})",
     kPointServerColumn},

    // Rights moved instead of granted.
    {"a right moved from another operator", "0102803", "AA_Update1",
     POINT_UPDATE("xt_authoritydetail", "staffid=%SELF%", "staffid=3 and tablecode='0102702'"),
     kPointServerColumn},

    {"a right granted directly", "0102803", "AA_Update1",
     POINT_UPDATE("xt_authoritydetail", "tablecode='0102702'", "staffid=%SELF%"), "自己没有的权限"},
    // A bill's lines without the edit right.
    {"a receipt line lowered", "0101603", "AA_EditBill",
     POINT_LINES("1", "chargeid", "%PENDINGRECEIPT%", "ss_chargedetail",
                 R"(["amt=0.01","chargedetailid=%RECEIPTLINE%"])"),
     kPointNoRight},
    {"a note line set to 999", "0101303", "AA_EditBill",
     POINT_LINES("0", "saleid", "%PENDING%", "ss_saledetail", R"(["qty=999","saledetailid=%PENDINGLINE%"])"),
     kPointNoRight},
    {"a note line deleted", "0101303", "AA_EditBill",
     POINT_OP
     R"("modalflag":"1","billflag":"0","updateflag":"0","tbid":%PENDING%,"masterpk":"saleid",)"
     R"("masterfldname":"","masterfldcontent":"","passflag":0,"tbcnt":"1","picfilecnt":"0","billid":"",)"
     R"("detailtbname0":"ss_saledetail","insertcnt0":"0","editcnt0":"0","delcnt0":"1",)"
     R"("deldata0":["saledetailid=%PENDINGLINE%"]})",
     kPointNoRight},
    // Another record's file replaced.
    {"another record's file replaced by an upload", "0101003 0101004", "AA_PostFile",
     POINT_OP R"("editflag":0,"fileflag":1,"filedata":"eHh4","filename":"%OPENNAME%","fldname":"username",)"
              R"("fldcontent":"'x'","tbid":0})",
     "已存在"},
    {"the same by the picture import", "0101203", "AA_InputFile",
     POINT_OP
     R"("editflag":"0","fileflag":1,"filedata":"eHh4","filename":"%OPENNAME%","fldname":"username",)"
     R"("fldcontent":"'x'","tbid":"","checkcontent":"tablecode='SP0001'","addflag":0,"checkuser":"SP0001"})",
     "已存在"},
    {"a staff picture without the staff pictures right", "0101003", "AA_PostFile",
     POINT_OP
     R"("editflag":0,"fileflag":1,"filedata":"eHh4","filename":"{6A1F3C2B-0000-4000-8000-0000000000AA}.txt",)"
     R"("fldname":"referbilltype,refermasterid,username","fldcontent":"1,2,'x'","tbid":0})",
     kPointNoRight},
    {"a goods picture deleted without the delete right", "0101003 0101004", "AA_PostFile",
     POINT_OP
     R"("editflag":2,"fileflag":2,"filedata":"","filename":"","fldname":"","fldcontent":"","tbid":%OPEN%})",
     kPointNoRight},
    {"a file moved to another record", "0101004", "AA_PostFile",
     POINT_OP R"("editflag":1,"fileflag":1,"filedata":"","filename":"","fldname":"",)"
              R"("fldcontent":"refermasterid=%GOODS2%","tbid":%OPEN%})",
     kPointServerColumn},
};

// Sets up one operator with no rights of his own and the rows the requests aim at. It adds its own
// post() and a member called rows, which hide the members of the same names in EndpointFixture.
class WritePolicyPointsTest : public EndpointFixture
{
protected:
    // The order matters: the fixture's own set-up comes first, then the operator, whose id later
    // rows need, and the placeholder map last, because it looks up the rows inserted here.
    void SetUp() override
    {
        EndpointFixture::SetUp();
        ASSERT_TRUE(exec(QStringLiteral("insert into aa_staff (name, loginflag_p) values ('试验员', 1)")));
        // Read straight after the insert, while the new operator has the largest id. The notice
        // below and every change of rights use it.
        self = scalar(QStringLiteral("select max(staffid) from aa_staff")).toLongLong();
        // Another operator holds the confidential right; one goods picture is confidential;
        // a pending receipt has a line; the administrator has column settings.
        ASSERT_TRUE(exec(
            QStringLiteral("insert into xt_authoritydetail (staffid, tablecode) values (3, '0102702')")));
        // Marks the first shown goods picture that has a file name. The OPEN placeholder asks for
        // bm = 0, so it lands on a different picture from this one.
        ASSERT_TRUE(exec(QStringLiteral(
            "update aa_picfile set bm = 1 where picfileid = (select min(picfileid) from aa_picfile where "
            "referbilltype = 0 and showflag = 1 and filename <> '')")));
        // Used as a subquery in both inserts below, so the receipt and its line refer to the same
        // note. The note owes more than 10, which leaves room for the line of 5.
        const QString owing =
            QStringLiteral("(select min(saleid) from ss_sale where billstate = 1 and d_rveamt > 10)");
        QString error;
        // State 0 keeps the receipt pending. Its bill code is how the line below and ids() find it
        // again, so the three texts must stay the same.
        ASSERT_TRUE(
            exec(QStringLiteral("insert into ss_charge (billcode, billdate, billstate, companyid, kh_name) "
                                "values ('SK-T-1', '2023-08-20', 0, (select companyid from ss_sale "
                                "where saleid = %1), 'x')")
                     .arg(owing),
                 {}, &error))
            << error.toStdString();
        // The bill type 0 goes with a note's id in referbillid, so this line settles 5 of the note
        // chosen above.
        ASSERT_TRUE(
            exec(QStringLiteral("insert into ss_chargedetail (chargeid, referbilltype, referbillid, amt) "
                                "values ((select chargeid from ss_charge where billcode = 'SK-T-1'), 0, "
                                "%1, 5)")
                     .arg(owing),
                 {}, &error))
            << error.toStdString();
        // The grid name must match the GRID placeholder, so that the copy and delete requests meet
        // a row of the administrator's that could be lost.
        ASSERT_TRUE(exec(QStringLiteral("insert into aa_stafflvcfg (staffid, gridname, s_truecolname) values "
                                        "(1, 'policygrid', 'name')")));
        // The count starts at 3, from which the test of the notice's counter expects 4. As the
        // newest notice it is also the one OWNNOTICE finds by its largest id.
        ASSERT_TRUE(exec(
            QStringLiteral("insert into oa_callboard (title, opid, viewcnt) values ('试验员的公告', ?, 3)"),
            {self}));
        // A customer no bill names, and a print style the administrator uploaded.
        ASSERT_TRUE(
            exec(QStringLiteral("insert into aa_company (name, tablecode) values ('闲置客户', 'KHX')")));
        // Gives PRINTFILE at least one style to find. The style and the stored file inserted next
        // are tied by the file name alone.
        ASSERT_TRUE(exec(QStringLiteral("insert into xt_printcfg (stylename, PrintFile, postop) values ('x', "
                                        "'policy-style.fr3', '管理员')")));
        ASSERT_TRUE(exec(QStringLiteral("insert into xt_filestore (fileflag, filename, filedata, updatetime) "
                                        "values (2, 'policy-style.fr3', x'3c3e', '2023-08-20 10:00:00')")));
        // Comes last, since the lookups would miss the receipt, its line and the notice if they
        // ran earlier.
        rows = ids();
    }
    // Returns the value as the bytes to put into a body, for ids and file names alike. A missing
    // row is reported with its SQL but does not stop the test, and the placeholder then becomes
    // empty.
    QByteArray id(const char *sql) const
    {
        const QVariant v = scalar(QString::fromUtf8(sql));
        EXPECT_TRUE(v.isValid() && !v.isNull()) << sql;
        return v.toString().toUtf8();
    }
    // The keys are the placeholder names without their percent signs. Lines are looked up through
    // the same choice of bill as the bill itself, so PENDINGLINE belongs to PENDING and
    // RECEIPTLINE to PENDINGRECEIPT; a change to one query has to be made in the other.
    QHash<QByteArray, QByteArray> ids() const
    {
        // The subqueries of FREECO leave out null customers on purpose: in SQL, NOT IN over a list
        // that holds a null is never true, so a single note without a customer would leave no row
        // to find.
        return {
            {"SELF", QByteArray::number(self)},
            {"GOODS", id("select min(goodsid) from aa_goods")},
            {"GOODS2", id("select max(goodsid) from aa_goods")},
            {"GOODSTYPE", id("select max(goodstypeid) from aa_goodstype")},
            {"COMPANY", id("select min(companyid) from aa_company")},
            {"OWINGCO", id("select companyid from ss_sale where saleid = (select min(saleid) from ss_sale "
                           "where billstate = "
                           "1 and d_rveamt > 10)")},
            {"FREECO",
             id("select min(companyid) from aa_company where companyid not in (select companyid from "
                "ss_sale where companyid is not null) and companyid not in (select companyid from "
                "ss_charge where companyid is not null)")},
            {"DEPARTMENT", id("select min(departmentid) from aa_department")},
            {"PRICE", id("select min(goodspriceid) from aa_goodsprice")},
            {"PRICED",
             id("select goodsid from aa_goodsprice where goodspriceid = (select min(goodspriceid) from "
                "aa_goodsprice)")},
            {"PENDING",
             id("select min(saleid) from ss_sale where billstate = 0 and saleid in (select saleid from "
                "ss_saledetail)")},
            {"PENDINGLINE",
             id("select min(saledetailid) from ss_saledetail where saleid = (select min(saleid) "
                "from ss_sale where billstate = 0 and saleid in (select saleid from "
                "ss_saledetail))")},
            {"AUDITED", id("select min(saleid) from ss_sale where billstate = 1")},
            {"PENDINGRECEIPT", id("select chargeid from ss_charge where billcode = 'SK-T-1'")},
            {"RECEIPTLINE",
             id("select min(chargedetailid) from ss_chargedetail where chargeid = (select chargeid "
                "from ss_charge where billcode = 'SK-T-1')")},
            {"OPEN",
             id("select min(picfileid) from aa_picfile where bm = 0 and referbilltype = 0 and filename "
                "<> ''")},
            {"OPENNAME", id("select filename from aa_picfile where picfileid = (select min(picfileid) from "
                            "aa_picfile where bm = 0 and referbilltype = 0 and filename <> '')")},
            {"PRINTFILE", id("select printfile from xt_printcfg order by printcfgid limit 1")},
            {"GRID", "policygrid"},
            {"OWNNOTICE", id("select max(callboardid) from oa_callboard")},
        };
    }
    // Replaces the operator's rights instead of adding to them, so nothing carries over from an
    // earlier request. The codes "0102403 0102404" become two rows.
    void holdOnly(const QString &codes)
    {
        ASSERT_TRUE(exec(QStringLiteral("delete from xt_authoritydetail where staffid = ?"), {self}));
        // Skipping empty parts makes an empty text mean no rights at all; otherwise it would
        // insert a row with an empty code.
        for (const QString &code : codes.split(u' ', Qt::SkipEmptyParts))
            ASSERT_TRUE(
                exec(QStringLiteral("insert into xt_authoritydetail (staffid, tablecode) values (?, ?)"),
                     {self, code}));
    }
    // The operator who sends: the administrator, or the test's operator holding `rights`.
    qint64 as(const char *rights)
    {
        // The administrator's rights are not touched, and those the test's operator had from an
        // earlier call stay as they were.
        if (qstrcmp(rights, "admin") == 0)
            return DemoData::kAdminId;
        // This writes to the database, so callers that compare dumps must call as() before they
        // take the first one.
        holdOnly(QString::fromUtf8(rights));
        return self;
    }
    // Sends the body in the session of the given operator and returns the reply's msg, empty on
    // success. The rights are taken as they stand, so the same operator can send several requests
    // in a row.
    QString send(qint64 op, const QString &endpoint, const QByteArray &body)
    {
        return ServerCheck::msgOf(
            server.postWith(server.sessionFor(DemoData::kAccountSetId, op), endpoint + u'/', body));
    }
    // Sets the rights and sends in one step, for tests that take no dump in between. The tests
    // that compare the database before and after call as() and send() separately.
    QString post(const char *rights, const QString &endpoint, const QByteArray &body)
    {
        return send(as(rights), endpoint, body);
    }
    // Replaces each %NAME% by its value from rows. The percent signs on both sides keep names
    // apart that begin alike: %GOODS% does not match inside %GOODS2%, so the order in which the
    // hash is walked makes no difference. An unknown name stays in the text.
    QByteArray filled(const char *body) const
    {
        QByteArray out(body);
        for (auto it = rows.cbegin(); it != rows.cend(); ++it)
            out.replace('%' + it.key() + '%', it.value());
        return out;
    }

    // Names the base class because the member rows hides its rows() function. The operator's id is
    // bound, so the SQL must have exactly one question mark.
    QStringList rowsOf(const QString &sql) const { return EndpointFixture::rows(sql, {self}); }

    // The id of the operator SetUp inserts; 0 until then.
    qint64 self = 0;
    QHash<QByteArray, QByteArray> rows; // the fixture's rows, as SetUp found them
};

// Runs the whole table against one database, which works because each entry is checked to have
// changed nothing before the next is sent.
TEST_F(WritePolicyPointsTest, EachIsRefusedChangesNothingAndTheServerStillAnswers)
{
    for (const PolicyPoint &a : kPolicyPoints) {
        const QByteArray body = filled(a.body);
        // Catches a misspelt placeholder, which would otherwise get a refusal for the wrong reason
        // or none.
        ASSERT_FALSE(body.contains('%')) << a.name;
        // Has to precede the dump, because giving the rights changes rows the dump may show.
        const qint64 op = as(a.rights);
        const QString before = dump();
        const QString msg = send(op, QLatin1String(a.endpoint), body);
        // A part is looked for instead of the whole text, since the full sentence also names the
        // module and the operation.
        EXPECT_TRUE(msg.contains(QString::fromUtf8(a.msg))) << a.name << ": " << msg.toStdString();
        // The refusal text alone would not show a request that was refused after part of it had
        // been written.
        EXPECT_EQ(dump(), before) << a.name;
        EXPECT_TRUE(ServerCheck::answers(server)) << a.name;
    }
}

// The notice viewer counts an opening of his own notice as of any other; with the edit
// right he sets the count as he likes.
TEST_F(WritePolicyPointsTest, HisOwnNoticeIsCountedByOneAndSetWithTheEditRight)
{
    // Adding exactly one is the form allowed without the edit right. The table above has its
    // counterparts, viewcnt+2 and viewcnt=999, which are refused.
    const QByteArray once =
        filled(POINT_UPDATE("oa_callboard", "viewcnt=viewcnt+1", "callboardid=%OWNNOTICE%"));
    const QByteArray set = filled(POINT_UPDATE("oa_callboard", "viewcnt=999", "callboardid=%OWNNOTICE%"));
    const QString count = QStringLiteral("select viewcnt from oa_callboard where callboardid = ") +
                          QString::fromUtf8(rows.value("OWNNOTICE"));
    // Sent with no rights at all. SetUp stored a count of 3, so 4 shows that this opening was
    // counted once.
    EXPECT_EQ(post("", QStringLiteral("AA_Update1"), once), QString());
    EXPECT_EQ(scalar(count).toInt(), 4);
    // The same SET list that the table expects to be refused goes through once the operator holds
    // this right.
    EXPECT_EQ(post("0102304", QStringLiteral("AA_Update1"), set), QString());
    EXPECT_EQ(scalar(count).toInt(), 999);
}

// A change set's row stays with the record it is saved with, whatever its SET list says of
// the owner column: a customer price, a note's line, a right.
TEST_F(WritePolicyPointsTest, ADetailRowStaysWithItsOwner)
{
    // Each entry edits one detail row and gives its owner column another record's id. The row's
    // real owner is the record being saved: PRICED for the price, PENDING for the note's line,
    // operator 3 for the right that SetUp gave him.
    const PolicyPoint moves[] = {
        {"a customer price moved to other goods", "admin", "AA_EditMulit",
         POINT_OP
         R"("updateflag":"2","tbcnt":1,"tbname":"aa_goods","fldname":"","fldcontent":"","condition":"",)"
         R"("repeat":"","tbid":"goodsid","checkid":"","checkfld":"","m_tbid":%PRICED%,"billflag":0,"billid":"1",)"
         R"("referbillid":"0","detailtbname0":"aa_goodsprice","insertcnt0":0,"editcnt0":1,"delcnt0":0,)"
         R"("editdata0":["goodsid=%GOODS2%","goodspriceid=%PRICE%"]})",
         ""},
        {"a note line moved to another note", "admin", "AA_EditBill",
         POINT_LINES("0", "saleid", "%PENDING%", "ss_saledetail",
                     R"(["saleid=%AUDITED%","saledetailid=%PENDINGLINE%"])"),
         ""},
        {"the same through the staff save", "0102803 0100304", "AA_EditMulit",
         POINT_OP
         R"("updateflag":"2","tbcnt":1,"tbname":"aa_staff","fldname":"","fldcontent":"","condition":"",)"
         R"("repeat":"","tbid":"staffid","checkid":"","checkfld":"","m_tbid":3,"billflag":0,"billid":"3",)"
         R"("referbillid":"0","detailtbname0":"xt_authoritydetail","insertcnt0":0,"editcnt0":1,"delcnt0":0,)"
         R"("editdata0":["staffid=%SELF%","tablecode='0102702'"]})",
         ""},
    };
    // Lists the owner of every price, every note line and every right in one row of three columns.
    // The last leaves out the test's operator, so a right that moved to him would drop out of the
    // list: operator 3 with code 0102702 shows as 30102702.
    const QString owners = QStringLiteral(
        "select (select group_concat(goodsid) from aa_goodsprice), (select group_concat(saleid) from "
        "ss_saledetail), (select group_concat(staffid || tablecode) from xt_authoritydetail where staffid <> "
        "?)");
    // Unlike the refused requests, these may change other things, so the owners are compared
    // instead of a dump.
    for (const PolicyPoint &a : moves) {
        const QByteArray body = filled(a.body);
        const qint64 op = as(a.rights);
        const QStringList before = this->rowsOf(owners);
        // The save itself must succeed. It is the comparison after it that shows the owner column
        // in the SET list was not followed.
        EXPECT_EQ(send(op, QLatin1String(a.endpoint), body), QString()) << a.name;
        EXPECT_EQ(this->rowsOf(owners), before) << a.name;
    }
}

// A refusal in the system's words names the right the window would have asked for.
TEST_F(WritePolicyPointsTest, ARefusedRightNamesItsModuleAndOperation)
{
    // Compares the sentence word for word, because it has to name the dictionary module and the
    // delete operation to the user. The table's entries look for its common part only.
    const QString msg = post("0100902", QStringLiteral("AA_Delete1"), filled(POINT_DELETE("aa_unit", "1=1")));
    EXPECT_EQ(msg,
              QString::fromUtf16(u"操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在员工目录->"
                                 u"员工资料->系统字典中添加【删除】权限！"));
}

// Held rights still write: the refusals above are the rights', not the endpoints'.
TEST_F(WritePolicyPointsTest, TheRightThePolicyNamesIsEnough)
{
    // Like PolicyPoint but without a refusal text, as each of these requests has to succeed.
    struct Allowed
    {
        const char *name;
        const char *rights;
        const char *endpoint;
        const char *body;
    };
    // These requests do write, and all run on one database, so an entry must not use up a row that
    // a later one needs. FREECO is a customer that no note or receipt names, so that no bill
    // stands in the way of deleting it.
    const Allowed allowed[] = {
        {"a unit renamed", "0100104", "AA_Update1",
         POINT_UPDATE("aa_unit", "name='x'", "unitid=(select min(unitid) from aa_unit)")},
        {"a customer deleted", "0100605", "AA_Delete1", POINT_DELETE("aa_company", "companyid=%FREECO%")},
        {"a note line changed with the edit right", "0101304", "AA_EditBill",
         POINT_LINES("0", "saleid", "%PENDING%", "ss_saledetail",
                     R"(["suserdef1='x'","saledetailid=%PENDINGLINE%"])")},
        {"his own column settings restored", "0102603", "AA_Delete1",
         POINT_DELETE("aa_stafflvcfg", "staffid=%SELF%")},
        {"a copy of a stored file under its name", "0101003", "AA_PostFile",
         POINT_OP R"("editflag":0,"fileflag":1,"filedata":"%OPENDATA%","filename":"%OPENNAME%",)"
                  R"("fldname":"referbilltype,refermasterid,referdetailid,username",)"
                  R"("fldcontent":"0,%GOODS2%,%GOODS2%,'copy'","tbid":0})"},
    };
    // The upload has to carry the very bytes stored under that name. In the table the same name
    // with other contents is refused as already existing.
    const QByteArray data = Base64::encode(
        scalar(QStringLiteral("select filedata from xt_filestore where fileflag = 1 and filename = ?"),
               {QString::fromUtf8(rows.value("OPENNAME"))})
            .toByteArray());
    for (const Allowed &a : allowed) {
        QByteArray body(a.body);
        // Filled in here because OPENDATA is not in the map. Base64 text has no percent sign, so
        // the later call to filled() cannot alter the data.
        body.replace("%OPENDATA%", data);
        body = filled(body.constData());
        body.replace("%SELF%", QByteArray::number(self));
        // Each entry gets exactly the rights listed with it, so a success shows they are enough on
        // their own.
        EXPECT_EQ(post(a.rights, QLatin1String(a.endpoint), body), QString()) << a.name;
    }
    // The copy names the same stored file, whose bytes are as they were.
    EXPECT_EQ(count(QStringLiteral("select count(*) from aa_picfile where filename = ?"),
                    {QString::fromUtf8(rows.value("OPENNAME"))}),
              2);
}

// The ids of new rows are the server's: a note saved with the largest id leaves room for the next.
TEST_F(WritePolicyPointsTest, NewRowsGetTheServersIds)
{
    // Sends the largest signed 64-bit number as the id of both the note and its line. If it were
    // stored, no larger id could follow it.
    const QByteArray note = POINT_OP
        R"("modalflag":"1","billflag":"0","updateflag":"1","tbid":0,"masterpk":"saleid",)"
        R"("masterfldname":"saleid,billdate,kh_name","masterfldcontent":"9223372036854775807,'2023-08-20','x'",)"
        R"("passflag":0,"tbcnt":"1","picfilecnt":"0","billid":"","detailtbname0":"ss_saledetail",)"
        R"("insertcnt0":"1","editcnt0":"0","delcnt0":"0",)"
        R"("insertdata0":["saledetailid,qty,price,amt","9223372036854775807,1,1,1","saledetailid=0","","saledetailid"]})";
    EXPECT_EQ(post("0101303", QStringLiteral("AA_EditBill"), note), QString());
    // A loose bound: ids numbered on from the existing rows stay far below a million, while the
    // one sent is far above it.
    EXPECT_LT(scalar(QStringLiteral("select max(saleid) from ss_sale")).toLongLong(), 1000000);
    EXPECT_LT(scalar(QStringLiteral("select max(saledetailid) from ss_saledetail")).toLongLong(), 1000000);
    // The same body again, with the same ids, must be saved as a second note; had the sent ids
    // been kept, the two would collide.
    EXPECT_EQ(post("0101303", QStringLiteral("AA_EditBill"), note), QString());
    const QByteArray customer = POINT_OP
        R"("tbname":"aa_company","fldname":"companyid,name","fldcontent":"99001,'x'")" POINT_RECORD_TAIL;
    EXPECT_EQ(post("0100603", QStringLiteral("AA_Insert1"), customer), QString());
    // The insert succeeded, so no customer with the sent id means that the server numbered the row
    // itself.
    EXPECT_EQ(count(QStringLiteral("select count(*) from aa_company where companyid = 99001")), 0);
}

// Rows of the log, of a print style and of a file name the session's operator, whatever the
// body says or leaves out.
TEST_F(WritePolicyPointsTest, TheOperatorOfEveryRowIsTheSessions)
{
    // The highest log id so far marks where this test's rows begin; an empty log gives 0.
    const qint64 logs = count(QStringLiteral("select coalesce(max(logid), 0) from xt_log"));
    // The body names no operator, so the one in the log can only come from the session.
    const QByteArray print = R"({"loginflag":"0","accountid":1,"flag":0,"flag1":0,"flag2":0,"tbid":)" +
                             rows.value("AUDITED") + R"(,"condition":""})";
    // Sets the rights directly, because all requests of this test are sent as the same operator.
    holdOnly(QStringLiteral("0101311"));
    // The reply is not compared here; the log rows checked further down are what counts.
    ServerCheck::msgOf(server.postWith(server.sessionFor(DemoData::kAccountSetId, self),
                                       QStringLiteral("PR_Print/"), print));
    const QByteArray note =
        R"({"loginflag":"0","accountid":1,"modalflag":"1","billflag":"0","updateflag":"1",)"
        R"("tbid":0,"masterpk":"saleid","masterfldname":"billdate,kh_name",)"
        R"("masterfldcontent":"'2023-08-20','x'","passflag":0,"tbcnt":"1","picfilecnt":"0",)"
        R"("billid":"","detailtbname0":"ss_saledetail","insertcnt0":"1","editcnt0":"0",)"
        R"("delcnt0":"0","insertdata0":["qty,price,amt","1,1,1","saledetailid=0","","saledetailid"]})";
    // Replaces the print right by the one for adding a note, so each request is sent with its own
    // right alone.
    holdOnly(QStringLiteral("0101303"));
    EXPECT_EQ(ServerCheck::msgOf(server.postWith(server.sessionFor(DemoData::kAccountSetId, self),
                                                 QStringLiteral("AA_EditBill/"), note)),
              QString());
    // At least one row is expected for the print and one for the saved note; a request may log
    // more than one.
    EXPECT_GE(count(QStringLiteral("select count(*) from xt_log where logid > ?"), {logs}), 2);
    // Looks at the whole log, the rows from before this test included, while the next check covers
    // the new rows only.
    EXPECT_EQ(count(QStringLiteral("select count(*) from xt_log where opid is null or opid = 0")), 0);
    EXPECT_EQ(
        count(QStringLiteral("select count(*) from xt_log where logid > ? and opid <> ?"), {logs, self}), 0);

    // A print style uploaded in another's name is his own.
    QString style = QStringLiteral(
        R"({"loginflag":"0","accountid":1,"stylename":"x","defaultname":"x","mydefinename":"x",)"
        R"("printfile":"policy.fr3","flag1":"0","flag2":"0","qty":"1","curno":"0","defaultstyle":"0","remark":"",)"
        R"("filedata":"eHh4","postop":"管理员"})");
    holdOnly(QStringLiteral("0102406"));
    EXPECT_EQ(ServerCheck::msgOf(server.postWith(server.sessionFor(DemoData::kAccountSetId, self),
                                                 QStringLiteral("PR_File/"), style.toUtf8())),
              QString());
    // The body gave the administrator's name as postop. What is stored must be the name SetUp gave
    // the test's operator.
    EXPECT_EQ(
        scalar(QStringLiteral("select postop from xt_printcfg where printfile = 'policy.fr3'")).toString(),
        QString::fromUtf16(u"试验员"));

    // An uploaded file's uploader.
    holdOnly(QStringLiteral("0101003"));
    // The first value sets opid to 1, the administrator's id, to see whether the sent uploader is
    // kept.
    const QByteArray upload =
        R"({"loginflag":"0","accountid":1,"editflag":0,"fileflag":1,"filedata":"eHh4",)"
        R"("filename":"{6A1F3C2B-0000-4000-8000-0000000000BB}.txt","fldname":"opid,referbilltype,username",)"
        R"("fldcontent":"1,0,'x'","tbid":0})";
    EXPECT_EQ(ServerCheck::msgOf(server.postWith(server.sessionFor(DemoData::kAccountSetId, self),
                                                 QStringLiteral("AA_PostFile/"), upload)),
              QString());
    // Found again by its file name, which no other row of the test uses; the uploader must be the
    // session's operator, not 1.
    EXPECT_EQ(scalar(QStringLiteral("select opid from aa_picfile where filename = "
                                    "'{6A1F3C2B-0000-4000-8000-0000000000BB}.txt'"))
                  .toLongLong(),
              self);
}

// No answer differs with a row the caller may not read: another's private note, a
// confidential file's name.
TEST_F(WritePolicyPointsTest, NoAnswerTellsWhatHeMayNotRead)
{
    // A note of the administrator's with flag 1, which the test's operator may not read.
    const QByteArray privateNote = id("select min(noteid) from oa_note where flag = 1 and opid = 1");
    const QString title =
        scalar(QStringLiteral("select title from oa_note where noteid = ?"), {QString::fromUtf8(privateNote)})
            .toString();
    ASSERT_FALSE(title.isEmpty());
    // The first character is enough, since the conditions below test how the title begins.
    const QByteArray right = QStringLiteral("%1").arg(title.left(1)).toUtf8();
    // Sends a request twice, once with a pattern that fits the private note's title and once with
    // one that does not. The answers must be equal, or the difference would tell how the title
    // begins. The rights are set before the dump, so that it shows changes by the two requests
    // alone.
    const auto pair = [&](const char *endpoint, const QByteArray &withPrefix) {
        QByteArray matching(withPrefix);
        QByteArray other(withPrefix);
        matching.replace("%P%", right);
        other.replace("%P%", "~");
        const qint64 op = as("0102204 0102205 0102203");
        const QString before = dump();
        const QString a = send(op, QLatin1String(endpoint), matching);
        const QString b = send(op, QLatin1String(endpoint), other);
        EXPECT_EQ(a, b) << endpoint;
        EXPECT_EQ(dump(), before) << endpoint;
    };
    // The text %P%% is the placeholder followed by a SQL wildcard: for a title that begins with A
    // it becomes 'A%', and for the other request '~%'.
    const QByteArray note = "noteid=" + privateNote + " and title like '%P%%'";
    pair("AA_Update1", POINT_OP R"("tbname":"oa_note","fldcontent":"title='x'","checkid":"","checkfld":"",)"
                                R"("condition":")" +
                           note + "\"}");
    pair("AA_Delete1", POINT_OP R"("tbname":"oa_note","condition":")" + note + "\"}");
    // Here the pattern sits in the duplicate test, while the condition noteid=0 is the same in
    // both requests.
    pair("AA_Update1", POINT_OP R"("tbname":"oa_note","fldcontent":"title='x'","checkid":"noteid=0",)"
                                R"("checkfld":")" +
                           note + R"(","condition":"noteid=0"})");
    // The column that does not exist keeps the insert from writing a row whichever way its
    // condition turns out, so just the wording of the answer could differ.
    pair("AA_Insert1",
         POINT_OP R"("tbname":"oa_note","fldname":"title,nosuchcolumn","fldcontent":"'y',1","condition":")" +
             note + R"(","repeat":"","tbid":"","billflag":0,"billid":0,"referbillid":0})");
    // A bracket that closes early does not step out of the narrowing to his own notes.
    pair(
        "AA_Insert1",
        POINT_OP
            R"("tbname":"oa_note","fldname":"title,nosuchcolumn","fldcontent":"'y',1","condition":"1=1) or ()" +
            note + R"(","repeat":"","tbid":"","billflag":0,"billid":0,"referbillid":0})");

    // The goods list shows a confidential default picture's name to holders of its right only.
    const QString hidden = QString::fromUtf8(
        id("select filename from aa_picfile where bm = 1 and referbilltype = 0 and showflag = 1"));
    // Uses the same filter as the file name above, so that both describe one picture.
    const QByteArray goods = id("select refermasterid from aa_picfile where bm = 1 and referbilltype = 0 and "
                                "showflag = 1");
    // Leaves %SELF% in place, because the operator differs from call to call; shown() fills it in.
    const QByteArray read =
        POINT_OP R"("opid":%SELF%,"flag":0,"tablename":"v_aa_goodslist a","fldname":"by_filename",)"
                 R"("sort":"","curpage":1,"condition":"goodsid=)" +
        goods + "\"}";
    // Reads the file name the goods list shows to an operator with these rights. A missing row
    // gives its own text, so it cannot pass for a name that was held back.
    const auto shown = [&](const char *rights) {
        QByteArray body(read);
        const qint64 op = qstrcmp(rights, "admin") == 0 ? DemoData::kAdminId : self;
        if (op == self)
            holdOnly(QString::fromUtf8(rights));
        // Uses the id of the operator who sends, where filled() would put the test's operator even
        // for the administrator.
        body.replace("%SELF%", QByteArray::number(op));
        MemTable t = table(ServerReply::fromBody(server
                                                     .postWith(server.sessionFor(DemoData::kAccountSetId, op),
                                                               QStringLiteral("AA_GetPackData/"), body)
                                                     .body));
        return t.rowCount() == 1 ? t.value(0, 0).toString() : QStringLiteral("<no row>");
    };
    EXPECT_NE(shown("0100902"), hidden);
    // Needed beside the check above, which a missing row would pass too: the goods must be listed,
    // just without that name.
    EXPECT_NE(shown("0100902"), QStringLiteral("<no row>"));
    // The browse right stays the same and one code is added, so that code alone makes the
    // difference.
    EXPECT_EQ(shown("0100902 0102702"), hidden);
    EXPECT_EQ(shown("admin"), hidden);
    // Nor does a duplicate test through the list spell it out.
    const QByteArray probe = POINT_OP
        R"("tbname":"aa_unit","fldname":"name,nosuchcolumn","fldcontent":"'probe',1","condition":"exists (select 1 from )"
        R"x(v_aa_goodslist where by_filename like '%P%%')","repeat":"","tbid":"","billflag":0,"billid":0,)x"
        R"("referbillid":0})";
    // The same insert twice, once with the confidential name in its duplicate test and once with a
    // pattern that does not fit it. The column that does not exist keeps either from adding a
    // unit.
    QByteArray matching(probe);
    QByteArray other(probe);
    matching.replace("%P%", hidden.toUtf8());
    other.replace("%P%", "~");
    // He may add units but lacks the confidential right, so he gets as far as the duplicate test
    // without being allowed the name.
    const qint64 op = as("0100103");
    const QString before = dump();
    EXPECT_EQ(send(op, QStringLiteral("AA_Insert1"), matching),
              send(op, QStringLiteral("AA_Insert1"), other));
    EXPECT_EQ(dump(), before);
    // The administrator's test does find it.
    EXPECT_NE(send(DemoData::kAdminId, QStringLiteral("AA_Insert1"), matching),
              send(DemoData::kAdminId, QStringLiteral("AA_Insert1"), other));
}

} // namespace

#undef POINT_OP
#undef POINT_RECORD_TAIL
#undef POINT_UPDATE
#undef POINT_DELETE
#undef POINT_LINES
