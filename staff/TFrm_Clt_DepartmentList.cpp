/*
 * Fits the shared list window to departments: the setup gives it the table, sort order, right
 * codes and grid columns, and createEditor gives it the matching record editor.
 */
#include "staff/TFrm_Clt_DepartmentList.h"

#include "staff/TFrm_Clt_DepartmentEdit1.h"

namespace {
FixedListWindow::Setup departmentListSetup()
{
    FixedListWindow::Setup s;
    s.caption = QStringLiteral("部门目录");
    s.readTable = QStringLiteral("aa_department");
    s.sort = QStringLiteral("name asc");
    s.writeTable = QStringLiteral("aa_department");
    s.keyField = QStringLiteral("departmentid");
    // The add and edit codes also stand in the department editor's setup; change them in both
    // places, or the list and its editor would ask for different rights.
    s.addRight = QStringLiteral("0100203");
    s.editRight = QStringLiteral("0100204");
    s.deleteRight = QStringLiteral("0100205");
    s.exportRight = QStringLiteral("0100210");
    s.columns = {GridColumn::make(QStringLiteral("name"), QStringLiteral("名称"), 150),
                 GridColumn::make(QStringLiteral("namecode"), QStringLiteral("助记码"), 80),
                 GridColumn::make(QStringLiteral("controller"), QStringLiteral("负责人"), 80),
                 GridColumn::make(QStringLiteral("billmark"), QStringLiteral("单据代号"), 80),
                 GridColumn::make(QStringLiteral("remark"), QStringLiteral("备注"), 160),
                 GridColumn::make(QStringLiteral("useflag"), QStringLiteral("停用标志"), 80,
                                  GridEditorKind::CheckBox)};
    return s;
}
} // namespace

TFrm_Clt_DepartmentList::TFrm_Clt_DepartmentList(QWidget *owner)
    : FixedListWindow(departmentListSetup(), owner)
{
    setObjectName(QStringLiteral("Frm_Clt_DepartmentList"));
}

FixedRecordEditor *TFrm_Clt_DepartmentList::createEditor()
{
    return new TFrm_Clt_DepartmentEdit1(this);
}
