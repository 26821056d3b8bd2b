/*
 * Posts hand-built requests to the reference server and checks both its reply and what the
 * database holds afterwards, so a refusal that still wrote something would show. insert1, update1,
 * delete1, rightCopy and passwordReset only build requests; msgOf posts one and returns the
 * reply's msg, which is empty on success. The guard cases are a table run by one parameterised
 * test, and the tests after it cover rules that need more preparation. The session is the
 * administrator's until asOperator() changes it.
 */
#include "core/protocol/Endpoints.h"
#include "core/protocol/ServerRequest.h"
#include "server/store/DemoData.h"
#include "tests/staff/StaffFixture.h"

// What the reference server does with staff records and rights, whichever endpoint a
// request writes through: the administrator's rules, the rights copy, the password reset,
// refused deletes and the login's joined rights.
namespace {

class StaffServer : public StaffFixture
{
protected:
    void SetUp() override
    {
        StaffFixture::SetUp();
        // Created anew for each test and given no rights, so the tests can tell exactly what a
        // request added to this member.
        plain = addStaff(QStringLiteral("孟夏"), QStringLiteral("YG0101"));
        grant(DemoData::kOperatorId, {"0100303", "0100304", "0102803"});
    }
    // As the demo operator, who is no administrator.
    void asOperator() { actAs(DemoData::kOperatorId, server.settings().operatorName); }
    QString msgOf(const ServerRequest &r) { return key(post(r), "msg"); }

