/*
 * Finds or makes the pricing object that belongs to a widget's host window, searching upwards from
 * the widget.
 */
#include "core/sales/BillPricing.h"

#include <QMdiSubWindow>

#include <QWidget>

namespace {
BillPricing *ownPricing(const QWidget *w)
{
    // A deep search from an outer window could return the pricing of another bill nested inside
    // it.
    return w ? w->findChild<BillPricing *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}
} // namespace

BillPricing::BillPricing(QWidget *host) : QObject(host)
{
    setObjectName(QStringLiteral("BillPricing"));
}

BillPricing *BillPricing::attach(QWidget *host)
{
    if (!host)
        return nullptr;
    if (BillPricing *p = ownPricing(host))
        return p;
    return new BillPricing(host);
}

BillPricing *BillPricing::of(QWidget *widget)
{
    // An existing pricing on any ancestor wins; a new one is made after this whole search fails.
    for (QWidget *w = widget; w; w = w->parentWidget())
        if (BillPricing *p = ownPricing(w))
            return p;
    // A window inside the main window's MDI area is its own host, not the main window.
    for (QWidget *w = widget; w; w = w->parentWidget())
        if (auto *sub = qobject_cast<QMdiSubWindow *>(w))
            return sub->widget() ? attach(sub->widget()) : attach(sub);
    return widget ? attach(widget->window()) : nullptr;
}

void BillPricing::reset()
{
    CurDisc = 1.0;
    CurUsePrice = 0;
}
