/*
 * Checks the figures of a delivery note line: net price, weight, area, tax, amount, cost, profit,
 * three user formulas and the boxes that spell out the amount digit by digit. CalcSaleLine takes a
 * line and a set of settings and writes its results back into the line, so most tests are tables
 * of inputs and expected figures. Another test binds the calculation to a table, where it takes
 * the shared account settings and runs again whenever a row is stored. The last runs it on two
 * threads at once with different settings.
 */
#include "core/sales/CalcSaleLine.h"
#include "core/session/AccountSettings.h"
#include "core/sales/SaleLine.h"
#include "core/sales/SaleLineSettings.h"
#include "platform/data/MemTable.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <thread>

// The line calculation of delivery notes, case by case.
namespace {

// Gives the starting settings that single cases then change. Only the two formulas are set here;
// the decimals keep the defaults of SaleLineSettings. The area formula divides by 1000000, so a
// specification of 1200*600 gives 0.72.
SaleLineSettings twoDecimals()
{
    SaleLineSettings s;
    s.modalcalc = QStringLiteral("规格尺寸/1000000");
    s.definecalc0 = QStringLiteral("数量*单价");
    return s;
}

SaleLine line(double qty, double price, double disc = 1.0)
{
    SaleLine l;
    l.qty = qty;
    l.price = price;
    l.disc = disc;
    return l;
}

// The cases fill this by position, so the order of the fields must not change. The user results
// default to 0 and can be left out.
struct Expect
{
    double newprice, t_weight, d_marea, t_marea, taxamt, amt, costamt, profit;
    double user1 = 0, user2 = 0, user3 = 0;
};

// The settings function changes a fresh copy of twoDecimals, so a case names only what differs
// from it.
struct Case
{
    const char *what;
    std::function<void(SaleLineSettings &)> settings;
    SaleLine in;
    Expect out;
};

// Takes the line by value, so the change applies to a copy, and a case can build its input inside
// the table.
SaleLine with(SaleLine l, const std::function<void(SaleLine &)> &change)
{
    change(l);
    return l;
}

TEST(CalcSaleLine, EveryModeAndEdge)
{
    const auto none = [](SaleLineSettings &) {};
    // Returns a settings function that only sets the calculation mode.
    const auto mode = [](int m) { return [m](SaleLineSettings &s) { s.calcflag = m; }; };
    // The first case in numbers: 10 * 0.9 is 9, times 3 is 27; the cost 3 * 4.123 = 12.369 rounds
    // to 12.37, which leaves a profit of 14.63. In the rounding cases, 2.675 and 1.005 are stored
    // in binary slightly below their written value and must still round up, to 2.68 and 1.01.
    const Case cases[] = {
        {"mode 0: net price, amount and cost on the quantity", none,
         with(line(3, 10, 0.9), [](SaleLine &l) { l.costprice = 4.123; }), {9, 0, 0, 0, 0, 27, 12.37, 14.63}},
        {"mode 0 ignores the specification", none,
         with(line(2, 10), [](SaleLine &l) { l.goodsmodal = QStringLiteral("1200*600"); }),
         {10, 0, 0, 0, 0, 20, 0, 20}},
        {"mode 1: the rounded total weight is the basis", mode(1),
         with(line(3, 10), [](SaleLine &l) {
             // 3 * 1.255 is 3.765 and rounds to 3.77 first. Amount and cost then use that weight:
             // 37.7 and 7.54. Multiplying the unrounded weight would give 37.65.
             l.d_weight = 1.255;
             l.costprice = 2;
         }),
         {10, 3.77, 0, 0, 0, 37.7, 7.54, 30.16}},
        {"mode 2: area from the specification", mode(2),
         with(line(5, 10), [](SaleLine &l) { l.goodsmodal = QStringLiteral("1200*600"); }),
         {10, 0, 0.72, 3.6, 0, 36, 0, 36}},
        {"mode 2: a letter in the specification counts as one unit of area", mode(2),
         with(line(2.345, 10), [](SaleLine &l) { l.goodsmodal = QStringLiteral("1200x600"); }),
         {10, 0, 1, 2.35, 0, 23.5, 0, 23.5}},
        {"mode 2: no specification, the quantity is the basis", mode(2), line(2.345, 10),
         {10, 0, 0, 0, 0, 23.45, 0, 23.45}},
        {"mode 2: an empty area formula fails to 1", [](SaleLineSettings &s) {
             s.calcflag = 2;
             // Without a formula the area is 1 and not 0, so the line still gets an amount: 4 * 1
             // * 3 = 12.
             s.modalcalc.clear();
         },
         with(line(4, 3), [](SaleLine &l) { l.goodsmodal = QStringLiteral("50*50"); }), {3, 0, 1, 4, 0, 12, 0, 12}},
        {"mode 3: the amount formula, with the cost price for the cost", [](SaleLineSettings &s) {
             s.calcflag = 3;
             // The specification gives 0.5 and the net price is 50, so the amount is 10 * 50 * 0.5
             // + 1.5 = 251.5. The cost runs through the same formula with 20 as the price: 10 * 20
             // * 0.5 + 1.5 = 101.5.
             s.definecalc0 = QStringLiteral("数量*单价*规格尺寸+参数1");
         },
         with(line(10, 100, 0.5), [](SaleLine &l) {
             l.goodsmodal = QStringLiteral("1000*500");
             l.costprice = 20;
             l.fuserdef[0] = 1.5;
         }),
         {50, 0, 0.5, 5, 0, 251.5, 101.5, 150}},
        {"mode 3 without a specification: 规格尺寸 reads 1", [](SaleLineSettings &s) {
             s.calcflag = 3;
             // The size reads 1 inside the formula, giving 3 * 7 * 1 = 21, while the stored area
             // fields stay 0.
             s.definecalc0 = QStringLiteral("数量*单价*规格尺寸");
         },
         line(3, 7), {7, 0, 0, 0, 0, 21, 0, 21}},
        {"mode 3 with an empty formula: no amounts", [](SaleLineSettings &s) {
             s.calcflag = 3;
             // An empty formula makes the cost 0 too, even with a cost price set; only the net
             // price is still worked out.
             s.definecalc0.clear();
         },
         with(line(3, 7), [](SaleLine &l) { l.costprice = 2; }), {7, 0, 0, 0, 0, 0, 0, 0}},
        {"a stored calcflag out of range counts as 0", mode(7), line(3, 7), {7, 0, 0, 0, 0, 21, 0, 21}},
        {"tax is added unrounded to the rounded net amount", [](SaleLineSettings &) {},
         with(line(1, 10.01), [](SaleLine &l) {
             // The tax 10.01 * 0.13 = 1.3013 keeps its four decimals, so the amount is 11.3113.
             // The profit is taken from the amount with tax: 11.3113 - 5 = 6.3113.
             l.taxrate = 0.13;
             l.costprice = 5;
         }),
         {10.01, 0, 0, 0, 1.3013, 11.3113, 5, 6.3113}},
        {"halves round away from zero: 2.675", none, line(1, 2.675), {2.68, 0, 0, 0, 0, 2.68, 0, 2.68}},
        {"halves round away from zero: 1.005", none, line(1, 1.005), {1.01, 0, 0, 0, 0, 1.01, 0, 1.01}},
        {"halves round away from zero below 0", none, line(-1, 2.675), {2.68, 0, 0, 0, 0, -2.68, 0, -2.68}},
        {"decimals -1 leave the price unrounded", [](SaleLineSettings &s) { s.point_price = -1; },
         line(1, 10, 0.3333), {3.333, 0, 0, 0, 0, 3.33, 0, 3.33}},
        {"decimals out of range round to 2", [](SaleLineSettings &s) {
             // Both 9 and -5 fall back to 2 decimals. Only -1, in the case above, means no
             // rounding of the price.
             s.point_price = 9;
             s.point_amt = -5;
         },
         line(1, 1.23456), {1.23, 0, 0, 0, 0, 1.23, 0, 1.23}},
        {"decimals 0 to 6 are used as they are", [](SaleLineSettings &s) {
             // The amount starts from the rounded price: 3 * 1.2346 = 3.7038, which at 0 decimals
             // becomes 4.
             s.point_price = 4;
             s.point_amt = 0;
         },
         line(3, 1.23456), {1.2346, 0, 0, 0, 0, 4, 0, 4}},
        {"a negative quantity gives negative amounts", none,
         with(line(-3, 10), [](SaleLine &l) { l.costprice = 4; }), {10, 0, 0, 0, 0, -30, -12, -18}},
        {"no price nor quantity: zero amounts", none, SaleLine{}, {0, 0, 0, 0, 0, 0, 0, 0}},
        {"user formulas over quantity, weight, net price and parameters", [](SaleLineSettings &s) {
             s.definecalc1 = QStringLiteral("数量*参数1");
             // 单价 is the net price here, so this is (9 + 1) / 3 = 3.33 and not (10 + 1) / 3.
             s.definecalc2 = QStringLiteral("(单价+参数6)/3");
             s.definecalc3 = QStringLiteral("单重*数量");
         },
         with(line(2, 10, 0.9), [](SaleLine &l) {
             l.d_weight = 0.3333;
             l.fuserdef[0] = 1.25;
             // The parameters count from 1 in formulas and from 0 in the array, so index 5 is 参数6.
             l.fuserdef[5] = 1;
         }),
         {9, 0.67, 0, 0, 0, 18, 0, 18, 2.5, 3.33, 0.67}},
        {"a user formula with 规格尺寸, a division by zero, an unknown character: 0", [](SaleLineSettings &s) {
             // Each of these formulas fails by itself: its result is 0 while the amount of the
             // line stays 2. The size is not available to user formulas, even though this line has
             // a specification.
             s.definecalc1 = QStringLiteral("规格尺寸*2");
             s.definecalc2 = QStringLiteral("数量/0");
             s.definecalc3 = QStringLiteral("数量%2");
         },
         with(line(2, 1), [](SaleLine &l) { l.goodsmodal = QStringLiteral("10*10"); }),
         {1, 0, 0, 0, 0, 2, 0, 2, 0, 0, 0}},
        {"a negative token follows arithmetic", [](SaleLineSettings &s) { s.definecalc1 = QStringLiteral("单价-数量"); },
         line(-3, 9), {9, 0, 0, 0, 0, -27, 0, -27, 12}},
        {"a token below 0.00001 fails the formula; 0.0001 does not", [](SaleLineSettings &s) {
             s.definecalc1 = QStringLiteral("单重*1000000");
             s.definecalc2 = QStringLiteral("参数1*1000000");
         },
         with(line(1, 1), [](SaleLine &l) {
             // The plain product would be 9, but the value is too small to be used in a formula,
             // so the result is 0. The parameter below it, 0.0001, gives 100.
             l.d_weight = 0.000009;
             l.fuserdef[0] = 0.0001;
         }),
         {1, 0, 0, 0, 0, 1, 0, 1, 0, 100}},
        {"a token from 1E15 up fails the formula", [](SaleLineSettings &s) {
             s.definecalc1 = QStringLiteral("参数1+1");
             s.definecalc2 = QStringLiteral("参数2+1");
         },
         with(line(1, 1), [](SaleLine &l) {
             l.fuserdef[0] = 1e15;
             // The limit holds for the values put into a formula and not for its result:
             // 999999999999999 + 1 may reach 1E15.
             l.fuserdef[1] = 999999999999999;
         }),
         {1, 0, 0, 0, 0, 1, 0, 1, 0, 1e15}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SaleLineSettings s = twoDecimals();
        c.settings(s);
        // The table is const and the calculation writes into the line, so it works on a copy.
        SaleLine l = c.in;
        CalcSaleLine(l, s);
        EXPECT_DOUBLE_EQ(l.newprice, c.out.newprice);
        EXPECT_DOUBLE_EQ(l.t_weight, c.out.t_weight);
        EXPECT_DOUBLE_EQ(l.d_marea, c.out.d_marea);
        EXPECT_DOUBLE_EQ(l.t_marea, c.out.t_marea);
        // Tax is added without rounding, so tax, amount and profit can carry small binary errors
        // and get a fixed tolerance. The other figures must match almost to the last bit.
        EXPECT_NEAR(l.taxamt, c.out.taxamt, 1e-12);
        EXPECT_NEAR(l.amt, c.out.amt, 1e-12);
        EXPECT_DOUBLE_EQ(l.costamt, c.out.costamt);
        EXPECT_NEAR(l.profit, c.out.profit, 1e-12);
        EXPECT_DOUBLE_EQ(l.d_t_fuserdef1, c.out.user1);
        EXPECT_DOUBLE_EQ(l.d_t_fuserdef2, c.out.user2);
        EXPECT_DOUBLE_EQ(l.d_t_fuserdef3, c.out.user3);
    }
}

// The boxes run from the lowest digit upwards. 1234.50 fills 0, 5, 4, 3, 2, 1 and then the sign,
// and the boxes above stay empty.
TEST(CalcSaleLine, TheDigitBoxesCarryTheCurrencySignAboveTheHighestDigit)
{
    struct Digits
    {
        double price;
        const char *amtunit;
        const char *boxes; // f1 .. qy1, "|"-joined
    };
    // 0.07 still shows the zeros down from the units place. A negative amount puts its minus in
    // the box after the highest digit. With 15 digits for 14 boxes, the last box takes what is
    // left, sign included: "￥12".
    const Digits cases[] = {
        {1234.5, "￥", "0|5|4|3|2|1|￥|||||||"},
        {0.07, "￥", "7|0|0|￥||||||||||"},
        {1234.5, "", "0|5|4|3|2|1||||||||"},
        {-12.3, "", "0|3|2|1|-|||||||||"},
        {1234567890123.45, "￥", "5|4|3|2|1|0|9|8|7|6|5|4|3|￥12"},
    };
    for (const Digits &d : cases) {
        SCOPED_TRACE(d.boxes);
        SaleLineSettings s = twoDecimals();
        s.amtunit = QString::fromUtf8(d.amtunit);
        s.point_price = -1;
        SaleLine l = line(1, d.price);
        CalcSaleLine(l, s);
        EXPECT_EQ(QStringList(l.digits.begin(), l.digits.end()).join(u'|'), QString::fromUtf8(d.boxes));
    }
}

// Covers the table binding: which settings a stored row uses, and when its figures are computed.
TEST(CalcSaleLine, ALineTableStoresTheFiguresWithTheSettingsOfEachPost)
{
    MemTable t;
    QVector<MemColumn> columns;
    // Only one of the three user result fields is created, and no parameter fields, so the binding
    // has to work with a table that lacks some of them.
    for (const char *f : {"qty", "price", "disc", "taxrate", "d_weight", "costprice", "newprice", "t_weight",
                          "d_marea", "t_marea", "taxamt", "amt", "costamt", "profit", "d_t_fuserdef1"})
        columns << MemColumn::make(QLatin1String(f), FieldDataType::FmtBCD);
    columns << MemColumn::make(QStringLiteral("goodsmodal"), FieldDataType::WideString, 100);
    for (const QString &f : SaleLine::digitFields())
        columns << MemColumn::make(f, FieldDataType::WideString, 10);
    t.setColumns(columns);
    t.open();
    AccountSettings account;
    account.point_price = account.point_amt = account.point_qty = 2;
    account.point_marea = account.point_weight = 2;
    account.amtunit = QStringLiteral("￥");
    account.definecalc1 = QStringLiteral("数量*2");
    accountSettings() = account;
    // The binding must be in place before the first post, because storing a row is what fills its
    // calculated fields.
    BindSaleLineCalc(t);

    t.append();
    t.setFieldValue(QStringLiteral("qty"), 3);
    t.setFieldValue(QStringLiteral("price"), 10);
    t.setFieldValue(QStringLiteral("disc"), 0.9); // price and quantity as typed: nothing else set
    t.post();
    EXPECT_DOUBLE_EQ(t.value(0, t.fieldIndex(QStringLiteral("newprice"))).toDouble(), 9);
    EXPECT_DOUBLE_EQ(t.value(0, t.fieldIndex(QStringLiteral("amt"))).toDouble(), 27);
    EXPECT_DOUBLE_EQ(t.value(0, t.fieldIndex(QStringLiteral("d_t_fuserdef1"))).toDouble(), 6);
    EXPECT_EQ(t.value(0, t.fieldIndex(QStringLiteral("b1"))).toString(), QStringLiteral("￥"));
    // The amount is 27.00, so its units digit 7 stands in y1, and the sign is in b1, right above
    // the 2.
    EXPECT_EQ(t.value(0, t.fieldIndex(QStringLiteral("y1"))).toString(), QStringLiteral("7"));

    // The settings changed: the next stored line follows them, the stored one keeps its figures.
    accountSettings().calcflag = 2;
    // Changed after the binding was made, so the next post passes only if the settings are read
    // anew each time.
    accountSettings().modalcalc = QStringLiteral("规格尺寸/1000000");
    t.append();
    t.setFieldValue(QStringLiteral("qty"), 5);
    t.setFieldValue(QStringLiteral("price"), 10);
    t.setFieldValue(QStringLiteral("disc"), 1);
    t.setFieldValue(QStringLiteral("goodsmodal"), QStringLiteral("1200*600"));
    t.post();
    EXPECT_DOUBLE_EQ(t.value(1, t.fieldIndex(QStringLiteral("amt"))).toDouble(), 36);
    EXPECT_DOUBLE_EQ(t.value(0, t.fieldIndex(QStringLiteral("amt"))).toDouble(), 27);
    // Stored again, the first line is computed anew.
    t.setValue(0, t.fieldIndex(QStringLiteral("goodsmodal")), QStringLiteral("1000*1000"));
    // The area shows that the line was computed again: 1000*1000 gives 1, times 3. The amount
    // cannot show it, since 3 * 9 is 27 in the old mode and in the new one.
    EXPECT_DOUBLE_EQ(t.value(0, t.fieldIndex(QStringLiteral("t_marea"))).toDouble(), 3);
    EXPECT_DOUBLE_EQ(t.value(0, t.fieldIndex(QStringLiteral("amt"))).toDouble(), 27);
    // There is no fixture to do this reset. The checks above are EXPECTs, which do not leave the
    // test early, so a failed one still gets here.
    accountSettings() = AccountSettings{};
}

// Two threads use different modes on the same input and expect 36 and 50. Settings or results
// shared between the calls could show up as a wrong amount in one of them.
TEST(CalcSaleLine, RunsOnWorkersSideBySide)
{
    // The import computes its lines on a worker while the editor computes its own.
    SaleLineSettings area = twoDecimals();
    area.calcflag = 2;
    auto run = [](SaleLineSettings s, double expected, bool *ok) {
        *ok = true;
        // Many rounds make it likelier that the threads overlap, and one wrong amount keeps the
        // flag false to the end.
        for (int i = 0; i < 2000; ++i) {
            SaleLine l = line(5, 10);
            l.goodsmodal = QStringLiteral("1200*600");
            CalcSaleLine(l, s);
            *ok = *ok && l.amt == expected;
        }
    };
    bool a = false;
    bool b = false;
    std::thread first(run, area, 36.0, &a);
    std::thread second(run, twoDecimals(), 50.0, &b);
    // Both threads write to local flags of this function, so they must be joined before the flags
    // are read or go out of scope.
    first.join();
    second.join();
    EXPECT_TRUE(a);
    EXPECT_TRUE(b);
}

} // namespace
