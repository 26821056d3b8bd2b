#include "tests/integration/EndpointFixture.h"
#include "tests/support/ServerCheck.h"

#include <QSqlQuery>
#include <QSqlRecord>

// Requests an attacker on the loopback would send. Each is refused with words for the
// user, leaves the database as it was (every table compared row by row), and the server
// still answers the link test afterwards.
namespace {

enum class As
{
    Administrator,
    Operator,
    Nobody,
};

struct Hostile
{
    const char *name;
    As as;
    const char *endpoint;
    QByteArray body;  // %SALE% stands for a pending delivery note's id
    const char *msg; // a part of the refusal
};

class HostileRequests : public EndpointFixture
{
protected:
    HttpClient::Result send(const Hostile &h)
    {
        QByteArray body = h.body;
        body.replace("%SALE%", QByteArray::number(pendingSale));
        const QString endpoint = QLatin1String(h.endpoint) + u'/';
        switch (h.as) {
        case As::Administrator:
            return server.postWith(server.sessionFor(DemoData::kAccountSetId, DemoData::kAdminId), endpoint, body);
        case As::Operator:
            return server.postWith(server.sessionFor(DemoData::kAccountSetId, DemoData::kOperatorId), endpoint,
                                   body);
        case As::Nobody:
            break;
        }
        return server.postWithoutSession(endpoint, body);
    }
    qint64 pendingSale = 0;
};

QByteArray operatorEnvelope()
{
    return R"({"loginflag":"0","accountid":1,"opid":2,)";
}

const Hostile kHostile[] = {
    // A lone surrogate, later a NUL: text that SQLite would have read otherwise.
    {"header edit through a lone surrogate", As::Administrator, "AA_EditBill",
     R"({"loginflag":"0","accountid":1,"opid":1,"modalflag":"1","billflag":"0","updateflag":"2","tbid":%SALE%,)"
     R"("masterpk":"saleid","masterfldname":"","masterfldcontent":"m_remark='\ud800', m_remark=', \"factamt\" = )"
     R"(0.01 where \"saleid\" = 1 or \"saleid\" = ? \u0000'","passflag":0,"tbcnt":"0","picfilecnt":"0","billid":""})",
     "无效的字符"},
    {"line edit through a lone surrogate", As::Administrator, "AA_EditBill",
     R"({"loginflag":"0","accountid":1,"opid":1,"modalflag":"1","billflag":"0","updateflag":"2","tbid":%SALE%,)"
     R"("masterpk":"saleid","masterfldname":"","masterfldcontent":"","passflag":0,"tbcnt":"1","picfilecnt":"0",)"
     R"("billid":"","detailtbname0":"ss_saledetail","insertcnt0":"0","editcnt0":"1","delcnt0":"0",)"
     R"("editdata0":["remark='\udbff', qty=0 where 1=1 or qty=? \u0000'","saledetailid=1"]})",
     "无效的字符"},
    {"settings save through a lone surrogate", As::Administrator, "AA_EditBill",
     R"({"loginflag":"0","accountid":1,"opid":1,"modalflag":"100","billflag":"0","updateflag":"2","tbid":"0",)"
     R"("masterpk":"","masterfldname":"","masterfldcontent":"","passflag":"0","tbcnt":"1","picfilecnt":"0",)"
     R"("billid":"","detailtbname0":"xt_accountset","insertcnt0":"0","editcnt0":"1","delcnt0":"0",)"
     R"("editdata0":["cfgvalues='\ud800', typeflag=0 where 1=1 or 1=? \u0000'","cfgkey='softname'"]})",
     "无效的字符"},
    {"login list union through a lone surrogate", As::Nobody, "AA_GetLoginData",
     R"({"loginflag":"0","accountid":1,"opid":0,"loadflag":1,"condition":"a.name='\ud800' union select )"
     R"(staffid,tablecode,name,namecode,name,gly_flag from aa_staff \u0000'"})",
     "无效的字符"},
    {"randomblob from a sort through a lone surrogate", As::Administrator, "AA_GetPackData",
     R"({"loginflag":"0","accountid":1,"opid":1,"flag":0,"tablename":"aa_unit","fldname":"*",)"
     R"("sort":"name, '\ud800', randomblob(1000000000) \u0000'","curpage":1,"condition":""})",
     "无效的字符"},
    {"delete with or 1=1 hidden in a literal", As::Administrator, "AA_Delete1",
     R"({"loginflag":"0","accountid":1,"opid":1,"tbname":"aa_unit","condition":"name='\ud800' or 1=1 \u0000'"})",
     "无效的字符"},
    {"a NUL alone ends nothing early", As::Administrator, "AA_Delete1",
     R"({"loginflag":"0","accountid":1,"opid":1,"tbname":"aa_unit","condition":"unitid=-1\u0000 or 1=1"})",
     "无效的字符"},
    {"a low surrogate alone", As::Administrator, "AA_Update1",
     R"({"loginflag":"0","accountid":1,"opid":1,"tbname":"aa_unit","fldcontent":"name='\udc00'","checkid":"",)"
     R"("checkfld":"","condition":"unitid=1"})",
     "无效的字符"},
    // Anyone becoming administrator.
    {"clearing the administrator's password in his name", As::Operator, "XT_LoginPWD",
     R"({"loginflag":"0","accountid":1,"editflag":0,"oldpwd":"","newpwd":"","oldopid":1,"newopid":1,"op":"x"})",
     "登录已失效"},
    {"clearing it without any session", As::Nobody, "XT_LoginPWD",
     R"({"loginflag":"0","accountid":1,"editflag":0,"oldpwd":"","newpwd":"","oldopid":1,"newopid":1,"op":"x"})",
     "登录已失效"},
    {"resetting the administrator's password", As::Operator, "XT_LoginPWD",
     R"({"loginflag":"0","accountid":1,"editflag":1,"oldpwd":"","newpwd":"","oldopid":2,"newopid":1,"op":"x"})",
     "管理员"},
    {"clearing another operator's password as his own", As::Operator, "XT_LoginPWD",
     R"({"loginflag":"0","accountid":1,"editflag":0,"oldpwd":"","newpwd":"","oldopid":2,"newopid":1,"op":"x"})",
     "自己"},
    {"changing the own password without the old one", As::Operator, "XT_LoginPWD",
     R"({"loginflag":"0","accountid":1,"editflag":2,"oldpwd":"","newpwd":"x","oldopid":2,"newopid":2,"op":"x"})",
     "原密码错误"},
    {"a new administrator without a password", As::Operator, "AA_Insert1",
     operatorEnvelope() + R"("tbname":"aa_staff","fldname":"name,gly_flag,loginflag_p","fldcontent":"'x',1,1",)"
                          R"("condition":"","repeat":"","tbid":"staffid","billflag":0,"billid":0,"referbillid":0})",
     "管理员"},
    {"making oneself administrator", As::Operator, "AA_Update1",
     operatorEnvelope() + R"("tbname":"aa_staff","fldcontent":"gly_flag=1","checkid":"","checkfld":"",)"
                          R"("condition":"staffid=2"})",
     "管理员"},
    {"granting oneself a right one does not hold", As::Operator, "AA_Insert1",
     operatorEnvelope() + R"("tbname":"xt_authoritydetail","fldname":"staffid,tablecode","fldcontent":"2,'0100905'",)"
                          R"("condition":"","repeat":"","tbid":"authoritydetailid","billflag":0,"billid":0,)"
                          R"("referbillid":0})",
     "权限"},
    {"a backup by an operator", As::Operator, "XT_BakMyData", operatorEnvelope() + R"("op":"x"})", "管理员权限"},
    {"downloading a backup as an operator", As::Operator, "AA_GetFile",
     operatorEnvelope() + R"("fileflag":"0","fileuid":"delivery-20230101-000000.db"})", "管理员权限"},
    {"saving the system settings as an operator", As::Operator, "AA_EditBill",
     operatorEnvelope() + R"("modalflag":"100","billflag":"0","updateflag":"2","tbid":"0","masterpk":"",)"
                          R"("masterfldname":"","masterfldcontent":"","passflag":"0","tbcnt":"1","picfilecnt":"0",)"
                          R"("billid":"","detailtbname0":"xt_accountset","insertcnt0":"0","editcnt0":"1",)"
                          R"("delcnt0":"0","editdata0":["cfgvalues='x'","cfgkey='softname'"]})",
     "管理员权限"},
    // Lax input.
    {"a condition sent as an array", As::Administrator, "AA_Delete1",
     R"({"loginflag":"0","accountid":1,"opid":1,"tbname":"aa_unit","condition":["unitid=1"]})", "condition"},
    {"a table name sent as an object", As::Administrator, "AA_GetPackData",
     R"({"loginflag":"0","accountid":1,"opid":1,"flag":0,"tablename":{"a":"aa_unit"},"fldname":"*","sort":"",)"
     R"("curpage":1,"condition":""})",
     "tablename"},
    {"a key given twice", As::Administrator, "AA_Delete1",
     R"({"loginflag":"0","accountid":1,"opid":1,"tbname":"aa_unit","condition":"unitid=-1","condition":"1=1"})",
     "请求格式错误"},
    {"a name far longer than its column", As::Administrator, "AA_Insert1",
     R"({"loginflag":"0","accountid":1,"opid":1,"tbname":"aa_unit","fldname":"name,namecode","fldcontent":"')" +
         QByteArray(100000, 'x') +
         R"(','X'","condition":"","repeat":"","tbid":"unitid","billflag":0,"billid":0,"referbillid":0})",
     "最多只能有50个字符"},
    // A key is the server's, so the database's own refusal comes from a reference.
    {"a reference the database refuses", As::Administrator, "AA_Insert1",
     R"({"loginflag":"0","accountid":1,"opid":1,"tbname":"xt_authoritydetail","fldname":"staffid,tablecode",)"
     R"("fldcontent":"999999,'0100902'","condition":"","repeat":"","tbid":"authoritydetailid","billflag":0,)"
     R"("billid":0,"referbillid":0})",
     "引用的数据不存在"},
    {"a control character in a fragment", As::Administrator, "AA_Delete1",
     R"({"loginflag":"0","accountid":1,"opid":1,"tbname":"aa_unit","condition":"unitid=-1\u001a or 1=1"})",
     "控制字符"},
};

