/*
 * Serves print data and print styles by turning request fields into SQL and wrapping the rows, or
 * a refusal message, in a small JSON reply. A print request picks its statement by two numbers,
 * the kind of bill and the index of the dataset; each branch fills one shared optional, and a
 * single exit turns it into success or refusal. Serving a bill's header also writes to the
 * database, after the data has been read. A style upload passes its checks before anything is
 * written, then saves the database row first and the template file second. The handlers share no
 * state but the endpoint context.
 */
#include "server/endpoints/PrintEndpoints.h"

#include "platform/net/Base64.h"
#include "server/endpoints/BillEndpoints.h"
#include "server/endpoints/EndpointContext.h"
#include "server/endpoints/FileEndpoints.h"
#include "server/rules/WritePolicy.h"
#include "server/sql/ServerClock.h"
#include "server/sql/ValueCheck.h"
#include "server/store/ServerDatabase.h"

#include <QSqlQuery>

namespace {
const QString kPrintBadRequest = QStringLiteral("请求格式错误！");
constexpr int kPrintTemplateFlag = 2;

// The values are compared directly with flag1 of the request, so renumbering them changes what
// clients get.
enum BillKind
{
    Sale = 0,
    Statement = 1,
    Label = 2,
    Charge = 3,
};

// Success and refusal share this shape: a refusal passes empty data with a message, a success
// passes data with an empty message.
JsonValue dataResult(const QString &data, const QString &msg)
{
    return JsonValue::object().insert(QStringLiteral("datacontent"), data).insert(QStringLiteral("msg"), msg);
}

// One row at most, the one with the lowest userinfoid. Dataset 2 of each bill kind is read with
// it.
const QString kCompany = QStringLiteral("select * from xt_userinfo order by userinfoid limit 1");

// The texts of an uploaded style, as the style editor limits them, by the captions of its
// fields and of the style list. The uploader's name is as long as an operator's name may be.
struct PrintStyleText
{
    // Field of the upload request the text is read from.
    const char *key;
    // Table and column whose declared type sets the limit for the text; for postop that is the
    // operator's name in aa_staff, not a column of xt_printcfg.
    const char *table;
    const char *column;
    const char16_t *caption;
};
// The texts are checked as the client sent them. For postop this covers the sent text alone: the
// name that is stored is looked up from the session's operator.
const PrintStyleText kStyleTexts[] = {
    {"stylename", "xt_printcfg", "stylename", u"样式名称"},
    {"defaultname", "xt_printcfg", "defaultname", u"样式类型"},
    {"mydefinename", "xt_printcfg", "mydefinename", u"自定义抬头"},
    {"printfile", "xt_printcfg", "printfile", u"打印文件名称"},
    {"remark", "xt_printcfg", "remark", u"说明"},
    {"postop", "aa_staff", "name", u"更新人"},
};

// The statement reads the lines of the report's condition: a the line, b its note.
const QString kStatementFrom =
    QStringLiteral("ss_saledetail a join v_ss_sale b on b.saleid=a.saleid left join aa_company c on "
                   "c.companyid=b.companyid");
} // namespace

// The lambdas capture this, so the object must live as long as the handlers. PR_Print must not be
// marked readOnly(), although it is asked for data: it updates the print count and writes a log
// entry.
void PrintEndpoints::addTo(EndpointHandlers &handlers)
{
    handlers.insert(QStringLiteral("PR_Print"), [this](const JsonValue &r) { return print(r); });
    handlers.insert(QStringLiteral("PR_File"), [this](const JsonValue &r) { return uploadStyle(r); });
    handlers.insert(QStringLiteral("PR_Warn"), [this](const JsonValue &r) { return styleList(r); });
}

