#pragma once

#include <QString>

struct AccountSettings;

// The account-set settings the delivery-note line calculation reads, as one value, so that
// a calculation on any thread works on a copy taken when it starts.
struct SaleLineSettings
{
    int calcflag = 0;    // 0 quantity, 1 total weight, 2 area, 3 the formula definecalc0
    QString modalcalc;   // the area formula over 规格尺寸
    QString definecalc0; // the amount formula of calcflag 3
    QString definecalc1; // the user formulas of d_t_fuserdef1 .. 3
    QString definecalc2;
    QString definecalc3;
    int point_price = 2;
    int point_weight = 2;
    int point_marea = 2;
    int point_amt = 2;
    int point_qty = 2;
    QString amtunit; // the currency sign of the amount digit boxes

    // The settings as they stand; a calcflag outside 0..3 reads as 0.
    static SaleLineSettings fromAccount(const AccountSettings &account);
};
