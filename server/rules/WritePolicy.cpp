#include "server/rules/WritePolicy.h"

#include "server/rules/SchemaRules.h"

namespace {
const QString kBillsOnlyAsBills = QStringLiteral("送货单和收款单只能在单据中保存，不能直接修改！");
const QString kFilesOnlyAsFiles = QStringLiteral("图文资料只能通过上传修改，不能直接修改！");
const QString kNotThisEndpoint = QStringLiteral("该接口不能修改此数据表：%1！");
const QString kServerColumn = QStringLiteral("“%1”由服务器维护，不能修改！");
const QString kOwnSettingsOnly = QStringLiteral("您无权修改员工资料，请联系管理员！");

// The staff columns an operator without the staff edit right may set on his own record
// (his own settings).
const QSet<QString> kOwnStaffColumns = {QStringLiteral("idlemin"), QStringLiteral("printwayid"),
                                        QStringLiteral("printwayname")};

const QSet<QString> kBillTables = {QStringLiteral("ss_sale"), QStringLiteral("ss_saledetail"),
                                   QStringLiteral("ss_charge"), QStringLiteral("ss_chargedetail")};
const QSet<QString> kBillSettingsTables = {QStringLiteral("xt_accountset"), QStringLiteral("xt_billconfig")};
const QSet<QString> kFileTables = {QStringLiteral("aa_picfile")};
const QSet<QString> kBillEndpoints = {QStringLiteral("AA_EditBill")};
const QSet<QString> kFileEndpoints = {QStringLiteral("AA_PostFile"), QStringLiteral("AA_InputFile")};

// Columns only the server's own statements set: keys, states and their stamps, the
// stored outstanding amount, the stored file's name.
const QHash<QString, QSet<QString>> &serverColumns()
{
    static const QHash<QString, QSet<QString>> columns = {
        {QStringLiteral("ss_sale"),
         {QStringLiteral("saleid"), QStringLiteral("billstate"), QStringLiteral("emp_date"),
          QStringLiteral("zf_date"), QStringLiteral("printqty")}},
        {QStringLiteral("ss_charge"),
         {QStringLiteral("chargeid"), QStringLiteral("billstate"), QStringLiteral("emp_date"),
          QStringLiteral("printqty")}},
        {QStringLiteral("ss_saledetail"), {QStringLiteral("saledetailid")}},
        {QStringLiteral("ss_chargedetail"), {QStringLiteral("chargedetailid")}},
        {QStringLiteral("aa_picfile"),
         {QStringLiteral("picfileid"), QStringLiteral("filename"), QStringLiteral("upstatus")}},
        {QStringLiteral("aa_staff"), {QStringLiteral("staffid"), QStringLiteral("pwdhash")}},
        {QStringLiteral("xt_authoritydetail"), {QStringLiteral("authoritydetailid")}},
    };
    return columns;
}

QString quoted(const QString &text)
{
    return u'\'' + QString(text).replace(u'\'', QStringLiteral("''")) + u'\'';
}

// The refusals the caller rules raise, by name; each stands in the triggers as a literal.
struct RuleText
{
    const char *name;
    const char *text;
};
const RuleText kRuleTexts[] = {
    {"staffAdd", "您无权新增员工资料，请联系管理员！"},
    {"staffEditOther", "您无权修改其他操作员的员工资料，请联系管理员！"},
    {"staffEditAdmin", "您无权修改管理员的员工资料，请联系管理员！"},
    {"adminFlag", "您无权设置或取消管理员标志，请联系管理员！"},
    {"adminStop", "管理员不能被停用或取消登录权限！"},
    {"lastAdmin", "不能取消最后一位管理员的管理员标志！"},
    {"staffDelete", "您无权删除员工资料，请联系管理员！"},
    {"adminDelete", "您无权删除管理员的员工资料，请联系管理员！"},
    {"ownRecord", "不能删除当前登录的操作员！"},
    {"rightsEdit", "您无权修改操作员的权限，请联系管理员！"},
    {"rightsAdmin", "您无权修改管理员的权限，请联系管理员！"},
    {"rightCode", "权限代码格式错误！"},
    {"departmentInUse", "部门下还有员工，不能删除！"},
    {"noticeChange", "该公告信息不是由您所新增，不能修改！"},
    {"noticeDelete", "该公告信息不是由您所新增，不能删除！"},
    {"noteChange", "该记事信息不是由您所新增，不能修改！"},
    {"noteDelete", "该记事信息不是由您所新增，不能删除！"},
    {"othersName", "不能以其他操作员的名义新增！"},
    {"confidential", "您没有保密文件的权限，不能新增、修改或删除保密文件！"},
};

QString rule(const char *name)
{
    for (const RuleText &r : kRuleTexts)
        if (qstrcmp(r.name, name) == 0)
            return QStringLiteral("select raise(abort, %1)").arg(quoted(QString::fromUtf8(r.text)));
    return {};
}
} // namespace

