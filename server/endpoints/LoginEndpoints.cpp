/*
 * Serves the login dialog's lists, logs operators in and out, unlocks a locked client, changes
 * passwords and returns the registration details. getLoginData offers account sets and operators,
 * loginUser checks the chosen pair and its password and starts the session, and loginPassword then
 * relies on that session to know who is acting. The three share accountSetInUse, while
 * findOperator and passwordMatches give login and password change the same view of an operator.
 * Login rows in xt_loginuser are tied to a client run by its loginguid, so the logout or the next
 * login can close them.
 */
#include "server/endpoints/LoginEndpoints.h"

#include "server/endpoints/EndpointContext.h"
#include "server/rules/LoginThrottle.h"
#include "server/sql/ServerClock.h"
#include "server/store/PasswordHash.h"
#include "server/store/ServerDatabase.h"

#include <QRegularExpression>
#include <QSqlQuery>

namespace {
const QString kLoginBadRequest = QStringLiteral("请求格式错误！");
const QString kNoAccountSet = QStringLiteral("账套不存在或已停用，请重新选择！");
const QString kNoOperator = QStringLiteral("操作员不存在，请重新选择！");
const QString kStopped = QStringLiteral("该操作员已停用，不能登录！");
const QString kNoPcLogin = QStringLiteral("该操作员没有电脑端登录权限，请联系管理员！");
const QString kWrongPassword = QStringLiteral("密码错误，请重新输入！");
// Both limits count QString characters (UTF-16 units), not bytes.
constexpr int kMaxPassword = 50;

const QString kBadListCondition = QStringLiteral("列表的查询条件无效！");
constexpr int kMaxListSearch = 100;

// The search text of a login list's condition when it is one the login dialog writes
// (its list's own condition, then " and " and " 1=1" or its search of the typed text,
// quotes doubled); empty for no search; nothing for any other condition.
std::optional<QString> loginListSearch(int loadflag, const QString &condition)
{
    // Each use of this fragment adds one capture group holding the text between the percent signs,
    // quotes still doubled.
    static const QString text = QStringLiteral("'%((?:[^']|'')*)%'");
    // Accepts an empty condition, "a.useflag=0" alone, the same with "and 1=1", or with "and
    // a.accountname like '%abc%'". Only the last form fills the capture group.
    static const QRegularExpression accountSets(
        QStringLiteral(
            "^\\s*(?:a\\.useflag\\s*=\\s*0(?:\\s+and\\s+(?:1\\s*=\\s*1|a\\.accountname\\s+like\\s+") +
            text + QStringLiteral(")\\s*)?)?\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    // The bracketed search must come in exactly this nesting and order: tablecode, name, namecode,
    // then the department's b.name. It yields four captures.
    static const QRegularExpression operators(
        QStringLiteral("^\\s*(?:a\\.loginflag_p\\s*=\\s*1(?:\\s+and\\s+(?:1\\s*=\\s*1|\\(\\s*a\\."
                       "tablecode\\s+like\\s+") +
            text + QStringLiteral("\\s+or\\s+\\(\\s*a\\.name\\s+like\\s+") + text +
            QStringLiteral("\\s+or\\s+a\\.namecode\\s+like\\s+") + text +
            QStringLiteral("\\s*\\)\\s*or\\s+b\\.name\\s+like\\s+") + text +
            QStringLiteral("\\s*\\))\\s*)?)?\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    // Any loadflag but 0 selects the operators' form, so the caller has to reject other values
    // first.
    const QRegularExpressionMatch m = (loadflag == 0 ? accountSets : operators).match(condition);
    if (!m.hasMatch())
        return std::nullopt;
    // The operators' search names the same text four times.
    const QString first = m.captured(1);
    // Without a search there are no captures, so the loop is skipped and the result is an empty
    // text, which differs from nullopt for a refused condition.
    for (int i = 2; i <= m.lastCapturedIndex(); ++i)
        if (m.captured(i) != first)
            return std::nullopt;
    // Quotes are undoubled because the text will be bound as a value: '%O''N%' gives O'N.
    QString typed = first;
    typed.replace(QStringLiteral("''"), QStringLiteral("'"));
    return typed;
}

// A LIKE pattern that finds the typed text anywhere, its own % and _ taken as they are.
QString likePattern(QString typed)
{
    // The backslash must be escaped first, or those added for % and _ would be doubled in turn.
    // The typed text 50%_a becomes %50\%\_a%, which works only with the escape '\' clause in the
    // statements of getLoginData.
    typed.replace(u'\\', QStringLiteral("\\\\"))
        .replace(u'%', QStringLiteral("\\%"))
        .replace(u'_', QStringLiteral("\\_"));
    return u'%' + typed + u'%';
}

// The login reply with every key the client reads, so that reading never stops early.
JsonValue loginResult(int myresult, const QString &msg)
{
    // In this class myresult is 0 for a login or logout that went through, 1 for an unlock and 2
    // for a refusal. The other fields are neutral values; a full login builds its own reply with
    // the same keys.
    JsonValue r = JsonValue::object();
    r.insert(QStringLiteral("myresult"), JsonValue::number(myresult))
        .insert(QStringLiteral("msg"), msg)
        .insert(QStringLiteral("rightname"), QString())
        .insert(QStringLiteral("rightdetail"), QString())
        .insert(QStringLiteral("leavemin"), JsonValue::number(0))
        .insert(QStringLiteral("departmentid"), JsonValue::number(0))
        .insert(QStringLiteral("departmentname"), QString())
        .insert(QStringLiteral("printwayid"), JsonValue::number(0))
        .insert(QStringLiteral("printwayname"), QString());
    return r;
}

EndpointOutcome loginRefused(const QString &msg)
{
    return EndpointContext::refused(loginResult(2, msg));
}

// What the login and password checks need to know of one staff row. The defaults describe an
// operator who was not found, so found has to be tested before the rest means anything.
struct Operator
{
    bool found = false;
    QString name;
    bool stopped = false;
    bool pcLogin = false;
    bool admin = false;
    QString hash; // empty: no password
};

// An id of 0 or less, a failed query and a missing row all give found = false, and callers report
// each of them as an unknown operator.
Operator findOperator(const EndpointContext &context, qint64 staffId)
{
    Operator op;
    QSqlQuery q(context.database());
    if (staffId <= 0 ||
        !context.exec(q,
                      QStringLiteral("select name, useflag, loginflag_p, gly_flag, coalesce(pwdhash, '') "
                                     "from aa_staff where staffid = ?"),
                      {staffId}, nullptr) ||
        !q.next())
        return op;
    op.found = true;
    op.name = q.value(0).toString();
    // Any useflag other than 0 means stopped, whereas the two rights below need exactly 1. A NULL
    // in those reads as 0 and grants nothing.
    op.stopped = q.value(1).toInt() != 0;
    op.pcLogin = q.value(2).toInt() == 1;
    op.admin = q.value(3).toInt() == 1;
    op.hash = q.value(4).toString();
    return op;
}

// An operator without a hash gets in only with an empty password; a typed one is refused instead
// of ignored. NULL and empty hashes look alike here because findOperator's select coalesces them.
bool passwordMatches(const Operator &op, const QString &password)
{
    if (op.hash.isEmpty())
        return password.isEmpty();
    return PasswordHash::verify(op.hash, password);
}
} // namespace

void LoginEndpoints::addTo(EndpointHandlers &handlers)
{
    // Before a login there is no session: the lists and the login itself are public.
    handlers.insert(
        QStringLiteral("AA_GetLoginData"),
        EndpointHandler([this](const JsonValue &r) { return getLoginData(r); }).publicAccess().readOnly());
    // Not marked read-only like the lists above, because a login writes login rows and a log
    // entry.
    handlers.insert(QStringLiteral("XT_LoginUser"),
                    EndpointHandler([this](const JsonValue &r) { return loginUser(r); }).publicAccess());
    // Registered without public access: loginPassword takes the acting operator from the session.
    handlers.insert(QStringLiteral("XT_LoginPWD"), [this](const JsonValue &r) { return loginPassword(r); });
    handlers.insert(QStringLiteral("XT_GetUserInfo"), [this](const JsonValue &r) { return getUserInfo(r); });
}

// True only for a positive id whose row exists with useflag 0. The select yields a constant, so a
// valid scalar means that a row was found.
bool LoginEndpoints::accountSetInUse(qint64 accountId) const
{
    return accountId > 0 &&
           m_context
               .scalar(QStringLiteral("select 1 from xt_sysinfo where sysinfoid = ? and useflag = 0"),
                       {accountId})
               .isValid();
}

EndpointOutcome LoginEndpoints::getLoginData(const JsonValue &request)
{
    // Refusals keep the datacontent key, empty, so the reply has the same shape as a success.
    const auto refuse = [](const QString &msg) {
        return EndpointContext::refused(JsonValue::object()
                                            .insert(QStringLiteral("datacontent"), QString())
                                            .insert(QStringLiteral("msg"), msg));
    };
    const std::optional<qint64> loadflag = EndpointContext::whole(request, "loadflag", 0);
    const std::optional<qint64> accountId = EndpointContext::whole(request, "accountid", 0);
    if (!loadflag || !accountId)
        return refuse(kLoginBadRequest);
    if (*loadflag != 0 && *loadflag != 1)
        return refuse(QStringLiteral("不支持的列表类型：%1！").arg(*loadflag));
    // Anyone may ask before a login, so the condition is never run: it is read as one of
    // the dialog's own and only the typed search text is taken from it, as a bound value.
    const std::optional<QString> search =
        loginListSearch(int(*loadflag), EndpointContext::text(request, "condition"));
    if (!search)
        return refuse(kBadListCondition);
    // The length is measured on the typed text, after undoubling and before the wildcards are
    // escaped.
    if (search->size() > kMaxListSearch)
        return refuse(QStringLiteral("查询内容不能超过%1个字符！").arg(kMaxListSearch));
    QVariantList values;
    // The number of values must equal the placeholders appended below: one for the account set's
    // name, four for the operators' columns. Searching "li" for operators binds %li% four times;
    // an empty search binds nothing and adds no condition.
    if (!search->isEmpty())
        values.fill(likePattern(*search), *loadflag == 0 ? 1 : 4);

    QString why;
    std::optional<QString> data;
    if (*loadflag == 0) {
        // Account sets that are stopped are never offered.
        data = m_context.payload(
            QStringLiteral("select a.sysinfoid, a.accountname from xt_sysinfo a where a.useflag = 0") +
                (search->isEmpty() ? QString() : QStringLiteral(" and a.accountname like ? escape '\\'")) +
                QStringLiteral(" order by a.sysinfoid asc"),
            values, QStringLiteral("xt_sysinfo"), false, &why);
    } else {
        // Only the operators' list needs a chosen account set; the list of account sets is what
        // the choice is made from.
        if (!accountSetInUse(*accountId))
            return refuse(kNoAccountSet);
        // Staff who have left, or may not log in at a computer, never show.
        data = m_context.payload(
            QStringLiteral("select a.staffid, a.tablecode, a.name, a.namecode, b.name as by_department, "
                           "a.gly_flag from aa_staff a left join aa_department b on b.departmentid = "
                           "a.departmentid where a.useflag = 0 and a.loginflag_p = 1") +
                (search->isEmpty()
                     ? QString()
                     : QStringLiteral(" and (a.tablecode like ? escape '\\' or a.name like ? escape '\\' or "
                                      "a.namecode like ? escape '\\' or b.name like ? escape '\\')")) +
                QStringLiteral(" order by a.tablecode asc"),
            values, QStringLiteral("aa_staff"), false, &why,
            {{QStringLiteral("by_department"), QStringLiteral("varchar(50)")},
             {QStringLiteral("gly_flag"), QStringLiteral("boolean")}});
    }
    if (!data)
        return refuse(why);
    return EndpointContext::done(
        JsonValue::object().insert(QStringLiteral("datacontent"), *data).insert(QStringLiteral("msg"), "ok"));
}

// A loginstatus of -1 logs out, 3 unlocks, 1 and 2 are full logins, and anything else is refused.
// Unlock and login pass the same checks of account set, operator, throttle and password before
// they part ways. The session is started only as the last step of either, after the statements
// that can still refuse.
EndpointOutcome LoginEndpoints::loginUser(const JsonValue &request)
{
    const std::optional<qint64> accountId = EndpointContext::whole(request, "accountid", 0);
    const std::optional<qint64> oldOpId = EndpointContext::whole(request, "oldopid", 0);
    const std::optional<qint64> newOpId = EndpointContext::whole(request, "newopid", 0);
    const std::optional<qint64> status = EndpointContext::whole(request, "loginstatus", 1);
    const std::optional<qint64> loginFlag = EndpointContext::whole(request, "loginflag", 0);
    if (!accountId || !oldOpId || !newOpId || !status || !loginFlag)
        return loginRefused(kLoginBadRequest);
    // The cut applies to every path alike, so a logout or unlock looks for the same text that the
    // login stored.
    const QString guid = EndpointContext::text(request, "loginguid").left(38);
    // Read once, so logintime and lasttime of a new row are equal, as are logouttime and lasttime
    // at a logout.
    const QString now = ServerClock::nowText();
    QSqlQuery q(m_context.database());
    QString why;

    // Handled ahead of the account set check, so an operator can still log out after the set has
    // been stopped.
    if (*status == -1) {
        // The logout: the reply is not read. Only the session's own operator is logged out,
        // and only his login rows are closed.
        const EndpointContext::Caller &caller = m_context.caller();
        // A logout that does not match the session is answered as done but changes nothing.
        if (caller.opId <= 0 || caller.opId != *oldOpId)
            return EndpointContext::done(loginResult(0, QString()));
        if (!guid.isEmpty() &&
            !m_context.exec(
                q,
                QStringLiteral("update xt_loginuser set loginstatus = 0, logouttime = ?, lasttime = ? "
                               "where loginguid = ? and staffid = ? and loginstatus = 1"),
                {now, now, guid, caller.opId}, &why))
            return loginRefused(why);
        // The entry is written even when no loginguid was sent. If it or the update above fails,
        // endSession is not reached and the session stays open.
        if (!m_context.log(0, 0, int(*loginFlag), caller.opId, QString(), QStringLiteral("退出系统"), &why))
            return loginRefused(why);
        m_context.endSession();
        return EndpointContext::done(loginResult(0, QString()));
    }
    if (*status < 1 || *status > 3)
        return loginRefused(QStringLiteral("不支持的登录方式：%1！").arg(*status));
    // This holds for unlocking too: a set stopped in the meantime cannot be returned to.
    if (!accountSetInUse(*accountId))
        return loginRefused(kNoAccountSet);
    // The lock is lifted only by the operator who locked it.
    if (*status == 3 && *oldOpId != *newOpId)
        return loginRefused(QStringLiteral("离开锁定只能由原操作员解锁！"));

    // These refusals come before the password is looked at, so they do not count as failed tries
    // with the throttle.
    const Operator op = findOperator(m_context, *newOpId);
    if (!op.found)
        return loginRefused(kNoOperator);
    if (op.stopped)
        return loginRefused(kStopped);
    if (!op.pcLogin)
        return loginRefused(kNoPcLogin);
    // Guessing is slowed: after a run of wrong passwords the next try waits.
    LoginThrottle &throttle = LoginThrottle::instance();
    const QString database = m_context.db().file();
    // Tries are counted per database file, account set, operator and peer. The wait is tested
    // before the password, so even the right one is refused until it has passed.
    if (const qint64 wait = throttle.waitSeconds(database, *accountId, *newOpId, m_context.peer()); wait > 0)
        return loginRefused(QStringLiteral("密码错误次数过多，请%1秒后再试！").arg(wait));
    if (!passwordMatches(op, EndpointContext::text(request, "pwd"))) {
        throttle.failed(database, *accountId, *newOpId, m_context.peer());
        return loginRefused(kWrongPassword);
    }
    // Reported as soon as the password is right, whether or not the later steps succeed.
    throttle.succeeded(database, *accountId, *newOpId, m_context.peer());

    // Unlocking keeps the open login row and only renews its lasttime; no new row or log entry is
    // made. The reply's rights and department fields stay empty.
    if (*status == 3) {
        if (!guid.isEmpty() &&
            !m_context.exec(q,
                            QStringLiteral("update xt_loginuser set lasttime = ? where loginguid = ? and "
                                           "loginstatus = 1"),
                            {now, guid}, &why))
            return loginRefused(why);
        m_context.startSession(*accountId, *newOpId, guid);
        return EndpointContext::done(loginResult(1, QString()));
    }

    // A new login of this client run replaces whatever it had open (a change of operator
    // or of account set).
    if (!guid.isEmpty() &&
        !m_context.exec(
            q,
            QStringLiteral("update xt_loginuser set loginstatus = 0, logouttime = ? where loginguid = ? "
                           "and loginstatus = 1"),
            {now, guid}, &why))
        return loginRefused(why);
    // Must follow the update above: that closes every open row of this loginguid, and would close
    // the new row as well if it ran second. Client and machine texts are cut to 200 and 500
    // characters.
    if (!m_context.exec(
            q,
            QStringLiteral("insert into xt_loginuser (loginguid, staffid, loginflag, loginclt, "
                           "loginmachine, logintime, lasttime, loginstatus) values (?, ?, ?, ?, ?, ?, ?, 1)"),
            {guid, *newOpId, *loginFlag, EndpointContext::text(request, "loginclt").left(200),
             EndpointContext::text(request, "loginmachine").left(500), now, now},
            &why))
        return loginRefused(why);
    if (!m_context.log(0, 0, int(*loginFlag), *newOpId, QString(), QStringLiteral("登录系统"), &why))
        return loginRefused(why);

    // An empty why after a failure means that the query ran but the view had no row for this
    // operator, hence the fallback message.
    if (!m_context.exec(
            q,
            QStringLiteral("select rightname, rightdetail, leavemin, departmentid, departmentname, "
                           "printwayid, printwayname from v_aa_stafflogin where staffid = ?"),
            {*newOpId}, &why) ||
        !q.next())
        return loginRefused(why.isEmpty() ? kNoOperator : why);
    // Carries the same nine keys as loginResult, so one added there has to be added here as well.
    JsonValue r = JsonValue::object();
    r.insert(QStringLiteral("myresult"), JsonValue::number(0))
        .insert(QStringLiteral("msg"), QString())
        .insert(QStringLiteral("rightname"), q.value(0).toString())
        .insert(QStringLiteral("rightdetail"), q.value(1).toString())
        .insert(QStringLiteral("leavemin"), JsonValue::number(q.value(2).toLongLong()))
        .insert(QStringLiteral("departmentid"), JsonValue::number(q.value(3).toLongLong()))
        .insert(QStringLiteral("departmentname"), q.value(4).toString())
        .insert(QStringLiteral("printwayid"), JsonValue::number(q.value(5).toLongLong()))
        .insert(QStringLiteral("printwayname"), q.value(6).toString());
    m_context.startSession(*accountId, *newOpId, guid);
    return EndpointContext::done(r);
}

// Checks the request, the account set and the session's operator, then applies the rule of the
// editflag: 2 changes one's own password, 0 empties one's own, 1 empties that of any operator and
// needs an administrator. All three end in the same update of aa_staff.
EndpointOutcome LoginEndpoints::loginPassword(const JsonValue &request)
{
    const std::optional<qint64> accountId = EndpointContext::whole(request, "accountid", 0);
    // A left out editflag becomes -1 and ends in the switch's default refusal.
    const std::optional<qint64> editflag = EndpointContext::whole(request, "editflag", -1);
    const std::optional<qint64> oldOpId = EndpointContext::whole(request, "oldopid", 0);
    const std::optional<qint64> newOpId = EndpointContext::whole(request, "newopid", 0);
    if (!accountId || !editflag || !oldOpId || !newOpId)
        return EndpointContext::message(kLoginBadRequest, false);
    if (!accountSetInUse(*accountId))
        return EndpointContext::message(kNoAccountSet, false);
    const QString newPassword = EndpointContext::text(request, "newpwd");

    // The session's operator acts, whatever the request names.
    if (*oldOpId != m_context.caller().opId)
        return EndpointContext::message(QStringLiteral("只能以当前登录的操作员修改密码！"), false);
    // The row is read afresh, so an operator stopped since logging in can no longer change a
    // password.
    const Operator actor = findOperator(m_context, *oldOpId);
    if (!actor.found || actor.stopped)
        return EndpointContext::message(kNoOperator, false);
    switch (*editflag) {
    case 2: {
        if (*newOpId != *oldOpId)
            return EndpointContext::message(QStringLiteral("只能修改自己的密码！"), false);
        if (!passwordMatches(actor, EndpointContext::text(request, "oldpwd")))
            return EndpointContext::message(QStringLiteral("原密码错误，请重新输入！"), false);
        // Only the upper limit is checked; an empty new password is accepted and clears the stored
        // hash below.
        if (newPassword.size() > kMaxPassword)
            return EndpointContext::message(QStringLiteral("新密码不能超过%1个字符！").arg(kMaxPassword),
                                            false);
        break;
    }
    case 0:
        if (*newOpId != *oldOpId)
            return EndpointContext::message(QStringLiteral("只能重置自己的密码！"), false);
        // Emptying one's own password is a change of it: it takes the password in use.
        if (!passwordMatches(actor, EndpointContext::text(request, "oldpwd")))
            return EndpointContext::message(QStringLiteral("原密码错误，请重新输入！"), false);
        break;
    // The administrator is not asked for a password, and the target need only exist; a stopped
    // operator can be reset too.
    case 1:
        if (!actor.admin)
            return EndpointContext::message(QStringLiteral("只有管理员才能重置其他操作员的密码！"), false);
        if (!findOperator(m_context, *newOpId).found)
            return EndpointContext::message(kNoOperator, false);
        break;
    default:
        return EndpointContext::message(QStringLiteral("不支持的密码操作：%1！").arg(*editflag), false);
    }

    // Editflags 0 and 1 set the empty password, which is kept as no hash at all.
    QVariant hash; // NULL
    // An empty new password leaves hash NULL as well. findOperator reads that as an empty hash,
    // after which passwordMatches accepts only an empty password.
    if (*editflag == 2 && !newPassword.isEmpty()) {
        const QString made = PasswordHash::make(newPassword);
        // An empty result is a failure to hash. Storing it would leave the operator without a
        // password, so the old one is kept.
        if (made.isEmpty())
            return EndpointContext::message(QStringLiteral("密码保存失败，请稍后再试！"), false);
        hash = made;
    }
    QSqlQuery q(m_context.database());
    QString why;
    // For editflags 0 and 2 newOpId has been checked to equal the session's operator, so this one
    // statement serves all cases.
    if (!m_context.exec(q, QStringLiteral("update aa_staff set pwdhash = ? where staffid = ?"),
                        {hash, *newOpId}, &why))
        return EndpointContext::message(why, false);
    return EndpointContext::message(QString(), true);
}

// Returns the row with the lowest userinfoid. With no row or a failed query the reply is still a
// success, with all six keys present and empty.
EndpointOutcome LoginEndpoints::getUserInfo(const JsonValue &)
{
    QSqlQuery q(m_context.database());
    QString why;
    // The order must match the select's columns, since the loop uses one index for both; a new
    // field means changing the array, the select and the loop's bound together.
    static const char *const keys[] = {"reg_name", "reg_linkman", "reg_tel", "reg_fax", "reg_adr", "reg_zip"};
    const bool found =
        m_context.exec(q,
                       QStringLiteral("select reg_name, reg_linkman, reg_tel, reg_fax, reg_adr, "
                                      "reg_zip from xt_userinfo order by userinfoid limit 1"),
                       {}, &why) &&
        q.next();
    JsonValue r = JsonValue::object();
    for (int i = 0; i < 6; ++i)
        r.insert(QLatin1String(keys[i]), found ? q.value(i).toString() : QString());
    return EndpointContext::done(r);
}
