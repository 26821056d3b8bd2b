/*
 * Sends the login requests to a test server and checks both the reply's keys and the rows they
 * leave in the database. The fixture's helpers build the list and login requests, while logout and
 * password changes go through SrvLoginUser and SrvLoginPWD, which work for the operator set by
 * actAs beforehand. A refusal arrives as an ordinary reply with a text, so the tests look at the
 * message and then at the stored state to see that nothing changed. Several tests are sequences in
 * which a step relies on the login or password the previous one left.
 */
#include "core/protocol/BillRequests.h"
#include "core/protocol/Endpoints.h"
#include "platform/net/Base64.h"
#include "tests/integration/EndpointFixture.h"

// The login dialog's lists, the login in every mode, the logout, the lock, the password
// change and the company data, through the client's request code.
namespace {

// Adds the login requests and a view of the login records to the common endpoint fixture.
class LoginEndpointsTest : public EndpointFixture
{
protected:
    ServerReply loginList(int loadflag, qint64 accountId, const QString &condition)
    {
        // loadflag 0 asks for the account sets, with account 0 as none is chosen yet, and 1 for
        // the operators of the given set. The condition is SQL text that uses the alias a for the
        // main table and b for the department.
        return post(ServerRequest(Endpoint::AA_GetLoginData, accountId, 0)
                        .number(QStringLiteral("loadflag"), loadflag)
                        .text(QStringLiteral("condition"), condition));
    }
    // The login request as the dialog builds it; loginstatus as a number unless text is given.
    ServerReply login(qint64 accountId, int oldOp, int newOp, const QString &password, int status = 1,
                      const QString &statusText = {})
    {
        ServerRequest r(Endpoint::XT_LoginUser, ServerRequest::Envelope::Operator);
        // The account comes from the argument and not from the session, so a case can try a set
        // that is stopped or missing.
        r.body().insert(QStringLiteral("accountid"), JsonValue::number(accountId));
        r.text(QStringLiteral("loginguid"), session().LoginGuid);
        // One form of loginstatus is sent, never both: when statusText is given, status is
        // ignored.
        if (statusText.isEmpty())
            r.number(QStringLiteral("loginstatus"), status);
        else
            r.text(QStringLiteral("loginstatus"), statusText);
        r.number(QStringLiteral("oldopid"), oldOp)
            .number(QStringLiteral("newopid"), newOp)
            .text(QStringLiteral("pwd"), password)
            .text(QStringLiteral("loginclt"), session().LoginClt)
            .text(QStringLiteral("loginmachine"), session().LoginMachine);
        return post(r);
    }
    ServerReply loginAdmin()
    {
        // Mode 1 with the same operator as old and new, the plain first login.
        return login(1, DemoData::kAdminId, DemoData::kAdminId, server.settings().adminPassword);
    }
    void exec(const QString &sql, const QVariantList &values = {})
    {
        // Values are bound to the question marks in order. A failed ASSERT here ends this helper
        // but not the test that called it.
        QSqlQuery q(db->database());
        ASSERT_TRUE(q.prepare(sql));
        for (const QVariant &v : values)
            q.addBindValue(v);
        ASSERT_TRUE(q.exec()) << sql.toStdString();
    }
    QStringList openLogins()
    {
        // Staff ids as text, oldest login first, limited to this client run by its guid. Closed
        // logins stay in the table with another status, so an empty list means nobody is logged
        // in, not that nobody ever was.
        return rows(QStringLiteral(
                        "select staffid from xt_loginuser where loginguid = ? and loginstatus = 1 order by "
                        "loginuserid"),
                    {session().LoginGuid});
    }
};

TEST_F(LoginEndpointsTest, AccountSetListOffersTheSetsInUseAndSearches)
{
    // The 1=1 stands where the dialog puts its search, as in the second request below.
    ServerReply all = loginList(0, 0, QStringLiteral("a.useflag=0 and  1=1"));
    EXPECT_EQ(key(all, "msg"), QStringLiteral("ok"));
    MemTable t = table(all);
    ASSERT_TRUE(t.isActive());
    EXPECT_TRUE(columnNames(t).contains(QStringLiteral("sysinfoid")));
    EXPECT_TRUE(columnNames(t).contains(QStringLiteral("accountname")));
    ASSERT_EQ(t.rowCount(), 1); // the stopped set is not offered
    EXPECT_EQ(t.fieldValue(QStringLiteral("accountname")).toString(), QString::fromUtf16(u"演示账套"));

    // A search without a match is still answered with ok and a readable table of no rows; it is
    // not an error.
    ServerReply none = loginList(0, 0, QStringLiteral("a.useflag=0 and  a.accountname like '%年度%'"));
    EXPECT_EQ(key(none, "msg"), QStringLiteral("ok"));
    EXPECT_EQ(table(none).rowCount(), 0);
}

TEST_F(LoginEndpointsTest, OperatorListShowsPcOperatorsWithTheirDepartment)
{
    ServerReply all = loginList(1, 1, QStringLiteral("a.loginflag_p=1 and  1=1"));
    EXPECT_EQ(key(all, "msg"), QStringLiteral("ok"));
    MemTable t = table(all);
    for (const char *c : {"staffid", "tablecode", "name", "namecode", "by_department", "gly_flag"})
        EXPECT_TRUE(columnNames(t).contains(QLatin1String(c))) << c;
    // The demo data's administrator and operator.
    EXPECT_EQ(t.rowCount(), 2);

    // The dialog's search, department name included (b).
    const QString name = server.settings().operatorName;
    // arg replaces each %1 and leaves the percent signs around it, so '%%1%' becomes '%X%' for a
    // name X, a search for the text anywhere in the column.
    ServerReply found = loginList(
        1, 1,
        QStringLiteral(
            "a.loginflag_p=1 and  (a.tablecode like '%%1%' or  (a.name like '%%1%' or a.namecode like "
            "'%%1%') or b.name like '%%1%')")
            .arg(name));
    MemTable one = table(found);
    ASSERT_EQ(one.rowCount(), 1);
    EXPECT_EQ(one.fieldValue(QStringLiteral("staffid")).toInt(), DemoData::kOperatorId);
}

// Covers conditions and account sets the operator list has to turn down, with the reason in msg.
TEST_F(LoginEndpointsTest, OperatorListRefusals)
{
    struct Case
    {
        qint64 account;
        const char *condition;
    } cases[] = {
        {0, "a.loginflag_p=1 and  1=1"},                // no account set chosen
        {2, "a.loginflag_p=1 and  1=1"},                // a stopped one
        {99, "a.loginflag_p=1 and  1=1"},               // none at all
        {1, "a.loginflag_p=1 and a.pwdhash like '$%'"}, // the password hash is never readable
        {1, "a.loginflag_p=1; delete from aa_staff"},   // one statement only
    };
    for (const Case &c : cases) {
        ServerReply r = loginList(1, c.account, QLatin1String(c.condition));
        // The request itself succeeds; the refusal shows in msg, which must hold a text other than
        // ok.
        EXPECT_TRUE(r.ok()) << c.condition;
        EXPECT_NE(key(r, "msg"), QStringLiteral("ok")) << c.condition;
        EXPECT_FALSE(key(r, "msg").isEmpty()) << c.condition;
    }
    // Both demo operators are still there, so the delete appended to the last condition was not
    // run.
    EXPECT_EQ(count(QStringLiteral("select count(*) from aa_staff where staffid in (1, 2)")), 2);
}

TEST_F(LoginEndpointsTest, DemoOperatorsLogInWithTheSettingsPasswords)
{
    const ServerSettings &s = server.settings();
    ServerReply admin = login(1, DemoData::kAdminId, DemoData::kAdminId, s.adminPassword);
    // The lists are compared in order, so the reply has to keep the sequence of its keys as well
    // as their names.
    EXPECT_EQ(keys(admin), (QStringList{"myresult", "msg", "rightname", "rightdetail", "leavemin",
                                        "departmentid", "departmentname", "printwayid", "printwayname"}));
    EXPECT_EQ(key(admin, "myresult"), QStringLiteral("0"));
    EXPECT_EQ(key(admin, "msg").toStdString(), "");
    EXPECT_TRUE(key(admin, "rightname").contains(QString::fromUtf16(u"管理员权限")));
    // The administrator has neither department nor print way, given as 0 and not as empty text;
    // the operator below has 1 for both, with names.
    EXPECT_EQ(key(admin, "departmentid"), QStringLiteral("0"));
    EXPECT_EQ(key(admin, "printwayid"), QStringLiteral("0"));

    ServerReply op = login(1, DemoData::kOperatorId, DemoData::kOperatorId, s.operatorPassword);
    EXPECT_EQ(key(op, "myresult"), QStringLiteral("0"));
    EXPECT_FALSE(key(op, "rightname").contains(QString::fromUtf16(u"管理员权限")));
    // The rights arrive as one text joined by commas, in the order the demo data lists them.
    EXPECT_EQ(key(op, "rightdetail"), DemoData::operatorRights().join(u','));
    EXPECT_EQ(key(op, "leavemin"), QStringLiteral("30"));
    EXPECT_EQ(key(op, "departmentid"), QStringLiteral("1"));
    EXPECT_FALSE(key(op, "departmentname").isEmpty());
    EXPECT_EQ(key(op, "printwayid"), QStringLiteral("1"));
    EXPECT_FALSE(key(op, "printwayname").isEmpty());
    // The login of this client run is recorded, the operator's last one replacing the admin's.
    EXPECT_EQ(openLogins(), QStringList{QString::number(DemoData::kOperatorId)});
    // Two rows but one open login: the administrator's row was closed when the operator logged in,
    // not deleted.
    EXPECT_EQ(
        count(QStringLiteral("select count(*) from xt_loginuser where loginguid = ?"), {session().LoginGuid}),
        2);
    EXPECT_EQ(scalar(QStringLiteral("select loginmachine from xt_loginuser where staffid = ?"),
                     {DemoData::kOperatorId})
                  .toString(),
              session().LoginMachine);
}

TEST_F(LoginEndpointsTest, RefusalsSayWhy)
{
    // Operator 50 is stopped and 51 lacks the computer login. Neither row has a password hash,
    // which stands for the empty password, so the empty passwords sent below are right and the
    // refusals come from the flags alone.
    exec(QStringLiteral("insert into aa_staff (staffid, tablecode, name, useflag, loginflag_p) values "
                        "(50, 'T50', 'left', 1, 1), (51, 'T51', 'phone only', 0, 0)"));
    struct Case
    {
        qint64 account;
        int op;
        const char *password;
        const char16_t *msg;
    } cases[] = {
        {1, DemoData::kAdminId, "wrong", u"密码错误，请重新输入！"},
        {1, DemoData::kAdminId, "", u"密码错误，请重新输入！"},
        {1, 999, "", u"操作员不存在，请重新选择！"},
        {1, 50, "", u"该操作员已停用，不能登录！"},
        {1, 51, "", u"该操作员没有电脑端登录权限，请联系管理员！"},
        {2, DemoData::kAdminId, "admin123", u"账套不存在或已停用，请重新选择！"},
    };
    for (const Case &c : cases) {
        ServerReply r = login(c.account, c.op, c.op, QLatin1String(c.password));
        // The result is 2 for each kind of refusal; the message alone tells them apart.
        EXPECT_EQ(key(r, "myresult"), QStringLiteral("2")) << c.op;
        EXPECT_EQ(key(r, "msg"), QString::fromUtf16(c.msg)) << c.op;
    }
    // None of the refused attempts may leave an open login behind.
    EXPECT_TRUE(openLogins().isEmpty());
}

TEST_F(LoginEndpointsTest, ModesChangeOfSetOperatorChangeLockAndLogout)
{
    // An ASSERT, because the modes below need a login to start from.
    ASSERT_EQ(key(loginAdmin(), "myresult"), QStringLiteral("0"));
    const QString opPwd = server.settings().operatorPassword;

    // Mode 2: the operator replaces the admin in this run.
    ASSERT_EQ(key(login(1, DemoData::kAdminId, DemoData::kOperatorId, opPwd, 2), "myresult"),
              QStringLiteral("0"));
    EXPECT_EQ(openLogins(), QStringList{QString::number(DemoData::kOperatorId)});

    // Mode 3: the lock lifts for the same operator with his password, and answers 1.
    EXPECT_EQ(key(login(1, DemoData::kOperatorId, DemoData::kOperatorId, opPwd, 3), "myresult"),
              QStringLiteral("1"));
    // A wrong password keeps the lock, answered with the same 2 as a refused login.
    EXPECT_EQ(key(login(1, DemoData::kOperatorId, DemoData::kOperatorId, QStringLiteral("x"), 3), "myresult"),
              QStringLiteral("2"));
    // The administrator's correct password does not lift another operator's lock, as mode 3
    // accepts no change of operator.
    EXPECT_EQ(key(login(1, DemoData::kOperatorId, DemoData::kAdminId, server.settings().adminPassword, 3),
                  "myresult"),
              QStringLiteral("2"));

    // Logout, then the login after a change of account set sends its status as text.
    actAs(DemoData::kOperatorId, server.settings().operatorName);
    // Called with the client alone this is the logout: it closes the open login and fills its
    // logouttime, as the next two checks show.
    SrvLoginUser(client);
    EXPECT_TRUE(openLogins().isEmpty());
    EXPECT_FALSE(scalar(QStringLiteral("select logouttime from xt_loginuser where staffid = ?"),
                        {DemoData::kOperatorId})
                     .isNull());
    // The 0 is not sent, since the text "1" takes its place; the server has to read it like the
    // number 1.
    ServerReply again = login(1, DemoData::kAdminId, DemoData::kAdminId, server.settings().adminPassword, 0,
                              QStringLiteral("1"));
    EXPECT_EQ(key(again, "myresult"), QStringLiteral("0"));
    EXPECT_EQ(openLogins(), QStringList{QString::number(DemoData::kAdminId)});
}

TEST_F(LoginEndpointsTest, OwnPasswordChangeChecksTheOldOne)
{
    actAs(DemoData::kOperatorId, server.settings().operatorName);
    const QString old = server.settings().operatorPassword;
    QString msg;
    // SrvLoginPWD returns the refusal text, or an empty string once the password is changed.
    EXPECT_EQ(
        SrvLoginPWD(msg, client, 2, QStringLiteral("not it"), QStringLiteral("new-1"), DemoData::kOperatorId),
        QString::fromUtf16(u"原密码错误，请重新输入！"));
    // 51 characters, one more than allowed, sent with the correct old password so that the length
    // is what is refused.
    EXPECT_EQ(SrvLoginPWD(msg, client, 2, old, QString(51, u'x'), DemoData::kOperatorId),
              QString::fromUtf16(u"新密码不能超过50个字符！"));
    // The session acts as the operator, so naming the administrator's id is refused even though
    // the old password given is the operator's own.
    EXPECT_EQ(SrvLoginPWD(msg, client, 2, old, QStringLiteral("new-1"), DemoData::kAdminId),
              QString::fromUtf16(u"只能修改自己的密码！"));
    // The old password is still accepted here, which shows that the three refusals above changed
    // nothing. The new one is Chinese, so the change and the later login must treat its bytes
    // alike.
    EXPECT_EQ(SrvLoginPWD(msg, client, 2, old, QString::fromUtf16(u"新密码"), DemoData::kOperatorId),
              QString());

    const QString hash =
        scalar(QStringLiteral("select pwdhash from aa_staff where staffid = ?"), {DemoData::kOperatorId})
            .toString();
    // The stored text begins with the Argon2 marker and does not contain the password itself.
    EXPECT_TRUE(hash.startsWith(QStringLiteral("$argon2"))) << hash.toStdString();
    EXPECT_FALSE(hash.contains(QString::fromUtf16(u"新密码")));
    // The change counts at once: the old password is refused and the new one logs in.
    EXPECT_EQ(key(login(1, DemoData::kOperatorId, DemoData::kOperatorId, old), "myresult"),
              QStringLiteral("2"));
    EXPECT_EQ(key(login(1, DemoData::kOperatorId, DemoData::kOperatorId, QString::fromUtf16(u"新密码")),
                  "myresult"),
              QStringLiteral("0"));
}

TEST_F(LoginEndpointsTest, ResetsToTheEmptyPassword)
{
    QString msg;
    // Editflag 0: one's own, with the password in use.
    actAs(DemoData::kOperatorId, server.settings().operatorName);
    // After the refused reset the hash must still be there.
    EXPECT_EQ(SrvLoginPWD(msg, client, 0, QStringLiteral("wrong"), QString(), DemoData::kOperatorId),
              QString::fromUtf16(u"原密码错误，请重新输入！"));
    EXPECT_FALSE(
        scalar(QStringLiteral("select pwdhash from aa_staff where staffid = ?"), {DemoData::kOperatorId})
            .isNull());
    EXPECT_EQ(SrvLoginPWD(msg, client, 0, server.settings().operatorPassword, QString(), DemoData::kOperatorId),
              QString());
    // A reset stores null rather than the hash of an empty text, and the login below then accepts
    // the empty password.
    EXPECT_TRUE(
        scalar(QStringLiteral("select pwdhash from aa_staff where staffid = ?"), {DemoData::kOperatorId})
            .isNull());
    EXPECT_EQ(key(login(1, DemoData::kOperatorId, DemoData::kOperatorId, QString()), "myresult"),
              QStringLiteral("0"));

    // Editflag 1: another's, only by an administrator.
    EXPECT_EQ(SrvLoginPWD(msg, client, 1, QString(), QString(), DemoData::kAdminId),
              QString::fromUtf16(u"只有管理员才能重置其他操作员的密码！"));
    // The refused reset left the administrator's hash in place.
    EXPECT_FALSE(
        scalar(QStringLiteral("select pwdhash from aa_staff where staffid = ?"), {DemoData::kAdminId})
            .isNull());
    // From here the session is the administrator's, who may reset others without giving a
    // password.
    actAs(DemoData::kAdminId, server.settings().adminName);
    EXPECT_EQ(SrvLoginPWD(msg, client, 1, QString(), QString(), 999),
              QString::fromUtf16(u"操作员不存在，请重新选择！"));
    // An unknown editflag is refused with its number in the message, even for an administrator.
    EXPECT_EQ(SrvLoginPWD(msg, client, 7, QString(), QString(), DemoData::kAdminId),
              QString::fromUtf16(u"不支持的密码操作：7！"));
    // The operator's hash is already null from the reset above. It is filled again, since
    // otherwise the null check below would pass even if this reset did nothing.
    exec(QStringLiteral("update aa_staff set pwdhash = 'x' where staffid = ?"), {DemoData::kOperatorId});
    EXPECT_EQ(SrvLoginPWD(msg, client, 1, QString(), QString(), DemoData::kOperatorId), QString());
    EXPECT_TRUE(
        scalar(QStringLiteral("select pwdhash from aa_staff where staffid = ?"), {DemoData::kOperatorId})
            .isNull());
}

TEST_F(LoginEndpointsTest, CompanyDataWithoutLogin)
{
    // Sent before any login in this test, as the login dialog needs the company data first.
    ServerReply r = post(ServerRequest(Endpoint::XT_GetUserInfo, ServerRequest::Envelope::LoginOnly));
    EXPECT_EQ(keys(r), (QStringList{"reg_name", "reg_linkman", "reg_tel", "reg_fax", "reg_adr", "reg_zip"}));
    EXPECT_EQ(key(r, "reg_name"), scalar(QStringLiteral("select reg_name from xt_userinfo")).toString());
    // Without this, an empty name in both the table and the reply would pass as equal.
    EXPECT_FALSE(key(r, "reg_name").isEmpty());
}

} // namespace
