#pragma once

#include <QString>

class WindowFactoryRegistry;

// The class names under which the staff, rights and office windows are made through
// WindowFactoryRegistry, and their registration (app/ calls it at start; tests too).
namespace StaffWindowNames {
inline const QString StaffEdit = QStringLiteral("TFrm_AA_StaffEdit1");
inline const QString StaffSelect = QStringLiteral("TFrm_Clt_StaffSelect1");
inline const QString DepartmentList = QStringLiteral("TFrm_Clt_DepartmentList");
inline const QString DepartmentEdit = QStringLiteral("TFrm_Clt_DepartmentEdit1");
inline const QString CallboardList = QStringLiteral("TFrm_Clt_CallboardList");
inline const QString CallboardQuery = QStringLiteral("TFrm_Clt_CallboardQuery1");
inline const QString NoteList = QStringLiteral("TFrm_Clt_NoteList");
inline const QString OpLog = QStringLiteral("TFrm_Clt_OpLog");
inline const QString SysLog = QStringLiteral("TFrm_Clt_SysLog");       // a tabbed child
inline const QString StaffList = QStringLiteral("TFrm_Clt_StaffList"); // a tabbed child
} // namespace StaffWindowNames

void RegisterStaffWindows(WindowFactoryRegistry &registry);
