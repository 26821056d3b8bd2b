/*
 * Answers the report endpoint in two steps: the request is first turned into read fragments with
 * their column types, then the context runs that read and its result goes back as the payload. The
 * flag picks one of four combinations, sales or receipts and detail or summary, and with it the
 * source, the columns and the types. A summary also needs a select part and a group part from the
 * request. No state is kept between requests.
 */
#include "server/endpoints/ReportEndpoints.h"

#include "server/endpoints/EndpointContext.h"
#include "server/store/ServerDatabase.h"

namespace {
const QString kReportBadRequest = QStringLiteral("请求格式错误！");

// The range check in query uses the first and last values as its bounds, so the numbers must stay
// contiguous, and a new kind needs that check and the sale and summary tests extended.
enum ReportFlag
{
    SaleDetail = 0,
    SaleTotal = 1,
    ChargeDetail = 2,
    ChargeTotal = 3,
};

// Refusals pass an empty string as data, so both members are present whatever the outcome.
JsonValue reportResult(const JsonValue &data, const QString &msg)
{
    return JsonValue::object().insert(QStringLiteral("datacontent"), data).insert(QStringLiteral("msg"), msg);
}

// The columns of a detail row: the line's and its bill's, by the names the grids know.
const QString kSaleDetailFields = QStringLiteral(
    "b.saleid, a.saledetailid, b.billdate, b.billcode, b.billstate, b.billsource, b.printqty, "
    "b.by_companyname, "
    "a.tablecode, a.name, a.goodsmodal, a.unit_name, a.qty, a.price, a.amt, a.costamt, a.profit, "
    "b.shph_name, b.jhfs_name, b.shch_name, b.ywy_name, b.department_name, b.op_name, b.emp_date, "
    "b.zf_date, b.linkman, b.phone, b.adr, b.skfs_name, b.m_remark, a.d_remark, a.costprice, a.disc, "
    "a.newprice, a.taxamt, a.t_marea, a.t_weight");
const QString kSaleFrom = QStringLiteral("ss_saledetail a join v_ss_sale b on b.saleid=a.saleid");
// These sum line columns, so the join to the bill is harmless as long as the view has one row per
// saleid.
const QString kSaleTotals = QStringLiteral(
    "round(sum(a.qty),6) as by_totalqty, round(sum(a.t_marea),6) as by_totalmarea, "
    "round(sum(a.t_weight),6) as by_totalweight, round(sum(a.taxamt),6) as by_totaltaxamt, "
    "round(sum(a.amt),6) as by_totalamt, round(sum(a.costamt),6) as by_totalcostamt, "
    "round(sum(a.profit),6) as by_totalprofit, round(sum(a.d_t_fuserdef1),6) as by_m_t_fuserdef1, "
    "round(sum(a.d_t_fuserdef2),6) as by_m_t_fuserdef2, round(sum(a.d_t_fuserdef3),6) as by_m_t_fuserdef3");

const QString kChargeDetailFields = QStringLiteral(
    "b.chargeid, a.chargedetailid, b.billdate, b.billcode, b.billstate, b.printqty, b.by_companyname, "
    "a.by_billdate, a.by_billcode, a.by_factamt, a.by_d_rveamt, a.amt, b.zg_name, b.kj_name, b.skr_name, "
    "b.ywy_name, b.department_name, b.skfs_name, b.fplb_name, b.op_name, b.emp_date, b.linkman, b.phone, "
    "b.adr, b.m_remark, a.d_remark");
const QString kChargeFrom = QStringLiteral("v_ss_chargedetail a join v_ss_charge b on b.chargeid=a.chargeid");
// These sum header columns and are therefore read without the lines: in the join, a receipt of 100
// with two lines would count as 200.
const QString kChargeTotals =
    QStringLiteral("round(sum(b.totalamt),4) as by_totalamt, round(sum(b.discamt),4) as "
                   "by_discamt, round(sum(b.factamt),4) as by_factamt");

// The types of a join's columns: the bill's view first, the line's over it.
QHash<QString, QString> reportTypes(const EndpointContext &context, const QString &line, const QString &bill)
{
    QHash<QString, QString> types = context.db().declaredTypes(bill);
    const QHash<QString, QString> lineTypes = context.db().declaredTypes(line);
    // insert replaces, so a name found in both sources ends up with the line's type.
    for (auto it = lineTypes.cbegin(); it != lineTypes.cend(); ++it)
        types.insert(it.key(), it.value());
    return types;
}
} // namespace

