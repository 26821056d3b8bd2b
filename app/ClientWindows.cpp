/*
 * Wires the layers of the program together at start-up. The shared window-factory registry is
 * filled first, then routines for the maintenance commands, bill printing, the wait window and the
 * print-style sync are handed to the places that will call them. The lambdas only get stored here:
 * a window is built when its factory is run with an owner, and a command routine runs when it is
 * given a main window.
 */
#include "app/ClientWindows.h"

#include "attachments/AttachmentsWindowFactories.h"
#include "core/runtime/PrintBillRoute.h"
#include "core/runtime/SharedWaitWindow.h"
#include "core/runtime/WindowFactoryRegistry.h"
#include "documents/DocumentsWindowFactories.h"
#include "import/ImportWindowFactories.h"
#include "masterdata/MasterDataWindowFactories.h"
#include "printing/PrintEngine.h"
#include "printing/PrintStyleSync.h"
#include "printing/TFrm_Clt_FrxExport1.h"
#include "printing/TFrm_PR_PrintCfgList.h"
#include "reports/ReportsWindowFactories.h"
#include "shell/MainMaintenance.h"
#include "shell/SettingsWindowFactories.h"
#include "shell/TFrm_Clt_UpdateLog.h"
#include "shell/TFrm_Main.h"
#include "shell/TFrm_PC_UpdateVer.h"
#include "shell/TFrm_WaitLoading1.h"
#include "shell/TFrm_XT_Welcome.h"
#include "staff/StaffWindowFactories.h"

#include <QVariantMap>

void RegisterClientWindows()
{
    // One registry object, taken by reference: the functions of the layers below and the add calls
    // further down all fill the same instance.
    WindowFactoryRegistry &windows = WindowFactoryRegistry::instance();
    RegisterSettingsWindows(windows);
    RegisterAttachmentsWindows(windows);
    RegisterDocumentsWindows(windows);
    RegisterMasterDataWindows(windows);
    RegisterStaffWindows(windows);
    RegisterImportWindows(windows);
    RegisterReportsWindows(windows);
    // The class name is the key of the factory. The parameter map is ignored, so the window gets
    // nothing but its owner.
    windows.addChild(QStringLiteral("TFrm_XT_Welcome"),
                     [](QWidget *owner, const QVariantMap &) { return new TFrm_XT_Welcome(owner); });
    windows.addChild(QStringLiteral("TFrm_Clt_UpdateLog"),
                     [](QWidget *owner, const QVariantMap &) { return new TFrm_Clt_UpdateLog(owner); });
    windows.add(QStringLiteral("TFrm_PC_UpdateVer"),
                [](QWidget *owner, const QVariantMap &) { return new TFrm_PC_UpdateVer(owner); });
    windows.add(QStringLiteral("TFrm_PR_PrintCfgList"),
                [](QWidget *owner, const QVariantMap &) { return new TFrm_PR_PrintCfgList(owner); });
    windows.add(QStringLiteral("TFrm_Clt_FrxExport1"),
                [](QWidget *owner, const QVariantMap &) { return new TFrm_Clt_FrxExport1(owner); });

    // The maintenance commands run on one helper object per main window.
    const auto maintenance = [](TFrm_Main *main) {
        // An empty name matches any child of this type, so the helper created by the first command
        // is found again by the next one. Deeper descendants are not searched.
        auto *m = main->findChild<MainMaintenance *>(QString(), Qt::FindDirectChildrenOnly);
        return m ? m : new MainMaintenance(main, main);
    };
    const struct
    {
        const char *command;
        int flag;
    } refreshes[] = {{"B_T_Sxst", 0}, {"B_T_Sxzjz", 1}, {"B_T_Sxspm", 2}, {"B_T_Sxdnsj", 3}};
    for (const auto &r : refreshes) {
        // Copied into a plain int for the capture, because the table is local and gone by the time
        // a command runs. B_T_Sxspm, for example, ends in StartRefresh(2).
        const int flag = r.flag;
        TFrm_Main::SetCommandRoutine(QString::fromLatin1(r.command), [maintenance, flag](TFrm_Main *main) {
            maintenance(main)->StartRefresh(flag);
        });
    }
    TFrm_Main::SetCommandRoutine(QStringLiteral("B_T_Bfsj"),
                                 [maintenance](TFrm_Main *main) { maintenance(main)->StartBackup(); });

    SetPrintBillRoutine(&PrintBill);
    SetSharedWaitHandlers(&TFrm_WaitLoading1::showShared, &TFrm_WaitLoading1::hideShared);
    // The table and the client arrive by reference, so the sync works on the caller's own objects,
    // and its result goes back unchanged.
    TFrm_XT_Welcome::SetStyleSync([](int clearAll, MemTable &styles, HttpClient &client) {
        return SyncPrintStyles(clearAll, styles, client);
    });
}
