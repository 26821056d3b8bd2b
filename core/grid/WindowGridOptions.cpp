/*
 * Matches the window's class name against a chain of comparisons and returns the options of the
 * first match, with the grid number choosing between list and line grid where a window has both.
 * Two local helpers fill what several branches share: one the grid name and key fields, the other
 * the switches of the bill editors. A fresh value is built on each call, so a caller may change
 * its result freely.
 */
#include "core/grid/WindowGridOptions.h"

#include "core/grid/BuildGridColumns.h"

namespace {

// The grid name is UTF-16 because it holds Chinese text; the key fields are read as Latin-1, so
// they must stay plain ASCII names, separated by commas.
GridBuildOptions windowGridRow(const char16_t *gridName, const char *keyFields)
{
    GridBuildOptions o;
    o.gridName = QString::fromUtf16(gridName);
    o.keyFields = QLatin1String(keyFields);
    return o;
}

// The two bill editors: remarks, pickers and totals of their line grid.
GridBuildOptions windowGridBillLines(const char16_t *gridName, bool popupPanels, bool calculatorFormat)
{
    GridBuildOptions o = windowGridRow(gridName, "");
    o.popupPanels = popupPanels;
    o.calculatorFormat = calculatorFormat;
    o.remarkCombos = true;
    o.footerTotals = true;
    return o;
}

} // namespace

GridBuildOptions WindowGridOptions(const QString &window, int grid)
{
    // Only 1 means the line grid; 0, 2 or -1 all take the list grid's branch.
    const bool lines = grid == 1;
    if (window == u"TFrm_AA_CompanyList") {
        GridBuildOptions o = windowGridRow(u"客户目录主项", "companyid");
        o.everyImageCombo = PriceLevelItems();
        o.footerTotals = true;
        return o;
    }
    if (window == u"TFrm_AA_GoodsList") {
        GridBuildOptions o = lines ? windowGridRow(u"产品目录明细1", "goodsid,goodspriceid")
                                   : windowGridRow(u"产品目录主项", "goodsid");
        o.comboAsText = true;
        return o;
    }
    // The grid name is the one TFrm_SS_ChargeQuery2 gives its line grid, here without key fields;
    // renaming it in one place would separate the two.
    if (window == u"TFrm_SS_ChargeEdit1")
        return windowGridBillLines(u"收款查询明细1", false, false);
    if (window == u"TFrm_SS_ChargeQuery1") {
        GridBuildOptions o = windowGridRow(u"待收款送货单主项", "saleid,billtype");
        o.footerTotals = true;
        return o;
    }
    if (window == u"TFrm_SS_ChargeQuery2" || window == u"TFrm_SS_SaleQuery1") {
        // One branch serves two windows. TFrm_SS_SaleQuery1 with grid 1 gets 送货查询明细1 keyed by
        // saleid,saledetailid, with the calculator format on and no value lists.
        const bool sales = window == u"TFrm_SS_SaleQuery1";
        GridBuildOptions o;
        if (sales)
            o = lines ? windowGridRow(u"送货查询明细1", "saleid,saledetailid")
                      : windowGridRow(u"送货查询主项", "saleid,billtype");
        else
            o = lines ? windowGridRow(u"收款查询明细1", "chargeid,chargedetailid,referbillid")
                      : windowGridRow(u"收款查询主项", "chargeid,billtype");
        o.comboAsText = true;
        o.calculatorFormat = sales;
        if (!lines) {
            o.valueLists.insert(QStringLiteral("billstate"), BillStateItems());
            o.valueLists.insert(QStringLiteral("printqty"), PrintQtyItems());
        }
        return o;
    }
    if (window == u"TFrm_SS_SaleInfo1")
        return windowGridBillLines(u"送货查询明细1", true, true);
    if (window == u"TFrm_Clt_GoodsSel1") {
        GridBuildOptions o = windowGridRow(u"选择产品主项", "goodsid");
        o.comboAsText = true;
        return o;
    }
    if (window == u"TFrm_Clt_HistoryPrice1") {
        GridBuildOptions o = windowGridRow(u"历史价格主项", "saleid");
        o.valueLists.insert(QStringLiteral("billsource"), BillSourceItems());
        o.valueLists.insert(QStringLiteral("billstate"), BillStateItems());
        o.footerTotals = true;
        return o;
    }
    if (window == u"TFrm_AA_StaffList") {
        // The staff list takes captions, widths, editors and read-only flags alone.
        GridBuildOptions o = windowGridRow(u"员工目录主项", "staffid");
        o.currency = false;
        return o;
    }
    return {};
}
