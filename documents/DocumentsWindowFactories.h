#pragma once

#include <QString>

class WindowFactoryRegistry;

// The class names under which the windows of delivery notes and receipts are made through
// WindowFactoryRegistry, and their registration (app/ calls it at start; tests too).
namespace DocumentsWindowNames {
inline const QString ModalAdd1 = QStringLiteral("TFrm_AA_ModalAdd1");
inline const QString ModalEdit1 = QStringLiteral("TFrm_AA_ModalEdit1");
inline const QString SaleQuery1 = QStringLiteral("TFrm_SS_SaleQuery1");
inline const QString HistoryPrice1 = QStringLiteral("TFrm_Clt_HistoryPrice1");
inline const QString ChargeEdit1 = QStringLiteral("TFrm_SS_ChargeEdit1");
inline const QString ChargeQuery1 = QStringLiteral("TFrm_SS_ChargeQuery1");
inline const QString ChargeQuery2 = QStringLiteral("TFrm_SS_ChargeQuery2");
} // namespace DocumentsWindowNames

void RegisterDocumentsWindows(WindowFactoryRegistry &registry);
