#pragma once

#include <QString>

#include <array>

class MemTable;

// One delivery-note line as the line calculation sees it: the inputs it reads and the
// figures it writes, by their column names in ss_saledetail.
struct SaleLine
{
    // Inputs; a field without a value reads as 0 (or "").
    double qty = 0;
    double price = 0;
    double disc = 0;
    double taxrate = 0;
    double d_weight = 0;
    double costprice = 0;
    QString goodsmodal;
    std::array<double, 6> fuserdef{}; // fuserdef1 .. fuserdef6

    // Figures, in the order they are written.
    double newprice = 0;
    double t_weight = 0;
    double d_t_fuserdef1 = 0;
    double d_t_fuserdef2 = 0;
    double d_t_fuserdef3 = 0;
    double d_marea = 0;
    double t_marea = 0;
    double taxamt = 0;
    double amt = 0;
    std::array<QString, 14> digits; // f1 j1 y1 s1 b1 q1 w1 sw1 bw1 qw1 yy1 sy1 by1 qy1
    double costamt = 0;
    double profit = 0;

    // The digit-box columns, from 分 (position 0) up.
    static const std::array<QString, 14> &digitFields();

    // The inputs of the table's current row (its edit buffer while it is edited); columns
    // the table lacks read as empty.
    static SaleLine inputsOf(const MemTable &table);
    // Writes the figures into the current row of a table in edit or insert state; columns
    // the table lacks are skipped.
    void writeFigures(MemTable &table) const;
};
