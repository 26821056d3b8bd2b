/*
 * Builds the fixed list of commands that describes the client's menu as data. Small builder
 * functions each produce one kind of entry, and wrappers such as importing() and admin() take a
 * finished entry by value and return it with one aspect changed, so they can be nested around any
 * builder. makeTable() combines them into the list, table() keeps the single copy of it, and
 * find() searches that copy by name.
 */
#include "shell/MainCommand.h"

namespace {
using Check = MainCommand::Check;
using Opens = MainCommand::Opens;

// A null right means the command needs no check; otherwise the code is kept as text, which
// preserves its leading zero. modal() builds on this function, so a change here reaches the
// dialogs as well.
MainCommand tabbed(const char16_t *name, const char16_t *caption, const char *right, const char *window)
{
    MainCommand c;
    c.name = QString::fromUtf16(name);
    c.caption = QString::fromUtf16(caption);
    c.check = right ? Check::Right : Check::None;
    c.right = right ? QString::fromLatin1(right) : QString();
    c.opens = Opens::Tabbed;
    c.window = QString::fromLatin1(window);
    return c;
}

// Takes everything from tabbed() and then changes how the window opens. The members are property
// names with their values, which let one window class serve several commands.
MainCommand modal(const char16_t *name, const char16_t *caption, const char *right, const char *window,
                  QVariantMap members = {})
{
    MainCommand c = tabbed(name, caption, right, window);
    c.opens = Opens::Modal;
    c.members = std::move(members);
    return c;
}

// Leaves check and opens at the defaults of the struct, None and Own, and the window name empty.
// Changing those defaults would therefore change each entry made here.
MainCommand own(const char16_t *name, const char16_t *caption)
{
    MainCommand c;
    c.name = QString::fromUtf16(name);
    c.caption = QString::fromUtf16(caption);
    return c;
}

// Carries no window name, since a routine is reached through its command name; the null right
// works as in tabbed().
MainCommand routine(const char16_t *name, const char16_t *caption, const char *right)
{
    MainCommand c = own(name, caption);
    c.opens = Opens::Routine;
    c.check = right ? Check::Right : Check::None;
    c.right = right ? QString::fromLatin1(right) : QString();
    return c;
}

// Wrapped around the import dialogs, so that the idle lock does not strike while one of them is
// open.
MainCommand importing(MainCommand c)
{
    c.pausesIdleLock = true;
    return c;
}

// Needed where two commands share a window class: both type lists open TFrm_Clt_TreeList and are
// told apart by this caption.
MainCommand captioned(MainCommand c, const char16_t *windowCaption)
{
    c.windowCaption = QString::fromUtf16(windowCaption);
    return c;
}

// Replaces whatever check the builder chose and drops its right code, so that no unused code stays
// in the entry.
MainCommand admin(MainCommand c)
{
    c.check = Check::Admin;
    c.right.clear();
    return c;
}

// The order of the entries is the order of the menu, so a new command belongs inside its own
// group. Names must be unique because find() stops at the first match, whereas captions may
// repeat: 退出系统 appears twice.
QList<MainCommand> makeTable()
{
    // The keys must match the property names of the opened window exactly; sharing them here keeps
    // the entries from drifting apart in spelling.
    const QString pick = QStringLiteral("PickMode");
    const QString key = QStringLiteral("TreeKeyField");
    const QString table = QStringLiteral("TreeTable");
    const QString input = QStringLiteral("InputFlag");
    return {
        // 基础数据
        modal(u"B_B_BaseList", u"系统字典", "0100102", "TFrm_AA_BaseList"),
        modal(u"B_B_DepartmentList", u"部门目录", "0100202", "TFrm_Clt_DepartmentList"),
        tabbed(u"B_B_StaffList", u"员工目录", "0100302", "TFrm_Clt_StaffList"),
        captioned(modal(u"B_B_CustomerType", u"客户分类", "0100502", "TFrm_Clt_TreeList",
                        {{pick, 0},
                         {key, QStringLiteral("companytypeid")},
                         {table, QStringLiteral("aa_companytype")}}),
                  u"客户分类"),
        tabbed(u"B_B_CustomerList", u"客户目录", "0100602", "TFrm_AA_CompanyList"),
        importing(modal(u"B_B_CustomerInput", u"导入客户", "0100703", "TFrm_Clt_InputData1", {{input, 2}})),
        captioned(
            modal(u"B_B_GoodsType", u"产品分类", "0100802", "TFrm_Clt_TreeList",
                  {{pick, 0}, {key, QStringLiteral("goodstypeid")}, {table, QStringLiteral("aa_goodstype")}}),
            u"产品分类"),
        tabbed(u"B_B_GoodsList", u"产品目录", "0100902", "TFrm_AA_GoodsList"),
        own(u"B_B_Input_Goods", u"导入产品"),
        importing(modal(u"B_B_Input_GoodsInfo", u"产品资料", "0101103", "TFrm_Clt_InputData1", {{input, 0}})),
        importing(modal(u"B_B_Input_GoodsPic1", u"产品图文", "0101203", "TFrm_Clt_InputFile1",
                        {{QStringLiteral("ReferBillType"), 0}})),
        own(u"B_B_Close1", u"退出系统"),
        // 业务
        tabbed(u"B_S_NewShd", u"送货开单", "0101302", "TFrm_AA_ModalAdd1"),
        importing(
            modal(u"B_S_Input_Bill", u"批量导入送货单", "0101403", "TFrm_Clt_InputData1", {{input, 3}})),
        tabbed(u"B_S_BillCx", u"送货查询", "0101502", "TFrm_SS_SaleQuery1"),
        tabbed(u"B_S_Dskshd", u"待收款送货单", "0101602", "TFrm_SS_ChargeQuery1"),
        tabbed(u"B_S_Skcx", u"收款查询", "0101702", "TFrm_SS_ChargeQuery2"),
        // 统计
        tabbed(u"B_J_Shmxtj", u"送货明细统计", "0101802", "TFrm_RE_SS_SaleDetail1"),
        tabbed(u"B_J_Shhztj", u"送货汇总统计", "0101902", "TFrm_RE_SS_SaleTotal1"),
        tabbed(u"B_J_Skmxtj", u"收款明细统计", "0102002", "TFrm_RE_SS_ChargeDetail1"),
        tabbed(u"B_J_Skhztj", u"收款汇总统计", "0102102", "TFrm_RE_SS_ChargeTotal1"),
        // 办公
        modal(u"B_A_Jsb", u"记事本", "0102202", "TFrm_Clt_NoteList"),
        modal(u"B_A_Nbgg", u"内部公告", "0102302", "TFrm_Clt_CallboardList"),
        modal(u"B_A_Dypz", u"打印配置", "0102402", "TFrm_PR_PrintCfgList"),
        // 工具
        modal(u"B_T_Wdsz", u"我的设置", nullptr, "TFrm_Clt_MyCfg"),
        routine(u"B_T_Bfsj", u"备份数据", "0102503"),
        routine(u"B_T_Sxst", u"刷新视图", nullptr),
        routine(u"B_T_Sxzjz", u"刷新主键值", nullptr),
        routine(u"B_T_Sxspm", u"刷新首拼码", nullptr),
        routine(u"B_T_Sxdnsj", u"刷新电脑时间", nullptr),
        own(u"B_T_Azml", u"安装目录"),
        own(u"B_T_Jsq", u"计算器"),
        // 窗口
        own(u"B_C_Cd", u"层叠"),
        own(u"B_C_Pp", u"平铺"),
        own(u"B_C_Pltb", u"排列图标"),
        own(u"B_C_Qbgb", u"全部关闭"),
        own(u"B_C_Qbzxh", u"全部最小化"),
        // 帮助
        modal(u"B_M_Update", u"在线升级", nullptr, "TFrm_PC_UpdateVer"),
        tabbed(u"B_M_Updatelog", u"升级日志", nullptr, "TFrm_Clt_UpdateLog"),
        own(u"B_M_Zswj", u"使用说明"),
        own(u"B_M_URL", u"官方网站"),
        modal(u"B_M_About", u"关于我们", nullptr, "TFrm_About"),
        // 系统 (application menu)
        admin(modal(u"B_S_SysSet", u"系统设置", nullptr, "TFrm_Clt_SysCfg")),
        admin(tabbed(u"B_S_SysLog", u"系统日志", nullptr, "TFrm_Clt_SysLog")),
        own(u"B_S_ConCfg", u"服务器配置"),
        modal(u"B_S_EditMyPWD", u"更改登陆密码", nullptr, "TFrm_Clt_UserChangePWD"),
        own(u"B_S_ChangeOP", u"更换操作员"),
        own(u"B_S_Lock", u"离开锁定"),
        own(u"B_S_ChangeAct", u"更换账套"),
        own(u"B_S_Close2", u"退出系统"),
    };
}
} // namespace

const QList<MainCommand> &MainCommand::table()
{
    // Built on the first call and kept until the program ends, so references and pointers into the
    // list stay valid.
    static const QList<MainCommand> commands = makeTable();
    return commands;
}

// Compares the full name, case included, entry by entry. The pointer refers into the shared list
// and must not be deleted.
const MainCommand *MainCommand::find(const QString &name)
{
    for (const MainCommand &c : table())
        if (c.name == name)
            return &c;
    return nullptr;
}