const QSet<QString> &WritePolicy::serverOwnedTables()
{
    static const QSet<QString> tables = {QStringLiteral("xt_sysinfo"),     QStringLiteral("xt_userinfo"),
                                         QStringLiteral("xt_viewcoltype"), QStringLiteral("xt_loginuser"),
                                         QStringLiteral("xt_filestore"),   QStringLiteral("xt_log")};
    return tables;
}

std::optional<QString> WritePolicy::fragmentRefusal(const QString &endpoint, Action action,
                                                    const QString &table, const QString &column,
                                                    const Caller &caller)
{
    const QString t = table.toLower();
    const QString c = column.toLower();
    if (kBillTables.contains(t) && !kBillEndpoints.contains(endpoint))
        return kBillsOnlyAsBills;
    if (kFileTables.contains(t) && !kFileEndpoints.contains(endpoint))
        return kFilesOnlyAsFiles;
    // The bill endpoint writes bills and, for the administrator, the bill settings; the
    // file endpoints write attachments only.
    if ((kBillEndpoints.contains(endpoint) && !kBillTables.contains(t) && !kBillSettingsTables.contains(t)) ||
        (kFileEndpoints.contains(endpoint) && !kFileTables.contains(t)))
        return kNotThisEndpoint.arg(t);
    if (action == Action::Update && serverColumns().value(t).contains(c))
        return kServerColumn.arg(c);
    // Another operator's record is checked row by row (the caller rules); here what an
    // operator without the right may set on his own.
    if (action == Action::Update && t == u"aa_staff" && !caller.holds(staffEditRight()) &&
        !kOwnStaffColumns.contains(c))
        return kOwnSettingsOnly;
    return std::nullopt;
}

QString WritePolicy::billStepRight(qint64 billflag, qint64 proflag)
{
    // Notes (billflag 0, and -100 for the void and restore of the note query) and receipts (1).
    static const char *const sale[] = {"0101506", "0101507", "0101508", "0101509", "0101505"};
    static const char *const charge[] = {"0101706", "0101707", nullptr, nullptr, "0101705"};
    if (proflag < 0 || proflag > 4)
        return {};
    const char *code = billflag == 1                         ? charge[proflag]
                       : (billflag == 0 || billflag == -100) ? sale[proflag]
                                                             : nullptr;
    return code ? QLatin1String(code) : QString();
}

QString WritePolicy::billSaveRight(bool receipt, bool edit)
{
    if (receipt)
        return edit ? QStringLiteral("0101604") : QStringLiteral("0101603");
    return edit ? QStringLiteral("0101304") : QStringLiteral("0101303");
}

QString WritePolicy::billAuditOnSaveRight(bool receipt)
{
    return receipt ? QStringLiteral("0101606") : QStringLiteral("0101306");
}

QString WritePolicy::confidentialFileRight()
{
    return QStringLiteral("0102702");
}

QString WritePolicy::staffRightsRight()
{
    return QStringLiteral("0102803");
}

QString WritePolicy::staffEditRight()
{
    return QStringLiteral("0100304");
}

QString WritePolicy::noRight()
{
    return QStringLiteral("操作被阻止！\r\n原因：您没有此项权限！");
}

bool WritePolicy::isRuleRefusal(const QString &text)
{
    if (SchemaRules::isRefusal(text))
        return true;
    for (const RuleText &r : kRuleTexts)
        if (text == QString::fromUtf8(r.text))
            return true;
    return false;
}

