/*
 * Copies the calculation's settings out of the account settings, so later changes there do not
 * reach a calculation already started.
 */
#include "core/sales/SaleLineSettings.h"

#include "core/session/AccountSettings.h"

SaleLineSettings SaleLineSettings::fromAccount(const AccountSettings &a)
{
    SaleLineSettings s;
    // A calcflag of 4 or -1 becomes 0, calculation by quantity.
    s.calcflag = a.calcflag >= 0 && a.calcflag <= 3 ? a.calcflag : 0;
    s.modalcalc = a.modalcalc;
    s.definecalc0 = a.definecalc0;
    s.definecalc1 = a.definecalc1;
    s.definecalc2 = a.definecalc2;
    s.definecalc3 = a.definecalc3;
    s.point_price = a.point_price;
    s.point_weight = a.point_weight;
    s.point_marea = a.point_marea;
    s.point_amt = a.point_amt;
    s.point_qty = a.point_qty;
    s.amtunit = a.amtunit;
    return s;
}
