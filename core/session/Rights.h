#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

// What the logged-in operator may do, from the role text session().RightName and the
// granted codes session().RightDetail. A right code is seven characters: "01", the module
// number 001..028 and the operation number 02..11 ("0100902" is 产品目录 浏览). The code
// "zqvsoft" limits an operator who is no administrator to his own department's rows.

// The role text contains "管理员权限".
bool IsAdministrator();

// Administrators hold every right; others the codes granted in RightDetail. Codes are
// matched whole: RightDetail is split at every character that is no letter or digit and
// each run is cut into seven-character codes, so two adjacent codes never grant a third.
bool HasRight(const QString &code);

// The whole codes a RightDetail text grants.
QSet<QString> GrantedRightCodes(const QString &rightDetail);

// prefix + "departmentid=" + DeptID when the operator is limited to his department
// ("zqvsoft", no administrator, DeptID not 0); otherwise empty: no limit.
QString DeptScopeCondition(const QString &prefix);

// The module and operation names of the rights matrix, in its order.
const QStringList &RightModules();    // 28 names, modules 001..028
const QStringList &RightOperations(); // 10 names, operations 02..11
QString RightCode(int module, int operation);

// Which window refuses decides the path the refusal names.
enum class RefusalPath
{
    StaffRecord, // "员工目录->员工资料->": main window commands, editors, queries, reports
    BaseData,    // "基础数据->员工资料->": the lists, the lookup panels' buttons, the gallery
};

// The refusal for a right code and the one for commands reserved to the administrator;
// three lines joined by CR LF.
QString RightRefusal(const QString &code, RefusalPath path);
QString AdminRefusal();

// HasRight, showing the refusal in an information box when it fails.
bool CheckRight(const QString &code, RefusalPath path);
// IsAdministrator, showing the administrator refusal when it fails.
bool CheckAdministrator();

namespace RightCodes {
inline const QString DeptScope = QStringLiteral("zqvsoft");
inline const QString GoodsPicturesView = QStringLiteral("0101002");
inline const QString StaffPicturesView = QStringLiteral("0100402");
inline const QString ConfidentialPicturesView = QStringLiteral("0102702");
} // namespace RightCodes
