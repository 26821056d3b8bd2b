/*
 * Fills the registry with a maker for each staff and office window name. A maker builds the window
 * on the given owner, copies the named members of the caller's map into its public fields where it
 * takes any, and returns it, so the window has its inputs before it is shown. A name absent from
 * the map gives an invalid QVariant, which reads as 0, an empty text or a null pointer. SysLog and
 * StaffList go in through addChild, the others through add.
 */
#include "staff/StaffWindowFactories.h"

#include "core/runtime/WindowFactoryRegistry.h"
#include "platform/grid/DataGrid.h"
#include "staff/TFrm_AA_StaffEdit1.h"
#include "staff/TFrm_Clt_CallboardList.h"
#include "staff/TFrm_Clt_CallboardQuery1.h"
#include "staff/TFrm_Clt_DepartmentEdit1.h"
#include "staff/TFrm_Clt_DepartmentList.h"
#include "staff/TFrm_Clt_NoteList.h"
#include "staff/TFrm_Clt_OpLog.h"
#include "staff/TFrm_Clt_StaffList.h"
#include "staff/TFrm_Clt_StaffSelect1.h"
#include "staff/TFrm_Clt_SysLog.h"

#include <QVariantMap>

namespace {
// The map carries the grid as a QObject pointer. qobject_cast yields null when the entry is absent
// or is no DataGrid, so a window has to test HostView before it uses it.
DataGrid *staffHostView(const QVariantMap &members)
{
    return qobject_cast<DataGrid *>(members.value(QStringLiteral("HostView")).value<QObject *>());
}
} // namespace

void RegisterStaffWindows(WindowFactoryRegistry &registry)
{
    // The editor reads EditFlag and HostView in FormShow, at its first show, and the group and
    // name defaults when it puts up a blank record; setting them after that comes too late.
    registry.add(StaffWindowNames::StaffEdit, [](QWidget *owner, const QVariantMap &members) {
        auto *w = new TFrm_AA_StaffEdit1(owner);
        w->EditFlag = members.value(QStringLiteral("EditFlag")).toInt();
        w->HostView = staffHostView(members);
        w->DefaultGroupID = members.value(QStringLiteral("DefaultGroupID")).toLongLong();
        w->DefaultGroupName = members.value(QStringLiteral("DefaultGroupName")).toString();
        w->InitialName = members.value(QStringLiteral("InitialName")).toString();
        return w;
    });
    registry.add(StaffWindowNames::StaffSelect, [](QWidget *owner, const QVariantMap &members) {
        auto *w = new TFrm_Clt_StaffSelect1(owner);
        w->SelectMode = members.value(QStringLiteral("SelectMode")).toInt();
        w->SourceStaffID = members.value(QStringLiteral("SourceStaffID")).toLongLong();
        return w;
    });
    registry.add(StaffWindowNames::DepartmentList,
                 [](QWidget *owner, const QVariantMap &) { return new TFrm_Clt_DepartmentList(owner); });
    registry.add(StaffWindowNames::DepartmentEdit, [](QWidget *owner, const QVariantMap &members) {
        auto *w = new TFrm_Clt_DepartmentEdit1(owner);
        w->EditFlag = members.value(QStringLiteral("EditFlag")).toInt();
        w->HostView = staffHostView(members);
        w->InitialName = members.value(QStringLiteral("InitialName")).toString();
        return w;
    });
    registry.add(StaffWindowNames::CallboardList,
                 [](QWidget *owner, const QVariantMap &) { return new TFrm_Clt_CallboardList(owner); });
    registry.add(StaffWindowNames::CallboardQuery, [](QWidget *owner, const QVariantMap &members) {
        auto *w = new TFrm_Clt_CallboardQuery1(owner);
        // The digits of the link, as a whole number; anything else reads no notice.
        bool ok = false;
        // The text " 42 " gives 42, while "12a" fails to convert and "-5" fails the test for a
        // positive id, so both give 0.
        const qint64 id = members.value(QStringLiteral("CallboardID")).toString().trimmed().toLongLong(&ok);
        w->CallboardID = ok && id > 0 ? id : 0;
        return w;
    });
    registry.add(StaffWindowNames::NoteList,
                 [](QWidget *owner, const QVariantMap &) { return new TFrm_Clt_NoteList(owner); });
    registry.add(StaffWindowNames::OpLog, [](QWidget *owner, const QVariantMap &members) {
        auto *w = new TFrm_Clt_OpLog(owner);
        w->LogBillID = members.value(QStringLiteral("LogBillID")).toLongLong();
        w->LogFlag = members.value(QStringLiteral("LogFlag")).toInt();
        return w;
    });
    // Neither child takes members, so whatever the caller puts in the map is dropped.
    registry.addChild(StaffWindowNames::SysLog,
                      [](QWidget *owner, const QVariantMap &) { return new TFrm_Clt_SysLog(owner); });
    registry.addChild(StaffWindowNames::StaffList,
                      [](QWidget *owner, const QVariantMap &) { return new TFrm_Clt_StaffList(owner); });
}
