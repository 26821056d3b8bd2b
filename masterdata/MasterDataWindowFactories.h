#pragma once

#include <QString>

class WindowFactoryRegistry;

// The class names under which the master-data windows are made through
// WindowFactoryRegistry, and their registration (app/ calls it at start; tests too).
namespace MasterDataWindowNames {
inline const QString GoodsEdit = QStringLiteral("TFrm_AA_GoodsEdit1");
inline const QString CompanyEdit = QStringLiteral("TFrm_AA_CompanyEdit1");
inline const QString BaseEdit = QStringLiteral("TFrm_AA_BaseEdit1");
inline const QString BaseList = QStringLiteral("TFrm_AA_BaseList");
inline const QString PatchEdit = QStringLiteral("TFrm_AA_PatchEdit1");
inline const QString TreeList = QStringLiteral("TFrm_Clt_TreeList");
inline const QString CompanyList = QStringLiteral("TFrm_AA_CompanyList");
inline const QString GoodsList = QStringLiteral("TFrm_AA_GoodsList");
inline const QString GoodsSel = QStringLiteral("TFrm_Clt_GoodsSel1");
} // namespace MasterDataWindowNames

void RegisterMasterDataWindows(WindowFactoryRegistry &registry);
