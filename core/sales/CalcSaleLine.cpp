/*
 * Works out the price, weight, area and money figures of a sale line. The form for a SaleLine does
 * the calculation; the table form reads a row into one, runs it and writes the figures back, and
 * the binding does this before each post. Discounted price and total weight come first because
 * later figures build on them, then area, net and cost, and last tax, digits and profit.
 */
#include "core/sales/CalcSaleLine.h"

#include "core/session/AccountSettings.h"
#include "core/numbers/FormulaEvaluator.h"
#include "core/numbers/NumberFormats.h"
#include "core/numbers/NumberText.h"
#include "core/numbers/Rounding.h"
#include "core/sales/SaleLine.h"
#include "core/sales/SaleLineSettings.h"
#include "platform/data/MemTable.h"

#include <optional>
#include <utility>
#include <vector>

namespace {

// Rounded half away from zero to the decimals, written as text and read back.
double saleLineRound(int decimals, double value)
{
    double back = 0;
    return NumberText::parse(NumberText::plain(RoundDecimals(decimals, value)), back) ? back : 0.0;
}

using SaleLineTokens = std::vector<std::pair<QString, QString>>;

// The formula with every occurrence of each token replaced, token by token in order, then
// evaluated; nothing when the result does not read as a number.
std::optional<double> saleLineFormula(QString formula, const SaleLineTokens &tokens)
{
    // Plain text replacement: 数量*单价 with quantity 3 and price 2.5 becomes 3*2.5. A later token
    // also sees text put in by an earlier one, so the order counts.
    for (const auto &[token, value] : tokens)
        formula.replace(token, value);
    double v = 0;
    if (!NumberText::parse(CheckFormula(formula), v))
        return std::nullopt;
    return v;
}

QString saleLineToken(double value)
{
    return NumberText::general(value);
}

SaleLineTokens saleLineParameters(const SaleLine &line)
{
    SaleLineTokens tokens;
    // fuserdef[0] to fuserdef[5] become 参数1 to 参数6.
    for (int k = 0; k < 6; ++k)
        tokens.emplace_back(QStringLiteral("参数%1").arg(k + 1), saleLineToken(line.fuserdef[size_t(k)]));
    return tokens;
}

// The tokens of the amount formula with the price it uses.
SaleLineTokens saleLineAmountTokens(const SaleLine &line, double area, double price)
{
    SaleLineTokens tokens = {{QStringLiteral("数量"), saleLineToken(line.qty)},
                             {QStringLiteral("规格尺寸"), saleLineToken(area)},
                             {QStringLiteral("单重"), saleLineToken(line.d_weight)},
                             {QStringLiteral("单价"), saleLineToken(price)}};
    const SaleLineTokens parameters = saleLineParameters(line);
    tokens.insert(tokens.end(), parameters.begin(), parameters.end());
    return tokens;
}

} // namespace

void CalcSaleLine(SaleLine &line, const SaleLineSettings &s)
{
    double area = 1.0;
    double unitArea = 0;
    double totalArea = 0;
    double user[3] = {0, 0, 0};
    double net = 0;
    double cost = 0;

    line.newprice = saleLineRound(s.point_price, line.price * line.disc);
    line.t_weight = saleLineRound(s.point_weight, line.qty * line.d_weight);

    // 单价 is the discounted price here, and 规格尺寸 is not offered to these three formulas.
    SaleLineTokens userTokens = {{QStringLiteral("数量"), saleLineToken(line.qty)},
                                 {QStringLiteral("单重"), saleLineToken(line.d_weight)},
                                 {QStringLiteral("单价"), saleLineToken(line.newprice)}};
    const SaleLineTokens parameters = saleLineParameters(line);
    userTokens.insert(userTokens.end(), parameters.begin(), parameters.end());
    const QString *userFormulas[3] = {&s.definecalc1, &s.definecalc2, &s.definecalc3};
    for (int k = 0; k < 3; ++k)
        if (!userFormulas[k]->isEmpty())
            user[k] = saleLineFormula(*userFormulas[k], userTokens).value_or(0.0);

    // A flag outside 0 to 3 is treated as 0, pricing by quantity.
    const int mode = s.calcflag >= 0 && s.calcflag <= 3 ? s.calcflag : 0;
    if ((mode == 2 || mode == 3) && !line.goodsmodal.isEmpty()) {
        // The specification goes in as text, so 2*1.5 can be calculated as part of the formula.
        area = saleLineFormula(s.modalcalc, {{QStringLiteral("规格尺寸"), line.goodsmodal}}).value_or(1.0);
        unitArea = saleLineRound(s.point_marea, area);
        // Uses the unrounded area: 1.256 at two decimals shows 1.26 per unit, yet 10 pieces give
        // 12.56, not 12.60.
        totalArea = saleLineRound(s.point_marea, line.qty * area);
    }
    if (mode == 3) {
        // The same formula runs twice, with the selling price and then the cost price. Without a
        // specification the area stays 1.
        net = saleLineRound(
            s.point_amt,
            saleLineFormula(s.definecalc0, saleLineAmountTokens(line, area, line.newprice)).value_or(0.0));
        cost = saleLineRound(
            s.point_amt,
            saleLineFormula(s.definecalc0, saleLineAmountTokens(line, area, line.costprice)).value_or(0.0));
    } else {
        // Mode 1 charges by weight and mode 2 by total area, falling back to quantity when there
        // is no specification. In mode 1, 4 pieces of 2.5 at price 85 give 10 * 85 = 850.
        double basis = line.qty;
        if (mode == 1)
            basis = line.t_weight;
        else if (mode == 2 && !line.goodsmodal.isEmpty())
            basis = totalArea;
        net = saleLineRound(s.point_amt, basis * line.newprice);
        cost = saleLineRound(s.point_amt, basis * line.costprice);
    }

    line.d_t_fuserdef1 = saleLineRound(s.point_qty, user[0]);
    line.d_t_fuserdef2 = saleLineRound(s.point_marea, user[1]);
    line.d_t_fuserdef3 = saleLineRound(s.point_weight, user[2]);
    line.d_marea = unitArea;
    line.t_marea = totalArea;
    // Net 850 at rate 0.13 gives tax 110.5 and amount 960.5; with cost 600 the profit is 360.5,
    // tax included.
    line.taxamt = net * line.taxrate;
    line.amt = net + line.taxamt;
    for (size_t p = 0; p < line.digits.size(); ++p)
        line.digits[p] = AmtDigitAt(int(p), line.amt, s.amtunit);
    line.costamt = cost;
    line.profit = line.amt - cost;
}

void CalcSaleLine(MemTable &table, const SaleLineSettings &settings)
{
    SaleLine line = SaleLine::inputsOf(table);
    CalcSaleLine(line, settings);
    line.writeFigures(table);
}

void BindSaleLineCalc(MemTable &table)
{
    // Settings are fetched inside the handler, so a changed setting applies from the next post.
    table.setBeforePost(
        [](MemTable &t) { CalcSaleLine(t, SaleLineSettings::fromAccount(accountSettings())); });
}
