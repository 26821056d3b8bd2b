/*
 * Builds the four fixed descriptions that turn the shared report window into a delivery or receipt
 * report, each as detail or as totals. Each accessor fills one object on its first call and hands
 * out that same object from then on, so no caller owns or frees it. Fields an accessor does not
 * assign keep the defaults of ReportWindowLayout. Captions and values of the grouping radios are
 * parallel lists, matched by position alone.
 */
#include "reports/ReportWindowLayout.h"

namespace {
// Style 120 gives yyyy-mm-dd text, and nvarchar(7) cuts it after the month: a billdate of
// 2024-03-15 becomes 2024-03. Years stay apart and the text sorts in time order. Both totals
// layouts copy this string on their first call, so it must be constructed by then.
const QString kReportYearMonth = QStringLiteral("convert(nvarchar(7),b.billdate,120)");

// Each item must be a null-terminated UTF-16 literal, because fromUtf16 gets no length and reads
// up to the terminator. Order is kept, which the pairing with radioValues relies on.
QStringList reportSpecList(std::initializer_list<const char16_t *> items)
{
    QStringList out;
    for (const char16_t *s : items)
        out.append(QString::fromUtf16(s));
    return out;
}
} // namespace

const ReportWindowLayout &ReportWindowLayout::SaleDetail()
{
    // ReportWindow keeps a reference to its layout, not a copy, so the object has to be static.
    // The lambda runs once, and the result is const afterwards.
    static const ReportWindowLayout spec = [] {
        ReportWindowLayout s;
        s.className = QStringLiteral("TFrm_RE_SS_SaleDetail1");
        s.caption = QStringLiteral("送货明细统计");
        s.gridName = QStringLiteral("送货统计明细");
        s.labelGridName = QStringLiteral("送货统计明细");
        s.reportflag = 0;
        s.sales = true;
        // The prefixes a and b are table aliases, so this text only works in a query that defines
        // both.
        s.detailSort = QStringLiteral("b.billcode,a.tablecode asc");
        s.groupBoxCaption = QStringLiteral("分组小计");
        s.groupBoxTicked = true;
        s.exportRight = QStringLiteral("0101810");
        s.printButton = true;
        s.billStates = 3;
        s.painter = Painter::SaleDetail;
        s.radioCaptions = reportSpecList({u"产品编号统计", u"产品名称统计", u"客户名称统计", u"送货批号统计",
                                          u"交货方式统计", u"送货车号统计", u"业务员统计", u"业务部门统计"});
        // Entry n belongs to caption n: index 2 pairs 客户名称统计 with by_companyname. Insert, remove
        // or move entries in both lists together, otherwise a caption stands for the wrong column.
        s.radioValues = {QStringLiteral("tablecode"),      QStringLiteral("name"),
                         QStringLiteral("by_companyname"), QStringLiteral("shph_name"),
                         QStringLiteral("jhfs_name"),      QStringLiteral("shch_name"),
                         QStringLiteral("ywy_name"),       QStringLiteral("department_name")};
        return s;
    }();
    return spec;
}

const ReportWindowLayout &ReportWindowLayout::SaleTotal()
{
    static const ReportWindowLayout spec = [] {
        ReportWindowLayout s;
        s.className = QStringLiteral("TFrm_RE_SS_SaleTotal1");
        s.caption = QStringLiteral("送货汇总统计");
        s.gridName = QStringLiteral("送货统计汇总0");
        // Same name as in SaleDetail, so both delivery windows share one set of label settings
        // while gridName stays separate.
        s.labelGridName = QStringLiteral("送货统计明细");
        s.reportflag = 1;
        s.sales = true;
        s.summary = true;
        s.groupBoxCaption = QStringLiteral("按年月分组小计");
        s.exportRight = QStringLiteral("0101910");
        s.painter = Painter::SaleTotal;
        s.radioCaptions =
            reportSpecList({u"产品编号统计", u"产品名称统计", u"客户名称统计", u"送货批号统计",
                            u"交货方式统计", u"送货车号统计", u"业务员统计", u"业务部门统计", u"年月统计"});
        // Unlike the detail layout, these carry table aliases, and the ninth is a whole SQL
        // expression rather than a column name.
        s.radioValues = {QStringLiteral("a.tablecode"),
                         QStringLiteral("a.name"),
                         QStringLiteral("b.by_companyname"),
                         QStringLiteral("b.shph_name"),
                         QStringLiteral("b.jhfs_name"),
                         QStringLiteral("b.shch_name"),
                         QStringLiteral("b.ywy_name"),
                         QStringLiteral("b.department_name"),
                         kReportYearMonth};
        return s;
    }();
    return spec;
}

