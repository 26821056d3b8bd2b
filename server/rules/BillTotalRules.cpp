/*
 * Works a saved bill's header sums out again from its stored lines, after checking the amounts
 * that the save itself stated. statedColumns() picks the header columns out of the save's field
 * text, and apply() uses that set to decide which checks hold. It reads the header and the line
 * sums in one select, refuses on a mismatch or a forbidden negative, and otherwise writes the sums
 * in one update. The header and lines must already be stored when apply() runs, because it
 * compares what the tables hold.
 */
#include "server/rules/BillTotalRules.h"

#include "server/rules/ColumnRules.h"
#include "server/rules/RuleContext.h"
#include "server/sql/SqlTokenizer.h"

#include <QSqlQuery>
#include <QStringList>

#include <cmath>

namespace {

// Both names are pasted into SQL text by apply(), so they must stay fixed column names and never
// come from a request.
struct BillTotalSum
{
    const char *header;
    const char *line;
};

// The header sums of each kind of bill and the line column each adds up.
const BillTotalSum kSaleSums[] = {
    {"totalqty", "qty"},
    {"totalmarea", "t_marea"},
    {"totalweight", "t_weight"},
    {"totaltaxamt", "taxamt"},
    {"totalamt", "amt"},
    {"totalcostamt", "costamt"},
    {"totalprofit", "profit"},
    {"m_t_fuserdef1", "d_t_fuserdef1"},
    {"m_t_fuserdef2", "d_t_fuserdef2"},
    {"m_t_fuserdef3", "d_t_fuserdef3"},
};
const BillTotalSum kChargeSums[] = {
    {"totalamt", "amt"},
};

// Of several rows for a key the lowest accountsetid wins. A missing key gives an empty text, which
// the callers' number parsing rejects, so they fall back to their defaults.
QString setting(const RuleContext &context, const char *key)
{
    return context
        .scalar(
            QStringLiteral("select cfgvalues from xt_accountset where cfgkey = ? and typeflag = 0 order by "
                           "accountsetid limit 1"),
            {QLatin1String(key)})
        .toString()
        .trimmed();
}

// The header amounts the editors keep from going below 0 unless the account set allows
// negative amounts, in the editors' own words.
struct BillTotalSign
{
    const char *column;
    const char16_t *sale;
    const char16_t *receipt;
};
// apply() walks this table by index beside its header array, so a row added or moved here needs
// the same change there.
const BillTotalSign kSigned[] = {
    {"totalamt", u"总金额", u"本次应收"},
    {"discamt", u"优惠金额", u"本次优惠"},
    {"factamt", u"实际金额", u"实收金额"},
};

// As the client reads the flag at its login: a whole number, not 0.
bool negativesAllowed(const RuleContext &context)
{
    // "1" and "-1" allow negative amounts; "0", "1.5" and an empty text do not, the last two
    // because they fail to parse as a whole number.
    bool whole = false;
    const qint64 flag = setting(context, "amtminus").toLongLong(&whole);
    return whole && flag != 0;
}

QString disagrees(const QString &table, const char *column)
{
    return QStringLiteral("“%1”与明细的合计不符，单据可能已被他人修改，请重新打开后再保存！")
        .arg(ColumnRules::caption(table, QLatin1String(column)));
}

} // namespace

QSet<QString> BillTotalRules::statedColumns(const QString &fields, bool insert)
{
    QSet<QString> out;
    QList<SqlTokenizer::Token> t = SqlTokenizer::tokenize(fields);
    // A comment between a column and its equals sign would otherwise hide the assignment from the
    // look at the next token.
    t.removeIf([](const SqlTokenizer::Token &k) { return k.kind == SqlTokenizer::Kind::Comment; });
    int depth = 0;
    bool itemStart = true;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const bool name =
            t[i].kind == SqlTokenizer::Kind::Word || t[i].kind == SqlTokenizer::Kind::QuotedName;
        // Names count only outside parentheses and at the start of an item: "A = max(b, c), d = 1"
        // yields a and d, as the comma before c lies at depth 1. An insert's list must therefore
        // come without its enclosing parentheses.
        if (depth == 0 && itemStart && name && (insert || (i + 1 < t.size() && t[i + 1].isSymbol('='))))
            out.insert(t[i].value().toLower());
        itemStart = false;
        if (t[i].isSymbol('('))
            ++depth;
        else if (t[i].isSymbol(')'))
            --depth;
        else if (depth == 0 && t[i].isSymbol(','))
            itemStart = true;
    }
    return out;
}

