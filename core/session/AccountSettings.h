#pragma once

#include <QString>

// The settings of the account set the operator is logged in to: the key/value rows of
// xt_accountset with typeflag 0, each stored under its key. Before the first load every
// flag is false, every number 0 and every text empty; the loader puts the fallbacks below
// in place of numeric entries that are not numbers. Written on the UI thread (or by the
// session-load worker while the main window is disabled), read freely by every thread.
struct AccountSettings
{
    // Fallbacks of the numeric keys whose entry is not a number.
    static constexpr double TaxRateFallback = 0.0;
    static constexpr int CalcFlagFallback = 0; // also for a value outside 0..3
    static constexpr int PointFallback = 2;    // point_* keys
    static constexpr int CommaFallback = 1;    // comma_* keys

    QString softname;          // main window caption; empty: the application title
    bool printpreview = false; // printing opens the preview
    bool useaccountname = false;
    bool printfixed = false;
    bool defaultprint = false;
    bool amtminus = false;
    bool lower2upper = false;
    bool editbillcode = false;
    bool editbilldate = false;
    bool autosave_billboxdata = false;
    bool input_companyname = false;
    QString amtunit; // currency sign in front of the amount digit boxes
    double taxrate = 0.0;
    int calcflag = 0; // 0 quantity, 1 total weight, 2 area from the size text, 3 user formula
    QString modalcalc;
    QString definecalc0;
    QString definecalc1;
    QString definecalc2;
    QString definecalc3;

    // Decimals per number kind; meaningful from 0 to 4, no bound applied when stored.
    int point_qty = 0;
    int point_weight = 0;
    int point_marea = 0;
    int point_price = 0;
    int point_amt = 0;
    int point_ratio = 0;

    // 1: thousands separators in the display format of the kind; any other value: none.
    int comma_qty = 0;
    int comma_weight = 0;
    int comma_marea = 0;
    int comma_price = 0;
    int comma_amt = 0;
};

AccountSettings &accountSettings();
