/*
 * Registers one factory per attachment window under its class name, so that a window can be made
 * from a name and a map of values. Each factory constructs the window with the given owner, copies
 * the map entries it knows into the window's public fields and returns it without showing it. A
 * key absent from the map raises no error: the field becomes 0, an empty string or a null table.
 */
#include "attachments/AttachmentsWindowFactories.h"

#include "attachments/TFrm_Clt_InputFile1.h"
#include "attachments/TFrm_Clt_PicFile1.h"
#include "attachments/TFrm_Clt_PicFile2.h"
#include "attachments/TFrm_Clt_PicFile3.h"
#include "attachments/TFrm_Clt_PicFileDoc.h"
#include "attachments/TFrm_Clt_PicFileExcel.h"
#include "attachments/TFrm_Clt_PicFilePDF.h"
#include "core/runtime/WindowFactoryRegistry.h"
#include "platform/data/MemTable.h"

#include <QVariantMap>

namespace {
// The shared list table travels as a pointer: the viewer works on the opener's table.
MemTable *attachmentsTable(const QVariantMap &members)
{
    // The cast from void * checks nothing, so the opener must have stored a MemTable * converted
    // to void *, not a pointer to some other type. Only the pointer is passed on, so the table has
    // to stay alive for as long as the viewer uses it.
    return static_cast<MemTable *>(members.value(QStringLiteral("FDM_Master1")).value<void *>());
}

// Serves the viewers that need just these three values. A Viewer must derive from QDialog, take
// the owner in its constructor and have public FileUid, FDM_Master1 and PicFileID fields;
// otherwise its registration below does not compile.
template <typename Viewer> QDialog *makeFileViewer(QWidget *owner, const QVariantMap &members)
{
    auto *w = new Viewer(owner);
    w->FileUid = members.value(QStringLiteral("FileUid")).toString();
    w->FDM_Master1 = attachmentsTable(members);
    w->PicFileID = members.value(QStringLiteral("PicFileID")).toInt();
    return w;
}
} // namespace

void RegisterAttachmentsWindows(WindowFactoryRegistry &registry)
{
    registry.add(AttachmentsWindowNames::PicFile1,
                 [](QWidget *owner, const QVariantMap &members) -> QDialog * {
                     auto *w = new TFrm_Clt_PicFile1(owner);
                     w->ReferBillType = members.value(QStringLiteral("ReferBillType")).toInt();
                     w->ReferMasterID = members.value(QStringLiteral("ReferMasterID")).toInt();
                     w->ReferDetailID = members.value(QStringLiteral("ReferDetailID")).toInt();
                     return w;
                 });
    // Takes ReferBillType besides the three values of makeFileViewer, hence a factory of its own.
    registry.add(AttachmentsWindowNames::PicFile2,
                 [](QWidget *owner, const QVariantMap &members) -> QDialog * {
                     auto *w = new TFrm_Clt_PicFile2(owner);
                     w->ReferBillType = members.value(QStringLiteral("ReferBillType")).toInt();
                     w->FileUid = members.value(QStringLiteral("FileUid")).toString();
                     w->FDM_Master1 = attachmentsTable(members);
                     w->PicFileID = members.value(QStringLiteral("PicFileID")).toInt();
                     return w;
                 });
    registry.add(AttachmentsWindowNames::PicFile3,
                 [](QWidget *owner, const QVariantMap &members) -> QDialog * {
                     auto *w = new TFrm_Clt_PicFile3(owner);
                     w->ReferBillType = members.value(QStringLiteral("ReferBillType")).toInt();
                     w->ReferMasterID = members.value(QStringLiteral("ReferMasterID")).toInt();
                     w->ReferDetailID = members.value(QStringLiteral("ReferDetailID")).toInt();
                     w->EditFlag = members.value(QStringLiteral("EditFlag")).toInt();
                     w->EditCondition = members.value(QStringLiteral("EditCondition")).toString();
                     return w;
                 });
    registry.add(AttachmentsWindowNames::PicFilePDF, &makeFileViewer<TFrm_Clt_PicFilePDF>);
    registry.add(AttachmentsWindowNames::PicFileDoc, &makeFileViewer<TFrm_Clt_PicFileDoc>);
    registry.add(AttachmentsWindowNames::PicFileExcel, &makeFileViewer<TFrm_Clt_PicFileExcel>);
    registry.add(AttachmentsWindowNames::InputFile1,
                 [](QWidget *owner, const QVariantMap &members) -> QDialog * {
                     auto *w = new TFrm_Clt_InputFile1(owner);
                     w->ReferBillType = members.value(QStringLiteral("ReferBillType")).toInt();
                     return w;
                 });
}