void ReportEndpoints::addTo(EndpointHandlers &handlers)
{
    handlers.insert(QStringLiteral("RE_Report"),
                    EndpointHandler([this](const JsonValue &r) { return report(r); }).readOnly());
}

EndpointOutcome ReportEndpoints::report(const JsonValue &request)
{
    QString why;
    const std::optional<Query> q = query(request, &why);
    if (!q)
        return EndpointContext::refused(reportResult(QString(), why));
    std::optional<JsonValue> data = m_context.readPayloadValue(q->fragments, QString(), {}, &why, q->types);
    if (!data)
        return EndpointContext::refused(reportResult(QString(), why));
    return EndpointContext::done(reportResult(std::move(*data), QString()));
}

// Touches only the request and the declared types; the report itself is not run here, so its
// fragments can be examined without reading a report row.
std::optional<ReportEndpoints::Query> ReportEndpoints::query(const JsonValue &request, QString *why) const
{
    // The fallback -1 lies below the range, so a request without the flag is refused just like one
    // with 4.
    const std::optional<qint64> flag = EndpointContext::whole(request, "reportflag", -1);
    if (!flag || *flag < SaleDetail || *flag > ChargeTotal) {
        *why = kReportBadRequest;
        return std::nullopt;
    }
    QString condition = EndpointContext::text(request, "condition1");
    // Keeps the condition valid SQL when there is no filter, also in a summary, where it becomes
    // (1=1) group by and the group part.
    if (condition.trimmed().isEmpty())
        condition = QStringLiteral("1=1");
    const QString sort = EndpointContext::text(request, "sort");
    const bool sale = *flag == SaleDetail || *flag == SaleTotal;
    const bool summary = *flag == SaleTotal || *flag == ChargeTotal;
    QHash<QString, QString> types =
        sale ? reportTypes(m_context, QStringLiteral("ss_saledetail"), QStringLiteral("v_ss_sale"))
             : reportTypes(m_context, QStringLiteral("v_ss_chargedetail"), QStringLiteral("v_ss_charge"));

    SqlTranslator::ReadFragments fragments;
    if (!summary) {
        fragments = {sale ? kSaleFrom : kChargeFrom, sale ? kSaleDetailFields : kChargeDetailFields,
                     condition, sort};
    } else {
        // condition2 ends with the group value; a year-month may stand before it as by_date.
        const QString select = EndpointContext::text(request, "condition2").trimmed();
        const QString group = EndpointContext::text(request, "condition3").trimmed();
        // Either one left empty would break the statement: nothing before "as by_name", or nothing
        // after "group by".
        if (select.isEmpty() || group.isEmpty()) {
            *why = QStringLiteral("缺少统计项目！");
            return std::nullopt;
        }
        // The group by travels at the end of the condition. With condition1 b.billstate=1 and
        // b.ywy_name as both condition2 and condition3, the columns start with b.ywy_name as
        // by_name and the condition becomes (b.billstate=1) group by b.ywy_name. The brackets
        // close the filter before the grouping starts.
        fragments = {sale ? kSaleFrom : QStringLiteral("v_ss_charge b"),
                     select + QStringLiteral(" as by_name, ") + (sale ? kSaleTotals : kChargeTotals),
                     u'(' + condition + QStringLiteral(") group by ") + group, sort};
        // The receipts summary reads the header view alone, so the line's types, which may have
        // replaced the header's, are dropped again.
        if (!sale)
            types = m_context.db().declaredTypes(QStringLiteral("v_ss_charge"));
        // Computed columns have no declared type, so theirs are given here. Seven characters fit a
        // year-month such as 2024-05.
        types.insert(QStringLiteral("by_date"), QStringLiteral("varchar(7)"));
        types.insert(QStringLiteral("by_name"), QStringLiteral("varchar(200)"));
        for (const char *c : {"by_totalqty", "by_totalmarea", "by_totalweight", "by_totaltaxamt",
                              "by_totalamt", "by_totalcostamt", "by_totalprofit", "by_m_t_fuserdef1",
                              "by_m_t_fuserdef2", "by_m_t_fuserdef3"})
            types.insert(QLatin1String(c), QStringLiteral("decimal(18,6)"));
        // Must follow the shared list: by_totalamt is in both, and this second insert turns its
        // decimal(18,6) into money for receipts.
        if (!sale)
            for (const char *c : {"by_totalamt", "by_discamt", "by_factamt"})
                types.insert(QLatin1String(c), QStringLiteral("money"));
    }
    return Query{fragments, types};
}