    qint64 plain = 0;
};

// One request each: who sends it, and whether the server keeps what it wrote.
struct GuardCase
{
    const char *name;
    bool administrator;
    // A function and not a finished request, because the table is built before any test runs,
    // while plain's id exists only after SetUp.
    std::function<ServerRequest(qint64 plain)> request;
    const char *refusalPart; // empty: allowed
    const char *check;       // a query that gives the same rows before and after a refusal
};

// GoogleTest finds this by its name and parameter type and prints the case's name in failure
// messages instead of the bytes of the struct.
void PrintTo(const GuardCase &c, std::ostream *os)
{
    *os << c.name;
}

class StaffGuardCases : public StaffServer, public ::testing::WithParamInterface<GuardCase>
{
};

// fields and values are two comma-separated lists that must agree in order and number, and the
// values are SQL literals that bring their own quotes. The parameters these tests don't use are
// still sent, blank or 0.
ServerRequest insert1(const QString &table, const QString &fields, const QString &values)
{
    ServerRequest r(Endpoint::AA_Insert1);
    r.text(QStringLiteral("tbname"), table)
        .text(QStringLiteral("fldname"), fields)
        .text(QStringLiteral("fldcontent"), values)
        .text(QStringLiteral("condition"), QString())
        .text(QStringLiteral("repeat"), QString())
        .text(QStringLiteral("tbid"), QString())
        .number(QStringLiteral("billflag"), 0)
        .number(QStringLiteral("billid"), 0)
        .number(QStringLiteral("referbillid"), 0);
    return r;
}

// set is a SQL assignment such as gly_flag=1. The condition is sent twice, as checkid and as
// condition, so both name the same rows.
ServerRequest update1(const QString &table, const QString &set, const QString &condition)
{
    ServerRequest r(Endpoint::AA_Update1);
    r.text(QStringLiteral("tbname"), table)
        .text(QStringLiteral("fldcontent"), set)
        .text(QStringLiteral("checkid"), condition)
        .text(QStringLiteral("checkfld"), QString())
        .text(QStringLiteral("condition"), condition);
    return r;
}

ServerRequest delete1(const QString &table, const QString &condition)
{
    ServerRequest r(Endpoint::AA_Delete1);
    r.text(QStringLiteral("tbname"), table).text(QStringLiteral("condition"), condition);
    return r;
}

TEST_P(StaffGuardCases, RefusedOrKept)
{
    const GuardCase &c = GetParam();
    if (!c.administrator)
        asOperator();
    // Puts plain's id where a query has %1. replace() leaves queries without the marker as they
    // are, while arg() would warn about them.
    const QString check = QString::fromUtf8(c.check).replace(QStringLiteral("%1"), QString::number(plain));
    const QStringList before = rows(check);
    const QString msg = msgOf(c.request(plain));
    // A first character of zero means an empty string, so the case expects success. For a refusal
    // only a part of the message is compared, which leaves its full wording free to change.
    if (*c.refusalPart) {
        EXPECT_TRUE(msg.contains(QString::fromUtf8(c.refusalPart))) << msg.toStdString();
        EXPECT_EQ(rows(check), before);
    } else {
        EXPECT_EQ(msg, QString()) << msg.toStdString();
        // A kept request must change what check returns, so the query has to see the write: a
        // count for inserts and deletes, the column itself for an update.
        EXPECT_NE(rows(check), before);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StaffGuardCases,
    ::testing::Values(
        GuardCase{"InsertAdministratorByOperator", false,
                  [](qint64) {
                      // gly_flag is the third field and gets the third value, 1, so this asks for
                      // a new administrator.
                      return insert1(QStringLiteral("aa_staff"),
                                     QStringLiteral("name,tablecode,gly_flag,loginflag_p"),
                                     QStringLiteral("'黑客','YG9999',1,1"));
                  },
                  "无权", "select count(*) from aa_staff"},
        GuardCase{"UpdateAdministratorFlagByOperator", false,
                  [](qint64 id) {
                      return update1(QStringLiteral("aa_staff"), QStringLiteral("gly_flag=1"),
                                     QStringLiteral("staffid=%1").arg(id));
                  },
                  "无权", "select gly_flag from aa_staff where staffid=%1"},
        GuardCase{"ClearAdministratorFlagByOperator", false,
                  [](qint64) {
                      // Taking the flag away is refused just like setting it. Staff 1 is the demo
                      // administrator, so the flag is 1 before and has to be 1 after.
                      return update1(QStringLiteral("aa_staff"), QStringLiteral("gly_flag=0"),
                                     QStringLiteral("staffid=1"));
                  },
                  "无权", "select gly_flag from aa_staff where staffid=1"},
        GuardCase{"DeleteAdministratorByOperator", false,
                  [](qint64) { return delete1(QStringLiteral("aa_staff"), QStringLiteral("staffid=1")); },
                  "无权", "select count(*) from aa_staff"},
        GuardCase{"UpdateAdministratorFlagByAdministrator", true,
                  [](qint64 id) {
                      // The same request that is refused when the operator sends it; only the
                      // sender differs.
                      return update1(QStringLiteral("aa_staff"), QStringLiteral("gly_flag=1"),
                                     QStringLiteral("staffid=%1").arg(id));
                  },
                  "", "select gly_flag from aa_staff where staffid=%1"},
        GuardCase{"GrantUnheldRightByOperator", false,
                  [](qint64 id) {
                      return insert1(QStringLiteral("xt_authoritydetail"),
                                     QStringLiteral("staffid,tablecode"),
                                     QStringLiteral("%1,'0102503'").arg(id));
                  },
                  "无权", "select count(*) from xt_authoritydetail"},
        GuardCase{"GrantUnheldRightToHimself", false,
                  [](qint64) {
                      // Staff 2 is the operator who sends this, so owning the target record does
                      // not help him to a right he lacks.
                      return insert1(QStringLiteral("xt_authoritydetail"),
                                     QStringLiteral("staffid,tablecode"), QStringLiteral("2,'0102503'"));
                  },
                  "无权", "select count(*) from xt_authoritydetail"},
        GuardCase{"ChangeACodeIntoAnUnheldOne", false,
                  [](qint64) {
                      // The row already belongs to staff 2 and only its code would change, so a
                      // rule for inserts alone would miss it. The check lists the codes, since a
                      // count would be the same with or without the change.
                      return update1(QStringLiteral("xt_authoritydetail"),
                                     QStringLiteral("tablecode='0102503'"),
                                     QStringLiteral("staffid=2 and tablecode='0100602'"));
                  },
                  "无权", "select tablecode from xt_authoritydetail where staffid=2 order by tablecode"},
        GuardCase{"GrantHeldRightByOperator", false,
                  [](qint64 id) {
                      // 0100902 is not among the three codes that SetUp grants, so this case needs
                      // the demo data to give it to the operator.
                      return insert1(QStringLiteral("xt_authoritydetail"),
                                     QStringLiteral("staffid,tablecode"),
                                     QStringLiteral("%1,'0100902'").arg(id));
                  },
                  "", "select count(*) from xt_authoritydetail"},
        GuardCase{"MalformedCodeEvenByAdministrator", true,
                  [](qint64 id) {
                      // Two codes joined by a comma in a single tablecode value. The format is
                      // checked for the administrator too, whose rank does not excuse it.
                      return insert1(QStringLiteral("xt_authoritydetail"),
                                     QStringLiteral("staffid,tablecode"),
                                     QStringLiteral("%1,'0100302,0102803'").arg(id));
                  },
                  "格式", "select count(*) from xt_authoritydetail"},
        GuardCase{"DeleteOwnRecord", true,
                  [](qint64) { return delete1(QStringLiteral("aa_staff"), QStringLiteral("staffid=1")); },
                  "当前登录", "select count(*) from aa_staff"},
        GuardCase{"DeleteStaffNamedByBills", true,
                  [](qint64) { return delete1(QStringLiteral("aa_staff"), QStringLiteral("staffid=3")); },
                  "单据", "select count(*) from aa_staff"},
        GuardCase{"DeleteUnusedStaff", true,
                  [](qint64 id) {
                      // plain was added in SetUp and no bill names it, so this delete goes through
                      // where the one for staff 3 is refused.
                      return delete1(QStringLiteral("aa_staff"), QStringLiteral("staffid=%1").arg(id));
                  },
                  "", "select count(*) from aa_staff"},
        GuardCase{
            "DeleteDepartmentWithStaff", true,
            [](qint64) { return delete1(QStringLiteral("aa_department"), QStringLiteral("departmentid=1")); },
            "员工", "select count(*) from aa_department"}),
    [](const ::testing::TestParamInfo<GuardCase> &info) { return std::string(info.param.name); });

TEST_F(StaffServer, AnEmptyDepartmentMayGo)
{
    // The counterpart of DeleteDepartmentWithStaff: a department just created has no members, so
    // nothing holds the delete back.
    execSql(QStringLiteral("insert into aa_department (name) values ('空部门')"));
    const qint64 id =
        scalar(QStringLiteral("select departmentid from aa_department where name='空部门'")).toLongLong();
    EXPECT_EQ(msgOf(delete1(QStringLiteral("aa_department"), QStringLiteral("departmentid=%1").arg(id))),
              QString());
    EXPECT_EQ(count(QStringLiteral("select count(*) from aa_department where departmentid=?"), {id}), 0);
}

// Builds a copy request with one insertdata entry per target: for two targets rowcnt is 2 and the
// entries are insertdata0 and insertdata1.
ServerRequest rightCopy(qint64 source, const QList<qint64> &targets)
{
    ServerRequest r(Endpoint::XT_RightCopy);
    r.number(QStringLiteral("souid"), source).number(QStringLiteral("rowcnt"), targets.size());
    for (int i = 0; i < targets.size(); ++i)
        r.strings(QStringLiteral("insertdata%1").arg(i), {QString::number(targets[i])});
    return r;
}

TEST_F(StaffServer, TheRightsCopyReplacesEachTargetsRights)
{
    const qint64 other = addStaff(QStringLiteral("秋实"), QStringLiteral("YG0102"));
    // Both targets start with codes of their own, so a copy that merged instead of replacing could
    // leave these behind and fail the comparison.
    grant(plain, {"0101302"});
    grant(other, {"0100102", "0100203"});
    EXPECT_EQ(msgOf(rightCopy(DemoData::kOperatorId, {plain, other})), QString());
    const QStringList source = rightsOf(DemoData::kOperatorId);
    EXPECT_EQ(rightsOf(plain), source);
    EXPECT_EQ(rightsOf(other), source);
    EXPECT_EQ(rightsOf(DemoData::kOperatorId), source);
}

TEST_F(StaffServer, ARightsCopyWithAnUnknownTargetChangesNothing)
{
    grant(plain, {"0101302"});
    // The valid target stands before the unknown 9999. A server that wrote target by target would
    // have changed plain before it met the bad id, so this shows that the copy is all or nothing.
    EXPECT_FALSE(msgOf(rightCopy(DemoData::kOperatorId, {plain, 9999})).isEmpty());
    EXPECT_EQ(rightsOf(plain), QStringList{QStringLiteral("0101302")});
}

TEST_F(StaffServer, AnOperatorCopiesNoRightHeLacks)
{
    const qint64 rich = addStaff(QStringLiteral("富"), QStringLiteral("YG0103"));
    // 0102503 is the code the guard cases use as one the operator does not hold. It is granted
    // before asOperator(), and plain has no rights, so any code found there later would come from
    // the copy.
    grant(rich, {"0102503"});
    asOperator();
    EXPECT_TRUE(msgOf(rightCopy(rich, {plain})).contains(u"无权"));
    EXPECT_TRUE(rightsOf(plain).isEmpty());
}

// oldopid carries who asks and newopid whose password is to be reset; editflag is 1 in both uses
// here.
ServerRequest passwordReset(qint64 actor, qint64 target)
{
    ServerRequest r(Endpoint::XT_LoginPWD, ServerRequest::Envelope::Operator);
    r.number(QStringLiteral("editflag"), 1)
        .text(QStringLiteral("oldpwd"), QString())
        .text(QStringLiteral("newpwd"), QString())
        .number(QStringLiteral("oldopid"), actor)
        .number(QStringLiteral("newopid"), target)
        .text(QStringLiteral("op"), QString());
    return r;
}

TEST_F(StaffServer, OnlyAnAdministratorResetsAPassword)
{
    const QString before = scalar(QStringLiteral("select pwdhash from aa_staff where staffid=1")).toString();
    // Without a hash to begin with, comparing it before and after the refused reset would prove
    // nothing.
    ASSERT_FALSE(before.isEmpty());
    EXPECT_FALSE(msgOf(passwordReset(DemoData::kOperatorId, DemoData::kAdminId)).isEmpty());
    EXPECT_EQ(scalar(QStringLiteral("select pwdhash from aa_staff where staffid=1")).toString(), before);
    EXPECT_EQ(msgOf(passwordReset(DemoData::kAdminId, DemoData::kOperatorId)), QString());
    // A reset leaves pwdhash null; it does not store the hash of some new password.
    EXPECT_TRUE(scalar(QStringLiteral("select pwdhash from aa_staff where staffid=2")).isNull());
}

TEST_F(StaffServer, TheLoginJoinsOnlyWholeCodes)
{
    execSql(QStringLiteral("update aa_staff set loginflag_p=1 where staffid=?"), {plain});
    // Two codes are well formed. The third is those same two run together with no comma, and the
    // fourth has a space inside. The login has to leave out both bad ones without repairing or
    // splitting them.
    grant(plain, {"0100302", "0102803", "01003020102803", "0100 302"});
    ServerRequest login(Endpoint::XT_LoginUser, ServerRequest::Envelope::Operator);
    login.number(QStringLiteral("oldopid"), 0)
        .number(QStringLiteral("newopid"), plain)
        .text(QStringLiteral("pwd"), QString())
        .number(QStringLiteral("loginstatus"), 1);
    const ServerReply reply = post(login);
    // rightdetail is a single comma-separated text. The codes are sorted first, so the test does
    // not depend on the order in which the server joins them.
    QStringList codes = key(reply, "rightdetail").split(u',');
    codes.sort();
    EXPECT_EQ(codes, (QStringList{"0100302", "0102803"}));
}

} // namespace
