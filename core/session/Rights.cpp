/*
 * Decides what the operator may do from the role text and granted codes in the session. HasRight
 * is the central test: it lets administrators through first and otherwise looks the code up among
 * those cut from RightDetail. CheckRight and CheckAdministrator add a message box on refusal,
 * whose text is made by decoding the code back into its module and operation names. The order of
 * the two name lists therefore fixes what each number in a code means.
 */
#include "core/session/Rights.h"

#include "core/session/Session.h"
#include "core/session/WindowUtils.h"

namespace {
constexpr int kCodeLength = 7;

const QString kAdministrator = QStringLiteral("管理员权限");
const QString kRefusalHead = QStringLiteral("操作被阻止！\r\n原因：您没有此项权限！\r\n建议：");

// Only ASCII letters and digits count; QChar's own letter test would also accept Chinese
// characters and so join them to a code.
bool isCodeChar(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// Module and operation of a well-formed code, else -1.
int moduleOf(const QString &code)
{
    // "zqvsoft" has the right length but not the prefix, so it has no module and gets -1.
    if (code.size() != kCodeLength || !code.startsWith(QLatin1String("01")))
        return -1;
    bool ok = false;
    const int m = QStringView(code).mid(2, 3).toInt(&ok);
    // "0100902" gives 9; the upper bound follows the length of the module list.
    return ok && m >= 1 && m <= RightModules().size() ? m : -1;
}

int operationOf(const QString &code)
{
    if (moduleOf(code) < 0)
        return -1;
    bool ok = false;
    const int op = QStringView(code).mid(5, 2).toInt(&ok);
    // Operation numbers start at 2, so ten names allow 2 to 11.
    return ok && op >= 2 && op < 2 + RightOperations().size() ? op : -1;
}

// Two import commands name their module differently from the matrix.
QString refusalModuleName(const QString &code)
{
    if (code == QLatin1String("0101203"))
        return QStringLiteral("导入产品图文");
    if (code == QLatin1String("0100703"))
        return QStringLiteral("导入客户");
    const int m = moduleOf(code);
    return m > 0 ? RightModules().at(m - 1) : QString();
}
} // namespace

bool IsAdministrator()
{
    return session().RightName.contains(kAdministrator);
}

QSet<QString> GrantedRightCodes(const QString &rightDetail)
{
    QSet<QString> codes;
    qsizetype i = 0;
    const qsizetype n = rightDetail.size();
    while (i < n) {
        if (!isCodeChar(rightDetail.at(i))) {
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < n && isCodeChar(rightDetail.at(end)))
            ++end;
        // The run "01009020100903" yields "0100902" and "0100903", but never "0201009", which lies
        // across the two. A rest shorter than seven characters is dropped.
        for (qsizetype at = i; at + kCodeLength <= end; at += kCodeLength)
            codes.insert(rightDetail.mid(at, kCodeLength));
        i = end;
    }
    return codes;
}

bool HasRight(const QString &code)
{
    if (IsAdministrator())
        return true;
    // The text is split anew on each call, so a changed RightDetail takes effect at once.
    return GrantedRightCodes(session().RightDetail).contains(code);
}

QString DeptScopeCondition(const QString &prefix)
{
    const Session &s = session();
    // HasRight is true for administrators with every code, this restricting one included, so
    // without the second test they would be limited to one department.
    if (HasRight(RightCodes::DeptScope) && !IsAdministrator() && s.DeptID != 0)
        return prefix + QStringLiteral("departmentid=") + QString::number(s.DeptID);
    return QString();
}

const QStringList &RightModules()
{
    static const QStringList modules = {
        QStringLiteral("系统字典"),     QStringLiteral("部门目录"),     QStringLiteral("员工目录"),
        QStringLiteral("员工图文"),     QStringLiteral("客户分类"),     QStringLiteral("客户目录"),
        QStringLiteral("导入客户资料"), QStringLiteral("产品分类"),     QStringLiteral("产品目录"),
        QStringLiteral("产品图文"),     QStringLiteral("导入产品资料"), QStringLiteral("导入产品图片"),
        QStringLiteral("送货开单"),     QStringLiteral("导入送货单"),   QStringLiteral("送货查询"),
        QStringLiteral("待收款送货单"), QStringLiteral("收款查询"),     QStringLiteral("送货明细统计"),
        QStringLiteral("送货汇总统计"), QStringLiteral("收款明细统计"), QStringLiteral("收款汇总统计"),
        QStringLiteral("记事本"),       QStringLiteral("内部公告"),     QStringLiteral("打印配置"),
        QStringLiteral("备份数据"),     QStringLiteral("表格列配置"),   QStringLiteral("查看保密图文"),
        QStringLiteral("权限设置"),
    };
    return modules;
}

const QStringList &RightOperations()
{
    static const QStringList operations = {
        QStringLiteral("浏览"), QStringLiteral("新增"),   QStringLiteral("修改"), QStringLiteral("删除"),
        QStringLiteral("审核"), QStringLiteral("反审核"), QStringLiteral("作废"), QStringLiteral("反作废"),
        QStringLiteral("导出"), QStringLiteral("打印"),
    };
    return operations;
}

QString RightCode(int module, int operation)
{
    // Module 9 with operation 2 gives "0100902". The numbers are padded but not checked against
    // the lists.
    return QStringLiteral("01%1%2")
        .arg(module, 3, 10, QLatin1Char('0'))
        .arg(operation, 2, 10, QLatin1Char('0'));
}

QString RightRefusal(const QString &code, RefusalPath path)
{
    const int op = operationOf(code);
    // Operation 2 is the first name, at index 0. A code that cannot be decoded leaves the name
    // between the brackets empty.
    const QString operation = op > 0 ? RightOperations().at(op - 2) : QString();
    const QString where = path == RefusalPath::StaffRecord ? QStringLiteral("员工目录->员工资料->")
                                                           : QStringLiteral("基础数据->员工资料->");
    return kRefusalHead + QStringLiteral("请联系管理员在") + where + refusalModuleName(code) +
           QStringLiteral("中添加【") + operation + QStringLiteral("】权限！");
}

QString AdminRefusal()
{
    return kRefusalHead + QStringLiteral("增加管理员权限！");
}

bool CheckRight(const QString &code, RefusalPath path)
{
    if (HasRight(code))
        return true;
    // The box is shown here, so a caller only has to stop when it gets false.
    ShowInfo(RightRefusal(code, path));
    return false;
}

bool CheckAdministrator()
{
    if (IsAdministrator())
        return true;
    ShowInfo(AdminRefusal());
    return false;
}