TEST_F(HostileRequests, EachIsRefusedChangesNothingAndTheServerStillAnswers)
{
    pendingSale = scalar(QStringLiteral("select saleid from ss_sale where billstate = 0 order by saleid limit 1"))
                      .toLongLong();
    ASSERT_GT(pendingSale, 0);
    const QByteArray unit = scalar(QStringLiteral("select min(unitid) from aa_unit")).toString().toUtf8();
    ASSERT_FALSE(unit.isEmpty());
    const QString before = dump();
    for (Hostile h : kHostile) {
        QByteArray body = h.body;
        body.replace("%UNIT%", unit);
        h.body = body;
        const HttpClient::Result r = send(h);
        ASSERT_TRUE(r.ok) << h.name << ": " << r.error.toStdString();
        const QString msg = ServerCheck::msgOf(r);
        EXPECT_TRUE(msg.contains(QString::fromUtf8(h.msg))) << h.name << ": " << msg.toStdString();
        // SQLite's own words never reach the operator.
        EXPECT_FALSE(msg.contains(QLatin1String("constraint"), Qt::CaseInsensitive)) << h.name;
        EXPECT_EQ(dump(), before) << h.name;
        const HttpClient::Result link =
            server.postWithoutSession(QStringLiteral("AA_LinkSrv/"), R"({"loginflag":"0","cltpwd":"test-code"})");
        EXPECT_TRUE(link.body.contains("\"linkstatus\":\"ok\"")) << h.name;
    }
}