std::optional<QString> BillTotalRules::apply(const RuleContext &context, bool receipt, qint64 id,
                                             const QSet<QString> &stated, QString *why)
{
    const QString table = receipt ? QStringLiteral("ss_charge") : QStringLiteral("ss_sale");
    const QString lines = receipt ? QStringLiteral("ss_chargedetail") : QStringLiteral("ss_saledetail");
    const QString key = receipt ? QStringLiteral("chargeid") : QStringLiteral("saleid");
    const QList<BillTotalSum> sums = receipt
                                         ? QList<BillTotalSum>(std::begin(kChargeSums), std::end(kChargeSums))
                                         : QList<BillTotalSum>(std::begin(kSaleSums), std::end(kSaleSums));

    QStringList fields = {QStringLiteral("h.discamt"), QStringLiteral("h.factamt"),
                          QStringLiteral("h.totalamt")};
    QStringList assigned;
    for (const BillTotalSum &s : std::as_const(sums)) {
        const QString sum = QStringLiteral("coalesce((select sum(l.%1) from %2 l where l.%3 = h.%3), 0)")
                                .arg(QLatin1String(s.line), lines, key);
        fields.append(sum);
        // The update has no alias h, so the subquery's outer reference becomes the table's own
        // name, as in l.saleid = ss_sale.saleid.
        assigned.append(QStringLiteral("%1 = %2").arg(
            QLatin1String(s.header), QString(sum).replace(QStringLiteral("h."), table + u'.')));
    }
    QSqlQuery q(context.database());
    if (!context.exec(q,
                      QStringLiteral("select %1 from %2 h where h.%3 = ?")
                          .arg(fields.join(QStringLiteral(", ")), table, key),
                      {id}, why))
        return why ? *why : QString();
    if (!q.next())
        return std::nullopt;
    const double discount = q.value(0).toDouble();
    const double actual = q.value(1).toDouble();
    const double statedTotal = q.value(2).toDouble();
    const double header[] = {statedTotal, discount, actual}; // in the order of kSigned
    double total = 0;
    // The line sums follow the three header amounts in the select list, so a field added before
    // them must move this start.
    int at = 3;
    for (const BillTotalSum &s : std::as_const(sums)) {
        const double summed = q.value(at++).toDouble();
        if (qstrcmp(s.header, "totalamt") == 0)
            total = summed;
    }
    q.finish();

    if (stated.contains(QStringLiteral("totalamt"))) {
        // Sums of the same values may differ in their last bits with the order they were added in.
        if (std::fabs(statedTotal - total) > 0.00005 + 1e-12 * std::fabs(total))
            return disagrees(table, "totalamt");
        // The editor rounds the actual amount to the decimals of amounts.
        bool known = false;
        const int decimals = setting(context, "point_amt").toInt(&known);
        // Half a unit of the last decimal is allowed: with 2 decimals that is 0.005, so a total of
        // 10.125 without discount accepts 10.13 and refuses 10.14. A setting that is missing, not
        // a number or outside 0 to 6 counts as 2.
        const double half = 0.5 * std::pow(10.0, -((known && decimals >= 0 && decimals <= 6) ? decimals : 2));
        if (stated.contains(QStringLiteral("factamt")) &&
            std::fabs(actual - (total - discount)) > half + 1e-9 * std::fabs(total))
            return disagrees(table, "factamt");
    }
    // A save that states its amounts states none below 0 where the account set allows none.
    for (size_t i = 0; i < std::size(kSigned); ++i)
        if (stated.contains(QLatin1String(kSigned[i].column)) && header[i] < 0 && !negativesAllowed(context))
            return QString::fromUtf16(receipt ? kSigned[i].receipt : kSigned[i].sale) +
                   QStringLiteral("不能为负数！");
    // The sums are the lines', whatever the header said.
    if (!context.exec(q,
                      QStringLiteral("update %1 set %2 where %3 = ?")
                          .arg(table, assigned.join(QStringLiteral(", ")), key),
                      {id}, why))
        return why ? *why : QString();
    return std::nullopt;
}