const ReportWindowLayout &ReportWindowLayout::ChargeDetail()
{
    static const ReportWindowLayout spec = [] {
        ReportWindowLayout s;
        s.className = QStringLiteral("TFrm_RE_SS_ChargeDetail1");
        s.caption = QStringLiteral("收款明细统计");
        s.gridName = QStringLiteral("收款统计明细");
        s.labelGridName = QStringLiteral("收款统计明细");
        s.reportflag = 2;
        s.sales = false;
        // The asc belongs to the second column only; billcode is ascending too because that is the
        // SQL default.
        s.detailSort = QStringLiteral("b.billcode,a.by_billdate asc");
        s.groupBoxCaption = QStringLiteral("分组小计");
        s.groupBoxTicked = true;
        s.exportRight = QStringLiteral("0102010");
        s.billStates = 2;
        s.painter = Painter::ChargeDetail;
        s.radioCaptions = reportSpecList({u"客户名称统计", u"主管统计", u"会计统计", u"收款人统计",
                                          u"业务员统计", u"业务部门统计", u"收款方式统计", u"发票类别统计",
                                          u"送货日期统计", u"送货单号统计"});
        // The last two values are the by_ columns for delivery date and delivery number, not the
        // receipt's own billdate and billcode.
        s.radioValues = {QStringLiteral("by_companyname"), QStringLiteral("zg_name"),
                         QStringLiteral("kj_name"),        QStringLiteral("skr_name"),
                         QStringLiteral("ywy_name"),       QStringLiteral("department_name"),
                         QStringLiteral("skfs_name"),      QStringLiteral("fplb_name"),
                         QStringLiteral("by_billdate"),    QStringLiteral("by_billcode")};
        s.noteColumns = {QStringLiteral("by_factamt"), QStringLiteral("by_d_rveamt")};
        // Also the last grouping value above, so a renamed column has to be changed in both
        // places.
        s.noteKey = QStringLiteral("by_billcode");
        return s;
    }();
    return spec;
}

const ReportWindowLayout &ReportWindowLayout::ChargeTotal()
{
    static const ReportWindowLayout spec = [] {
        ReportWindowLayout s;
        s.className = QStringLiteral("TFrm_RE_SS_ChargeTotal1");
        s.caption = QStringLiteral("收款汇总统计");
        s.gridName = QStringLiteral("收款统计汇总0");
        // Shared with ChargeDetail, as the two delivery layouts do.
        s.labelGridName = QStringLiteral("收款统计明细");
        s.reportflag = 3;
        s.sales = false;
        s.summary = true;
        s.groupBoxCaption = QStringLiteral("按年月分组小计");
        s.exportRight = QStringLiteral("0102110");
        s.radioCaptions =
            reportSpecList({u"收款日期统计", u"客户名称统计", u"主管统计", u"会计统计", u"收款人统计",
                            u"业务员统计", u"业务部门统计", u"收款方式统计", u"发票类别统计", u"年月统计"});
        // The receipt date comes first here, so 客户名称统计 is index 1, while in ChargeDetail it is
        // index 0. A radio index therefore has meaning only together with its own layout.
        s.radioValues = {QStringLiteral("b.billdate"),        QStringLiteral("b.by_companyname"),
                         QStringLiteral("b.zg_name"),         QStringLiteral("b.kj_name"),
                         QStringLiteral("b.skr_name"),        QStringLiteral("b.ywy_name"),
                         QStringLiteral("b.department_name"), QStringLiteral("b.skfs_name"),
                         QStringLiteral("b.fplb_name"),       kReportYearMonth};
        return s;
    }();
    return spec;
}