// Each branch leaves its dataset in data or its reason in why, and the end of the method decides
// by data alone. A new dataset therefore needs no reply code of its own, but it must set why when
// it yields nothing.
EndpointOutcome PrintEndpoints::print(const JsonValue &request)
{
    const std::optional<qint64> kind = EndpointContext::whole(request, "flag1", 0);
    const std::optional<qint64> index = EndpointContext::whole(request, "flag2", 0);
    const std::optional<qint64> tbid = EndpointContext::whole(request, "tbid", 0);
    // The operator is the session's, whatever the body says or leaves out.
    const std::optional<qint64> opId = m_context.caller().opId;
    const std::optional<qint64> loginFlag = EndpointContext::whole(request, "loginflag", 0);
    if (!kind || !index || !tbid || !opId || !loginFlag)
        return EndpointContext::refused(dataResult(QString(), kPrintBadRequest));
    // The index counts from 0 and the message from 1: flag2 = 7 is reported as dataset 8.
    const QString none = QStringLiteral("没有第%1个打印数据集！").arg(*index + 1);
    QString why;
    std::optional<QString> data;

    // Label takes the sale path throughout, so a label gets the same datasets as its note and is
    // counted and logged under the sale kind.
    if (*kind == Sale || *kind == Label || *kind == Charge) {
        const bool sale = *kind != Charge;
        // Table and key names cannot be bound as parameters, so they are written into the SQL
        // text. They come from the server's own bill kinds, while tbid from the request is bound.
        const BillEndpoints::Kind &bill = sale ? BillEndpoints::saleKind() : BillEndpoints::chargeKind();
        const QString table = QLatin1String(bill.table);
        const QString key = QLatin1String(bill.key);
        const QVariantList id = {*tbid};
        switch (*index) {
        case 0:
            // The extra columns repeat view columns under the captions that styles use. The pairs
            // at the end give a type for each alias, since the aliases are not column names of the
            // view itself. All three names are filled in by one arg() call: %1 the date caption,
            // %2 the table, %3 the key column.
            data = m_context.payload(
                QStringLiteral(
                    "select v.*, v.billcode as \"单据编号\", v.billdate as \"%1\", v.by_companyname as "
                    "\"客户名称\" from v_%2 v where v.%3 = ?")
                    .arg(sale ? QStringLiteral("送货日期") : QStringLiteral("收款日期"), table, key),
                id, QStringLiteral("v_") + table, false, &why,
                {{QStringLiteral("单据编号"), QStringLiteral("varchar(50)")},
                 {sale ? QStringLiteral("送货日期") : QStringLiteral("收款日期"), QStringLiteral("date")},
                 {QStringLiteral("客户名称"), QStringLiteral("varchar(200)")}});
            break;
        case 1:
            // Ordering by the detail id prints the lines in the order of their ids; without it
            // SQLite promises no order.
            data = sale ? m_context.payload(
                              QStringLiteral("select * from ss_saledetail where saleid = ? order by "
                                             "saledetailid"),
                              id, QStringLiteral("ss_saledetail"), false, &why)
                        : m_context.payload(
                              QStringLiteral("select * from v_ss_chargedetail where chargeid = ? order "
                                             "by chargedetailid"),
                              id, QStringLiteral("v_ss_chargedetail"), false, &why);
            break;
        case 2:
            data = m_context.payload(kCompany, {}, QStringLiteral("xt_userinfo"), false, &why);
            break;
        case 3:
            // If no bill has this tbid, the inner select yields NULL, the comparison matches
            // nothing, and the dataset comes back without rows.
            data = m_context.payload(
                QStringLiteral(
                    "select * from v_aa_companylist where companyid = (select companyid from %1 where "
                    "%2 = ?)")
                    .arg(table, key),
                id, QStringLiteral("v_aa_companylist"), false, &why);
            break;
        case 4:
            // A note: the receipt lines that collect for it; a receipt: the notes it collects for.
            data = sale ? m_context.payload(
                              QStringLiteral("select * from v_ss_chargedetail where referbilltype = 0 "
                                             "and referbillid = ? order by chargedetailid"),
                              id, QStringLiteral("v_ss_chargedetail"), false, &why)
                        : m_context.payload(
                              QStringLiteral("select * from v_ss_sale where saleid in (select referbillid "
                                             "from ss_chargedetail where chargeid = ? and referbilltype = "
                                             "0) order by billdate, billcode, saleid"),
                              id, QStringLiteral("v_ss_sale"), false, &why);
            break;
        default:
            // data stays empty, which also skips the print count below and leads to the refusal at
            // the end.
            why = none;
        }
        // tbid 0, used while a style is designed, is not counted. The header was read before this
        // update, so a printqty in the reply is the count before this print: a bill printed twice
        // so far is served with 2 and stored with 3.
        if (data && *index == 0 && *tbid > 0) {
            // A bill whose header is fetched for printing counts one print more.
            QSqlQuery q(m_context.database());
            // The bill number is wanted for the log entry. It is empty when the bill does not
            // exist or has no number, and then no entry is written.
            const QString code =
                m_context.scalar(QStringLiteral("select billcode from %1 where %2 = ?").arg(table, key), id)
                    .toString();
            // The log is written only after the count was raised. If either step fails, data is
            // dropped, so the client gets the refusal with why instead of a dataset whose print
            // was not recorded.
            if (!m_context.exec(
                    q, QStringLiteral("update %1 set printqty = printqty + 1 where %2 = ?").arg(table, key),
                    id, &why) ||
                (!code.isEmpty() &&
                 !m_context.log(*tbid, bill.logFlag, int(*loginFlag), *opId, code,
                                QStringLiteral("打印") + QString::fromUtf8(bill.name), &why)))
                data.reset();
        }
    } else if (*kind == Statement) {
        QString condition = EndpointContext::text(request, "condition");
        if (condition.trimmed().isEmpty())
            condition = QStringLiteral("1=0"); // a style being designed: the columns only
        // The client's condition is translated together with the server's own tables. The field
        // a.saleid merely completes the select; the cases that run this read replace it. If the
        // translation fails, why holds the reason and data stays empty.
        std::optional<SqlTranslator::Read> read = m_context.sql().translateRead(
            {kStatementFrom, QStringLiteral("a.saleid"), condition, QString()}, &why);
        if (read) {
            // In this switch, payload's fourth argument is true for the statements that carry the
            // client's condition and false for the fixed company query.
            switch (*index) {
            case 0:
                // The join yields one row per line, so notes are counted with distinct: a note
                // with 3 lines adds 1 to billcnt, while its quantities and amounts are summed over
                // all 3. The contact data come from the customer record, and from the note where
                // that record is missing or holds NULL.
                read->fields = QStringLiteral("b.companyid, b.by_companyname as \"客户名称\", "
                                              "coalesce(c.linkman, b.linkman) as linkman, "
                                              "coalesce(c.phone, b.phone) as phone, coalesce(c.adr, b.adr) "
                                              "as adr, count(distinct b.saleid) "
                                              "as billcnt, sum(a.qty) as totalqty, sum(a.amt) as totalamt, "
                                              "min(b.billdate) as startdate, "
                                              "max(b.billdate) as enddate");
                // With the grouping, a condition that matches nothing gives no row. The aggregates
                // without it would give one row of NULLs and a zero count.
                read->groupBy = QStringLiteral("b.companyid, b.by_companyname");
                read->orderBy = QStringLiteral("b.by_companyname");
                // A condition that spans several customers still yields one row, the first by
                // name, with the totals of that customer alone.
                read->top = 1;
                // Aliases and aggregates have no declared column to take a type from, so each one
                // that needs it is typed here. A field added above belongs in this list as well.
                data = m_context.payload(read->statement(), {}, QStringLiteral("v_ss_sale"), true, &why,
                                         {{QStringLiteral("客户名称"), QStringLiteral("varchar(200)")},
                                          {QStringLiteral("linkman"), QStringLiteral("varchar(50)")},
                                          {QStringLiteral("phone"), QStringLiteral("varchar(100)")},
                                          {QStringLiteral("adr"), QStringLiteral("varchar(100)")},
                                          {QStringLiteral("billcnt"), QStringLiteral("integer")},
                                          {QStringLiteral("totalqty"), QStringLiteral("decimal(18,6)")},
                                          {QStringLiteral("totalamt"), QStringLiteral("decimal(18,6)")},
                                          {QStringLiteral("startdate"), QStringLiteral("date")},
                                          {QStringLiteral("enddate"), QStringLiteral("date")}});
                break;
            case 1:
                // a.* supplies the columns of ss_saledetail, the source named below; the three
                // columns taken from the note are typed separately.
                read->fields = QStringLiteral("b.billcode, b.billdate, b.by_companyname, a.*");
                read->orderBy = QStringLiteral("b.billdate, b.billcode, a.saledetailid");
                data =
                    m_context.payload(read->statement(), {}, QStringLiteral("ss_saledetail"), true, &why,
                                      {{QStringLiteral("billcode"), QStringLiteral("varchar(50)")},
                                       {QStringLiteral("billdate"), QStringLiteral("date")},
                                       {QStringLiteral("by_companyname"), QStringLiteral("varchar(200)")}});
                break;
            // The condition does not affect the company, but it was translated above, so a
            // condition that cannot be translated is refused here too.
            case 2:
                data = m_context.payload(kCompany, {}, QStringLiteral("xt_userinfo"), false, &why);
                break;
            case 3:
                // The join repeats a note for each of its lines; distinct folds a note with 3
                // matching lines back into one row.
                read->fields = QStringLiteral("distinct b.*");
                read->orderBy = QStringLiteral("b.billdate, b.billcode");
                data = m_context.payload(read->statement(), {}, QStringLiteral("v_ss_sale"), true, &why);
                break;
            case 4:
                // The receipt lines that collect for the statement's notes.
                read->fields = QStringLiteral("distinct b.saleid");
                // rows() goes in as a subselect that lists the note ids. A single arg() call
                // inserts it, so a %1 inside the client's condition is not taken for another
                // placeholder.
                data = m_context.payload(
                    QStringLiteral(
                        "select * from v_ss_chargedetail where referbilltype = 0 and referbillid in "
                        "(%1) order by chargedetailid")
                        .arg(read->rows()),
                    {}, QStringLiteral("v_ss_chargedetail"), true, &why);
                break;
            default:
                why = none;
            }
        }
    } else {
        why = QStringLiteral("不支持的单据类型：%1！").arg(*kind);
    }
    // A dataset without rows still has a value and is served; only an absent value is a refusal.
    if (!data)
        return EndpointContext::refused(dataResult(QString(), why));
    return EndpointContext::done(dataResult(*data, QString()));
}

