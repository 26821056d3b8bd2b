/*
 * Registers the four statistics windows with the registry as child windows, each under its class
 * name as the key. Each key's lambda builds the window for the owner it is given and ignores the
 * QVariantMap, so parameters passed there have no effect.
 */
#include "reports/ReportsWindowFactories.h"

#include "core/runtime/WindowFactoryRegistry.h"
#include "reports/TFrm_RE_SS_ChargeDetail1.h"
#include "reports/TFrm_RE_SS_ChargeTotal1.h"
#include "reports/TFrm_RE_SS_SaleDetail1.h"
#include "reports/TFrm_RE_SS_SaleTotal1.h"

#include <QVariantMap>

// Nothing is built here; a window comes into being when its lambda is called.
void RegisterReportsWindows(WindowFactoryRegistry &registry)
{
    registry.addChild(QStringLiteral("TFrm_RE_SS_SaleDetail1"),
                      [](QWidget *owner, const QVariantMap &) { return new TFrm_RE_SS_SaleDetail1(owner); });
    registry.addChild(QStringLiteral("TFrm_RE_SS_SaleTotal1"),
                      [](QWidget *owner, const QVariantMap &) { return new TFrm_RE_SS_SaleTotal1(owner); });
    registry.addChild(QStringLiteral("TFrm_RE_SS_ChargeDetail1"), [](QWidget *owner, const QVariantMap &) {
        return new TFrm_RE_SS_ChargeDetail1(owner);
    });
    registry.addChild(QStringLiteral("TFrm_RE_SS_ChargeTotal1"),
                      [](QWidget *owner, const QVariantMap &) { return new TFrm_RE_SS_ChargeTotal1(owner); });
}