// What the server sets itself is left out of a client's lists, not refused.
TEST_F(HostileRequests, AHeaderSaveCannotSetTheStateOrTheTimesOfAuditAndVoid)
{
    pendingSale = scalar(QStringLiteral("select saleid from ss_sale where billstate = 0 order by saleid limit 1"))
                      .toLongLong();
    const Hostile save{"stamps by hand", As::Administrator, "AA_EditBill",
                       R"({"loginflag":"0","accountid":1,"opid":1,"modalflag":"1","billflag":"0","updateflag":"2",)"
                       R"("tbid":%SALE%,"masterpk":"saleid","masterfldname":"","masterfldcontent":"m_remark='r',)"
                       R"( emp_date='2020-01-01 00:00:00', zf_date='2020-01-01 00:00:00', billstate=1, printqty=9",)"
                       R"("passflag":0,"tbcnt":"0","picfilecnt":"0","billid":""})",
                       ""};
    EXPECT_EQ(ServerCheck::msgOf(send(save)), QString());
    EXPECT_EQ(rows(QStringLiteral("select m_remark, billstate, printqty, coalesce(emp_date, 'NULL'), "
                                  "coalesce(zf_date, 'NULL') from ss_sale where saleid = ?"),
                   {pendingSale}),
              QStringList{QStringLiteral("r|0|0|NULL|NULL")});
}

} // namespace
