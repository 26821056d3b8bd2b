#include "masterdata/MasterDataWindowFactories.h"

#include "core/WindowFactoryRegistry.h"
#include "masterdata/TFrm_AA_GoodsEdit1.h"
#include "masterdata/TFrm_AA_PatchEdit1.h"
#include "masterdata/TFrm_Clt_TreeList.h"
#include "platform/grid/DataGrid.h"

#include <QPushButton>
#include <QVariantMap>

void RegisterMasterDataWindows(WindowFactoryRegistry &registry)
{
    registry.add(MasterDataWindowNames::GoodsEdit, [](QWidget *owner, const QVariantMap &m) {
        auto *w = new TFrm_AA_GoodsEdit1(owner);
        w->EditFlag = m.value(QStringLiteral("EditFlag")).toInt();
        w->HostView = qobject_cast<DataGrid *>(m.value(QStringLiteral("HostView")).value<QObject *>());
        w->DefaultGroupID = m.value(QStringLiteral("DefaultGroupID")).toInt();
        w->DefaultGroupName = m.value(QStringLiteral("DefaultGroupName")).toString();
        w->InitialName = m.value(QStringLiteral("InitialName")).toString();
        // An editing opener shows the window without "保存新增".
        if (w->EditFlag == 1)
            w->BitBtn1->hide();
        return w;
    });
    registry.add(MasterDataWindowNames::PatchEdit, [](QWidget *owner, const QVariantMap &m) {
        auto *w = new TFrm_AA_PatchEdit1(owner);
        w->PatchMode = m.value(QStringLiteral("PatchMode")).toInt();
        return w;
    });
    registry.add(MasterDataWindowNames::TreeList, [](QWidget *owner, const QVariantMap &m) {
        auto *w = new TFrm_Clt_TreeList(owner);
        w->PickMode = m.value(QStringLiteral("PickMode")).toInt();
        w->TreeTable = m.value(QStringLiteral("TreeTable")).toString();
        w->TreeKeyField = m.value(QStringLiteral("TreeKeyField")).toString();
        if (w->PickMode == 1)
            w->PreparePickMode();
        return w;
    });
}
