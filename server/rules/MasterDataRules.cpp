/*
 * Guards deletes by counting dangling rows before and after, and refuses when the count has risen.
 * beforeDelete picks the rule by table name and stores the first count; afterDelete must be called
 * on the same object, within the same transaction, to run the same SQL again. The object holds
 * only a pointer to the context, which must outlive it. goodsPriceRefusal stands apart and looks
 * at price rows already written.
 */
#include "server/rules/MasterDataRules.h"

#include "server/rules/RuleContext.h"

#include <QSqlQuery>

namespace {
const QString kCategoryHasChildren = QStringLiteral("该类别包含下级分类，请先删除下级分类！");
const QString kCustomerHasBills = QStringLiteral("该客户已有单据，不能删除！");

// A parentid of -1 marks a top category, which needs no parent row.
QString orphanedCategories(const QString &table, const QString &key)
{
    return QStringLiteral("select count(*) from %1 c where c.parentid <> -1 and not exists "
                          "(select 1 from %1 p where p.%2 = c.parentid)")
        .arg(table, key);
}

// Bills whose companyid is null or 0 name no customer record and are left out of both counts.
QString billsWithoutCustomer()
{
    return QStringLiteral(
        "select (select count(*) from ss_sale s where coalesce(s.companyid, 0) > 0 and not exists "
        "(select 1 from aa_company c where c.companyid = s.companyid)) + "
        "(select count(*) from ss_charge h where coalesce(h.companyid, 0) > 0 and not exists "
        "(select 1 from aa_company c where c.companyid = h.companyid))");
}
} // namespace

MasterDataRules MasterDataRules::beforeDelete(const RuleContext &context, const QString &table)
{
    MasterDataRules rules(context);
    const QString t = table.trimmed().toLower();
    if (t == u"aa_goodstype")
        rules.m_rules.append({orphanedCategories(t, QStringLiteral("goodstypeid")), kCategoryHasChildren});
    else if (t == u"aa_companytype")
        rules.m_rules.append({orphanedCategories(t, QStringLiteral("companytypeid")), kCategoryHasChildren});
    else if (t == u"aa_company")
        rules.m_rules.append({billsWithoutCustomer(), kCustomerHasBills});
    for (Rule &r : rules.m_rules) {
        const QVariant n = context.scalar(r.countSql);
        // Without a first count there is nothing to compare with, so afterDelete refuses whatever
        // it finds.
        if (!n.isValid())
            rules.m_failed = true;
        r.before = n.toLongLong();
    }
    return rules;
}

std::optional<QString> MasterDataRules::afterDelete(QString *why) const
{
    for (const Rule &r : m_rules) {
        const QVariant n = m_context->scalar(r.countSql);
        if (m_failed || !n.isValid()) {
            *why = RuleContext::failure(QStringLiteral("删除失败"), QStringLiteral("数据检查失败"));
            return *why;
        }
        // Rows that dangled earlier do not block a delete: 3 before and 3 after passes, 3 before
        // and 4 after is refused.
        if (n.toLongLong() > r.before) {
            *why = r.refusal;
            return *why;
        }
    }
    return std::nullopt;
}

std::optional<QString> MasterDataRules::goodsPriceRefusal(const RuleContext &context, qint64 goodsId,
                                                          QString *why)
{
    QSqlQuery q(context.database());
    // A failed query refuses too, with the reason exec left in *why. Among several duplicated
    // customers the one with the lowest goodspriceid is named.
    if (!context.exec(q,
                      QStringLiteral("select coalesce(c.name, '') from aa_goodsprice p "
                                     "left join aa_company c on c.companyid = p.companyid "
                                     "where p.goodsid = ? group by p.companyid having count(*) > 1 "
                                     "order by min(p.goodspriceid) limit 1"),
                      {goodsId}, why))
        return *why;
    if (!q.next())
        return std::nullopt;
    *why = QStringLiteral("客户价格中客户【%1】重复，同一客户只能有一个价格！").arg(q.value(0).toString());
    return *why;
}
