/*
 * Ties window names to functions that build the windows, so that an opener needs only a name and a
 * map of values. A maker creates the window with the given owner, copies the map's values into its
 * public members and returns it without showing it. The members are therefore filled after the
 * constructor has run but before the opener can show the window. A key absent from the map gives
 * 0, an empty text or a null grid, except where a default is passed to value().
 */
#include "masterdata/MasterDataWindowFactories.h"

#include "core/runtime/WindowFactoryRegistry.h"
#include "masterdata/TFrm_AA_BaseEdit1.h"
#include "masterdata/TFrm_AA_BaseList.h"
#include "masterdata/TFrm_AA_CompanyEdit1.h"
#include "masterdata/TFrm_AA_CompanyList.h"
#include "masterdata/TFrm_AA_GoodsEdit1.h"
#include "masterdata/TFrm_AA_GoodsList.h"
#include "masterdata/TFrm_AA_PatchEdit1.h"
#include "masterdata/TFrm_Clt_GoodsSel1.h"
#include "masterdata/TFrm_Clt_TreeList.h"
#include "platform/grid/DataGrid.h"

#include <QPushButton>
#include <QVariantMap>

namespace {
// The grid travels in the map as an object pointer. A missing key, or an object that is not a
// DataGrid, gives null, so the window has to cope with having no host grid.
DataGrid *masterDataHostView(const QVariantMap &m)
{
    return qobject_cast<DataGrid *>(m.value(QStringLiteral("HostView")).value<QObject *>());
}
} // namespace

void RegisterMasterDataWindows(WindowFactoryRegistry &registry)
{
    // Without an EditFlag in the map toInt gives 0, which opens the window for adding a record.
    registry.add(MasterDataWindowNames::GoodsEdit, [](QWidget *owner, const QVariantMap &m) {
        auto *w = new TFrm_AA_GoodsEdit1(owner);
        w->EditFlag = m.value(QStringLiteral("EditFlag")).toInt();
        w->HostView = masterDataHostView(m);
        w->DefaultGroupID = m.value(QStringLiteral("DefaultGroupID")).toInt();
        w->DefaultGroupName = m.value(QStringLiteral("DefaultGroupName")).toString();
        w->InitialName = m.value(QStringLiteral("InitialName")).toString();
        // An editing opener shows the window without "保存新增".
        if (w->EditFlag == 1)
            w->BitBtn1->hide();
        return w;
    });
    registry.add(MasterDataWindowNames::CompanyEdit, [](QWidget *owner, const QVariantMap &m) {
        auto *w = new TFrm_AA_CompanyEdit1(owner);
        w->EditFlag = m.value(QStringLiteral("EditFlag")).toInt();
        w->HostView = masterDataHostView(m);
        w->DefaultGroupID = m.value(QStringLiteral("DefaultGroupID")).toInt();
        w->DefaultGroupName = m.value(QStringLiteral("DefaultGroupName")).toString();
        w->InitialName = m.value(QStringLiteral("InitialName")).toString();
        return w;
    });
    registry.add(MasterDataWindowNames::BaseEdit, [](QWidget *owner, const QVariantMap &m) {
        auto *w = new TFrm_AA_BaseEdit1(owner);
        w->DictTable = m.value(QStringLiteral("DictTable")).toString();
        // The default "name" applies only when the key is absent; an empty text passed by the
        // opener is taken as it is.
        w->DictNameField = m.value(QStringLiteral("DictNameField"), QStringLiteral("name")).toString();
        w->DictKeyField = m.value(QStringLiteral("DictKeyField")).toString();
        w->DictFieldCaption = m.value(QStringLiteral("DictFieldCaption")).toString();
        w->DictKindCaption = m.value(QStringLiteral("DictKindCaption")).toString();
        w->EditFlag = m.value(QStringLiteral("EditFlag")).toInt();
        w->HostView = masterDataHostView(m);
        w->InitialName = m.value(QStringLiteral("InitialName")).toString();
        return w;
    });
    registry.add(MasterDataWindowNames::BaseList,
                 [](QWidget *owner, const QVariantMap &) { return new TFrm_AA_BaseList(owner); });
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
        // The table and the key field are set first, then the pick mode is prepared, the same
        // order as in MasterListBatch::PickCategory.
        if (w->PickMode == 1)
            w->PreparePickMode();
        return w;
    });
    // The two list windows are registered through addChild instead of add, and take nothing from
    // the map.
    registry.addChild(MasterDataWindowNames::CompanyList,
                      [](QWidget *owner, const QVariantMap &) { return new TFrm_AA_CompanyList(owner); });
    registry.addChild(MasterDataWindowNames::GoodsList,
                      [](QWidget *owner, const QVariantMap &) { return new TFrm_AA_GoodsList(owner); });
    // The editor's 批量选择产品: the lines go into the line grid's table.
    registry.add(MasterDataWindowNames::GoodsSel, [](QWidget *owner, const QVariantMap &m) {
        auto *w = new TFrm_Clt_GoodsSel1(owner);
        w->CompanyID = m.value(QStringLiteral("CompanyID")).toLongLong();
        w->LineGrid = qobject_cast<DataGrid *>(m.value(QStringLiteral("LineGrid")).value<QObject *>());
        // The table is taken from the grid and not passed separately, so the two belong together;
        // without a grid LineTable is null.
        w->LineTable = w->LineGrid ? w->LineGrid->table() : nullptr;
        return w;
    });
}
