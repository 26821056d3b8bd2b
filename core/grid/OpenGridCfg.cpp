/*
 * Checks the right, then runs the settings dialog and returns its CfgChanged flag.
 */
#include "core/grid/OpenGridCfg.h"

#include "core/session/Rights.h"
#include "core/grid/TFrm_Clt_GridCfg.h"
#include "core/session/WindowUtils.h"

bool OpenGridCfg(const QString &gridName)
{
    if (!HasRight(QStringLiteral("0102603"))) {
        ShowInfo(QStringLiteral(
            "操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在员工目录->员工资料->"
            "表格列配置中添加【新增】权限！"));
        return false;
    }
    TFrm_Clt_GridCfg dialog(nullptr);
    // Must be set before exec, because showing the dialog starts loading for this name.
    dialog.CfgGridName = gridName;
    dialog.exec();
    return dialog.CfgChanged;
}