// Numbers, right, text lengths, file name and content are checked in this order before the first
// write, so a refused check leaves neither a row nor a file behind.
EndpointOutcome PrintEndpoints::uploadStyle(const JsonValue &request)
{
    // Both replies carry msg and postdatetime; on refusal the time is empty.
    const auto refuse = [](const QString &msg) {
        return EndpointContext::refused(JsonValue::object()
                                            .insert(QStringLiteral("msg"), msg)
                                            .insert(QStringLiteral("postdatetime"), QString()));
    };
    const std::optional<qint64> accountId = EndpointContext::whole(request, "accountid", 0);
    const std::optional<qint64> flag1 = EndpointContext::whole(request, "flag1", 0);
    const std::optional<qint64> flag2 = EndpointContext::whole(request, "flag2", 0);
    const std::optional<qint64> qty = EndpointContext::whole(request, "qty", 2);
    const std::optional<qint64> curno = EndpointContext::whole(request, "curno", 0);
    const std::optional<qint64> defaultStyle = EndpointContext::whole(request, "defaultstyle", 0);
    if (!accountId || !flag1 || !flag2 || !qty || !curno || !defaultStyle)
        return refuse(kPrintBadRequest);
    // The print-style list's upload to the server.
    if (!m_context.callerHolds(WritePolicy::printStyleUploadRight()))
        return refuse(WritePolicy::rightRefusal({WritePolicy::printStyleUploadRight()}));
    // The limits are read from the declared column types in the database, so a changed column
    // definition changes this check without a change here. An empty refusal means the text fits.
    for (const PrintStyleText &t : kStyleTexts) {
        const QString refusal = ValueCheck::refusal(
            QString::fromUtf16(t.caption),
            m_context.db().declaredTypes(QLatin1String(t.table)).value(QLatin1String(t.column)),
            EndpointContext::text(request, t.key));
        if (!refusal.isEmpty())
            return refuse(refusal);
    }
    // The trimmed name is both the key of the style's row and the name its file is stored under,
    // which keeps the two matched.
    const QString file = EndpointContext::text(request, "printfile").trimmed();
    if (!FileEndpoints::isPlainName(file))
        return refuse(QStringLiteral("样式文件名称无效：%1！").arg(file));
    // Content that decodes to no bytes ends here, before a row could be written for a style
    // without a template.
    const QByteArray data = Base64::decode(EndpointContext::text(request, "filedata"));
    if (data.isEmpty())
        return refuse(QStringLiteral("样式文件为空！"));

    // Taken once, so the time in the row and the time in the reply are the same.
    const QString now = ServerClock::nowText();
    QSqlQuery q(m_context.database());
    QString why;
    // PrintFile identifies a style: uploading the same file name again overwrites that row's other
    // values and keeps its printcfgid. The 13 values must stand in the order of the 13 columns.
    // Any non-zero defaultstyle is stored as -1, so a request with 1 is saved as -1. The file is
    // stored only after the row was written, and a failure of either is answered with why.
    if (!m_context.exec(
            q,
            QStringLiteral(
                "insert into xt_printcfg (stylename, DefaultName, MydefineName, PrintFile, curno, flag1, "
                "flag2, qty, "
                "defaultstyle, remark, postop, postaccountid, postdatetime) values (?, ?, ?, ?, ?, ?, ?, ?, "
                "?, ?, ?, "
                "?, ?) on conflict (PrintFile) do update set stylename = excluded.stylename, DefaultName = "
                "excluded.DefaultName, MydefineName = excluded.MydefineName, curno = excluded.curno, flag1 = "
                "excluded.flag1, flag2 = excluded.flag2, qty = excluded.qty, defaultstyle = "
                "excluded.defaultstyle, "
                "remark = excluded.remark, postop = excluded.postop, postaccountid = excluded.postaccountid, "
                "postdatetime = excluded.postdatetime"),
            {EndpointContext::text(request, "stylename"), EndpointContext::text(request, "defaultname"),
             EndpointContext::text(request, "mydefinename"), file, *curno, *flag1, *flag2, *qty,
             *defaultStyle != 0 ? -1 : 0, EndpointContext::text(request, "remark"),
             // Who uploaded it is the session's operator.
             m_context
                 .scalar(QStringLiteral("select name from aa_staff where staffid = ?"),
                         {m_context.caller().opId})
                 .toString(),
             m_context.caller().accountId, now},
            &why) ||
        !FileEndpoints::store(m_context, kPrintTemplateFlag, file, data, &why))
        return refuse(why);
    return EndpointContext::done(JsonValue::object()
                                     .insert(QStringLiteral("msg"), QString())
                                     .insert(QStringLiteral("postdatetime"), now));
}

// The request is not looked at: every style is returned. printcfgid comes last in the order, so
// styles with equal flag1, flag2 and curno keep a fixed sequence.
EndpointOutcome PrintEndpoints::styleList(const JsonValue &)
{
    QString why;
    const std::optional<QString> data = m_context.payload(
        QStringLiteral(
            "select stylename, DefaultName, MydefineName, PrintFile, curno, flag1, flag2, qty, "
            "defaultstyle, remark, postop, postaccountid, postdatetime from xt_printcfg order by flag1, "
            "flag2, curno, printcfgid"),
        {}, QStringLiteral("xt_printcfg"), false, &why);
    if (!data)
        return EndpointContext::refused(dataResult(QString(), why));
    return EndpointContext::done(dataResult(*data, QString()));
}
