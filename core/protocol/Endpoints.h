/*
 * Holds the path pieces that name the server's operations, so that a request picks a constant
 * instead of spelling the path itself. Each constant is spelled like its text, so one search finds
 * both. Each text ends in a slash but has none in front, so the separator after the base address
 * has to come from elsewhere.
 */
#pragma once

#include <QString>

// The server's endpoint names; each is appended to SrvBaseUrl.
namespace Endpoint {
// As an inline variable this is one object for the whole program, however many source files
// include it; without inline, const would give each source file its own copy.
inline const QString AA_GetPackData = QStringLiteral("AA_GetPackData/");
inline const QString AA_Insert1 = QStringLiteral("AA_Insert1/");
inline const QString AA_Update1 = QStringLiteral("AA_Update1/");
inline const QString AA_Delete1 = QStringLiteral("AA_Delete1/");
inline const QString AA_YesNoDelBill = QStringLiteral("AA_YesNoDelBill/");
inline const QString AA_EditBill = QStringLiteral("AA_EditBill/");
inline const QString AA_EditMulit = QStringLiteral("AA_EditMulit/");
inline const QString AA_Tree1 = QStringLiteral("AA_Tree1/");
inline const QString AA_LinkSrv = QStringLiteral("AA_LinkSrv/");
inline const QString AA_GetLoginData = QStringLiteral("AA_GetLoginData/");
inline const QString AA_GetFile = QStringLiteral("AA_GetFile/");
inline const QString AA_GetFile_Thread = QStringLiteral("AA_GetFile_Thread/");
inline const QString AA_PostFile = QStringLiteral("AA_PostFile/");
inline const QString AA_InputFile = QStringLiteral("AA_InputFile/");
inline const QString AA_InputData = QStringLiteral("AA_InputData/");
inline const QString XT_LoginUser = QStringLiteral("XT_LoginUser/");
inline const QString XT_LoginPWD = QStringLiteral("XT_LoginPWD/");
inline const QString XT_GetUserInfo = QStringLiteral("XT_GetUserInfo/");
inline const QString XT_Refresh = QStringLiteral("XT_Refresh/");
inline const QString XT_BakMyData = QStringLiteral("XT_BakMyData/");
inline const QString XT_Warn = QStringLiteral("XT_Warn/");
inline const QString XT_ColCfg = QStringLiteral("XT_ColCfg/");
inline const QString XT_ColCopy = QStringLiteral("XT_ColCopy/");
inline const QString XT_RightCopy = QStringLiteral("XT_RightCopy/");
inline const QString PR_Print = QStringLiteral("PR_Print/");
inline const QString PR_File = QStringLiteral("PR_File/");
inline const QString PR_Warn = QStringLiteral("PR_Warn/");
inline const QString RE_Report = QStringLiteral("RE_Report/");
} // namespace Endpoint
