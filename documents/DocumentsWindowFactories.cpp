/*
 * Ties window class names to lambdas that build the windows on request. Entries made with add()
 * copy the members they are given into properties of the new window before returning it, so the
 * caller receives it already filled in; entries made with addChild() ignore the members. The two
 * names that build a BillQueryWindow differ in the descriptor passed to it.
 */
#include "documents/DocumentsWindowFactories.h"

#include "core/runtime/WindowFactoryRegistry.h"
#include "documents/BillQueryWindow.h"
#include "documents/ChargeQueryDescriptor.h"
#include "documents/SaleQueryDescriptor.h"
#include "documents/TFrm_AA_ModalAdd1.h"
#include "documents/TFrm_AA_ModalEdit1.h"
#include "documents/TFrm_Clt_HistoryPrice1.h"
#include "documents/TFrm_SS_ChargeEdit1.h"
#include "documents/TFrm_SS_ChargeQuery1.h"

#include <QVariantMap>

// Must run before a window is requested by one of these names, since the registry learns of them
// here.
void RegisterDocumentsWindows(WindowFactoryRegistry &registry)
{
    registry.addChild(DocumentsWindowNames::ModalAdd1,
                      [](QWidget *owner, const QVariantMap &) { return new TFrm_AA_ModalAdd1(owner); });
    registry.add(DocumentsWindowNames::ModalEdit1, [](QWidget *owner, const QVariantMap &members) {
        auto *w = new TFrm_AA_ModalEdit1(owner);
        // Each key is used as a Qt property name. Qt stores a key that matches no declared
        // property as a dynamic property and the result is not checked, so a renamed property
        // needs its callers' keys changed too.
        for (auto it = members.cbegin(); it != members.cend(); ++it)
            w->setProperty(it.key().toLatin1().constData(), it.value());
        return w;
    });
    registry.addChild(DocumentsWindowNames::SaleQuery1, [](QWidget *owner, const QVariantMap &) {
        // The descriptor is built anew for each window, so windows share no descriptor object.
        return new BillQueryWindow(SaleQueryDescriptor(), owner);
    });
    registry.add(DocumentsWindowNames::HistoryPrice1, [](QWidget *owner, const QVariantMap &members) {
        auto *w = new TFrm_Clt_HistoryPrice1(owner);
        for (auto it = members.cbegin(); it != members.cend(); ++it)
            w->setProperty(it.key().toLatin1().constData(), it.value());
        return w;
    });
    registry.addChild(DocumentsWindowNames::ChargeQuery1,
                      [](QWidget *owner, const QVariantMap &) { return new TFrm_SS_ChargeQuery1(owner); });
    registry.addChild(DocumentsWindowNames::ChargeQuery2, [](QWidget *owner, const QVariantMap &) {
        return new BillQueryWindow(ChargeQueryDescriptor(), owner);
    });
    registry.add(DocumentsWindowNames::ChargeEdit1, [](QWidget *owner, const QVariantMap &members) {
        auto *w = new TFrm_SS_ChargeEdit1(owner);
        // Properties are set after construction, so the constructor cannot rely on them.
        for (auto it = members.cbegin(); it != members.cend(); ++it)
            w->setProperty(it.key().toLatin1().constData(), it.value());
        return w;
    });
}