QStringList WritePolicy::callerTriggers()
{
    const auto refuse = [](const QString &head, const QString &what, const QString &tail) {
        return QStringLiteral("select policy_refuse(%1 || %2 || %3)").arg(quoted(head), what, quoted(tail));
    };
    const QString confidential = QStringLiteral("policy_has('%1')").arg(confidentialFileRight());
    const QString rights = QStringLiteral("policy_has('%1')").arg(staffRightsRight());
    const QString staffEdit = QStringLiteral("policy_has('%1')").arg(staffEditRight());
    // A right code is seven letters or digits, so a joined list never yields a code made of
    // two neighbours.
    const QString badCode =
        QStringLiteral("(length(new.tablecode) <> 7 or new.tablecode glob '*[^0-9A-Za-z]*')");
    const QString unheld = QStringLiteral(
        "(not policy_admin() and not exists (select 1 from main.xt_authoritydetail h where h.staffid = "
        "policy_op() and h.tablecode = new.tablecode))");
    const auto adminRow = [](const char *row) {
        return QStringLiteral(
                   "exists (select 1 from main.aa_staff a where a.staffid = %1.staffid and a.gly_flag = 1)")
            .arg(QLatin1String(row));
    };
    const QString when = QStringLiteral(" when policy_op() is not null begin ");
    QStringList s;
    // Staff records.
    s << QStringLiteral("create temp trigger policy_staff_insert before insert on main.aa_staff") + when +
             rule("staffAdd") + QStringLiteral(" where not policy_has('0100303'); ") + rule("adminFlag") +
             QStringLiteral(" where coalesce(new.gly_flag, 0) <> 0 and not policy_admin(); end");
    s << QStringLiteral("create temp trigger policy_staff_update before update on main.aa_staff") + when +
             rule("adminFlag") +
             QStringLiteral(" where coalesce(new.gly_flag, 0) <> coalesce(old.gly_flag, 0) and not "
                            "policy_admin(); ") +
             rule("staffEditAdmin") +
             QStringLiteral(
                 " where old.gly_flag = 1 and old.staffid <> policy_op() and not policy_admin(); ") +
             rule("staffEditOther") + QStringLiteral(" where old.staffid <> policy_op() and not ") +
             staffEdit + QStringLiteral("; ") + rule("adminStop") +
             QStringLiteral(
                 " where old.gly_flag = 1 and new.gly_flag = 1 and (coalesce(new.useflag, 0) <> 0 or "
                 "coalesce(new.loginflag_p, 0) = 0); ") +
             rule("lastAdmin") +
             QStringLiteral(
                 " where old.gly_flag = 1 and coalesce(new.gly_flag, 0) <> 1 and not exists (select 1 "
                 "from main.aa_staff o where o.staffid <> old.staffid and o.gly_flag = 1 and "
                 "coalesce(o.useflag, 0) = 0); end");
    s << QStringLiteral("create temp trigger policy_staff_delete before delete on main.aa_staff") + when +
             rule("ownRecord") + QStringLiteral(" where old.staffid = policy_op(); ") + rule("adminDelete") +
             QStringLiteral(" where old.gly_flag = 1 and not policy_admin(); ") + rule("staffDelete") +
             QStringLiteral(" where not policy_has('0100305'); ") +
             refuse(QStringLiteral("员工【"), QStringLiteral("old.name"),
                    QStringLiteral("】已被单据引用，不能删除！")) +
             QStringLiteral(
                 " where old.name <> '' and (exists (select 1 from main.ss_sale b where b.op_name = "
                 "old.name or b.ywy_name = old.name or b.zg_name = old.name) or exists (select 1 "
                 "from main.ss_charge b where b.op_name = old.name or b.zg_name = old.name or "
                 "b.kj_name = old.name or b.skr_name = old.name or b.ywy_name = old.name)); end");
    // Rights.
    s << QStringLiteral("create temp trigger policy_rights_insert before insert on main.xt_authoritydetail") +
             when + rule("rightCode") + QStringLiteral(" where ") + badCode + QStringLiteral("; ") +
             rule("rightsEdit") + QStringLiteral(" where not ") + rights + QStringLiteral("; ") +
             rule("rightsAdmin") + QStringLiteral(" where not policy_admin() and ") + adminRow("new") +
             QStringLiteral("; ") +
             refuse(QStringLiteral("您无权授予自己没有的权限【"), QStringLiteral("new.tablecode"),
                    QStringLiteral("】，请联系管理员！")) +
             QStringLiteral(" where ") + unheld + QStringLiteral("; end");
    s << QStringLiteral("create temp trigger policy_rights_update before update on main.xt_authoritydetail") +
             when + rule("rightsEdit") + QStringLiteral(" where not ") + rights + QStringLiteral("; ") +
             rule("rightsAdmin") + QStringLiteral(" where not policy_admin() and (") + adminRow("new") +
             QStringLiteral(" or ") + adminRow("old") + QStringLiteral("); ") + rule("rightCode") +
             QStringLiteral(" where new.tablecode is not old.tablecode and ") + badCode +
             QStringLiteral("; ") +
             refuse(QStringLiteral("您无权授予自己没有的权限【"), QStringLiteral("new.tablecode"),
                    QStringLiteral("】，请联系管理员！")) +
             QStringLiteral(" where new.tablecode is not old.tablecode and ") + unheld +
             QStringLiteral("; end");
    s << QStringLiteral("create temp trigger policy_rights_delete before delete on main.xt_authoritydetail") +
             when + rule("rightsEdit") + QStringLiteral(" where not ") + rights + QStringLiteral("; ") +
             rule("rightsAdmin") + QStringLiteral(" where not policy_admin() and ") + adminRow("old") +
             QStringLiteral("; end");
    s << QStringLiteral("create temp trigger policy_department_delete before delete on main.aa_department") +
             when + rule("departmentInUse") +
             QStringLiteral(" where exists (select 1 from main.aa_staff a where a.departmentid = "
                            "old.departmentid); end");
    // Notices and notes are their writers'; anyone may count an opening of a notice.
    s << QStringLiteral("create temp trigger policy_notice_insert before insert on main.oa_callboard") +
             when + rule("othersName") + QStringLiteral(" where new.opid is not policy_op(); end");
    s << QStringLiteral("create temp trigger policy_notice_update before update on main.oa_callboard") +
             when + rule("noticeChange") +
             QStringLiteral(
                 " where (old.opid is not policy_op() or new.opid is not policy_op()) and not "
                 "(new.viewcnt = old.viewcnt + 1 and new.opid is old.opid and new.title is old.title "
                 "and new.content is old.content and new.opdate is old.opdate and new.startdate is "
                 "old.startdate and new.enddate is old.enddate and new.updatetime is old.updatetime "
                 "and new.updateopid is old.updateopid); end");
    s << QStringLiteral("create temp trigger policy_notice_delete before delete on main.oa_callboard") +
             when + rule("noticeDelete") + QStringLiteral(" where old.opid is not policy_op(); end");
    s << QStringLiteral("create temp trigger policy_note_insert before insert on main.oa_note") + when +
             rule("othersName") + QStringLiteral(" where new.opid is not policy_op(); end");
    s << QStringLiteral("create temp trigger policy_note_update before update on main.oa_note") + when +
             rule("noteChange") +
             QStringLiteral(" where old.opid is not policy_op() or new.opid is not policy_op(); end");
    s << QStringLiteral("create temp trigger policy_note_delete before delete on main.oa_note") + when +
             rule("noteDelete") + QStringLiteral(" where old.opid is not policy_op(); end");
    // Confidential files: only holders of the right set, clear or delete the flag's rows.
    s << QStringLiteral("create temp trigger policy_file_insert before insert on main.aa_picfile") + when +
             rule("confidential") + QStringLiteral(" where coalesce(new.bm, 0) <> 0 and not ") +
             confidential + QStringLiteral("; end");
    s << QStringLiteral("create temp trigger policy_file_update before update on main.aa_picfile") + when +
             rule("confidential") +
             QStringLiteral(" where (coalesce(old.bm, 0) <> 0 or coalesce(new.bm, 0) <> 0) and not ") +
             confidential + QStringLiteral("; end");
    s << QStringLiteral("create temp trigger policy_file_delete before delete on main.aa_picfile") + when +
             rule("confidential") + QStringLiteral(" where coalesce(old.bm, 0) <> 0 and not ") +
             confidential + QStringLiteral("; end");
    // A stopped operator, one who may no longer log in and one whose password changed
    // keep no session, whoever wrote it.
    s << QStringLiteral(
        "create temp trigger policy_staff_sessions after update on main.aa_staff when "
        "(coalesce(new.useflag, 0) <> 0 and coalesce(old.useflag, 0) = 0) or (coalesce(new.loginflag_p, 0) = "
        "0 "
        "and coalesce(old.loginflag_p, 0) <> 0) or new.pwdhash is not old.pwdhash begin select "
        "policy_end_sessions(new.staffid); end");
    s << QStringLiteral("create temp trigger policy_staff_gone after delete on main.aa_staff begin select "
                        "policy_end_sessions(old.staffid); end");
    return s;
}
