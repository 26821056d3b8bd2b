#pragma once

#include <QObject>

class QWidget;

// The price level (useprice 0..8) and discount factor of the customer of the bill a host
// window edits: set by a customer pick into one of its boxes, read when goods are added to
// its lines. Each host window keeps its own, so two open bill editors never price each
// other's lines. It lives as a child object of the host window.
class BillPricing : public QObject
{
    Q_OBJECT
public:
    double CurDisc = 1.0;
    int CurUsePrice = 0;

    // The pricing of the host, made on it when it has none. Bill windows call it on
    // themselves when they are made (and reset it for a new bill).
    static BillPricing *attach(QWidget *host);
    // The pricing of the nearest ancestor (the widget included) that has one; without any,
    // the pricing of the widget's top-level window, made when missing.
    static BillPricing *of(QWidget *widget);
    // A new bill: discount 1.0, level 0.
    void reset();

private:
    explicit BillPricing(QWidget *host);
};
