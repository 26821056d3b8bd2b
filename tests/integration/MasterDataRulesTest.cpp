/*
 * Sends deletes of customers, goods, units and categories through the client call SrvDelete1, then
 * queries the database directly to see which rows stayed and which went. The tests pick their rows
 * by query from the data at hand or insert their own, and check that a usable key was found before
 * relying on it. An empty reply stands for a delete that went through, a text for a refusal. One
 * test deletes nothing and compares the sums in v_aa_companylist with sums worked out from
 * v_ss_sale.
 */
#include "core/protocol/RecordRequests.h"
#include "tests/integration/EndpointFixture.h"

// What the server keeps whole in the master data whatever a delete asks: categories with
// sub-categories, customers that bills name; and the customer list's sums.
namespace {

class MasterDataRulesTest : public EndpointFixture
{
protected:
    // Passes on what SrvDelete1 returns and drops msg, so callers compare a single string:
    // QString() for a delete that went through, the refusal text otherwise.
    QString remove(const QString &table, const QString &condition)
    {
        QString msg;
        return SrvDelete1(msg, client, table, condition);
    }
};

TEST_F(MasterDataRulesTest, ACustomerABillNamesStays)
{
    // Read from a bill, so at least one bill is sure to name this customer; toLongLong makes 0 of
    // an invalid value, which the next check stops.
    const qint64 named =
        scalar(QStringLiteral("select companyid from ss_sale where companyid > 0 limit 1")).toLongLong();
    ASSERT_GT(named, 0);
    EXPECT_EQ(remove(QStringLiteral("aa_company"), QStringLiteral("companyid=%1").arg(named)),
              QString::fromUtf16(u"该客户已有单据，不能删除！"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from aa_company where companyid = ?"), {named}), 1);
    // Its own prices stayed too: the refused delete left nothing behind.
    const qint64 prices = count(QStringLiteral("select count(*) from aa_goodsprice"));
    // A condition that takes several customers at once is refused whole.
    EXPECT_FALSE(remove(QStringLiteral("aa_company"), QStringLiteral("companyid>0")).isEmpty());
    // Counts the prices of all customers, because the refused condition covered every positive
    // companyid.
    EXPECT_EQ(count(QStringLiteral("select count(*) from aa_goodsprice")), prices);

    // A customer without bills goes, and his prices with him.
    db->database().exec(QStringLiteral("insert into aa_company (tablecode, name) values ('N1', '新客户')"));
    // The insert leaves the key to the database, so it is read back by the tablecode just written.
    const qint64 unused =
        scalar(QStringLiteral("select companyid from aa_company where tablecode = 'N1'")).toLongLong();
    // Without this row the last count would be 0 even if the delete never touched aa_goodsprice.
    db->database().exec(
        QStringLiteral("insert into aa_goodsprice (goodsid, companyid, price) values (1, %1, 2)")
            .arg(unused));
    ASSERT_GT(unused, 0);
    EXPECT_EQ(remove(QStringLiteral("aa_company"), QStringLiteral("companyid=%1").arg(unused)), QString());
    EXPECT_EQ(count(QStringLiteral("select count(*) from aa_company where companyid = ?"), {unused}), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from aa_goodsprice where companyid = ?"), {unused}), 0);
}

TEST_F(MasterDataRulesTest, GoodsAndEntriesThatBillsNameMayGo)
{
    const qint64 sold =
        scalar(QStringLiteral("select goodsid from ss_saledetail where goodsid > 0 limit 1")).toLongLong();
    ASSERT_GT(sold, 0);
    // Read before the delete, since afterwards aa_goods has no row left to take the name from.
    const QString name =
        scalar(QStringLiteral("select name from aa_goods where goodsid = ?"), {sold}).toString();
    EXPECT_EQ(remove(QStringLiteral("aa_goods"), QStringLiteral("goodsid=%1").arg(sold)), QString());
    EXPECT_EQ(count(QStringLiteral("select count(*) from aa_goods where goodsid = ?"), {sold}), 0);
    // The bills keep the name they were written with.
    EXPECT_GT(count(QStringLiteral("select count(*) from ss_saledetail where goodsid = ? and name = ?"),
                    {sold, name}),
              0);
    EXPECT_EQ(remove(QStringLiteral("aa_unit"), QStringLiteral("name='瓶'")), QString());
}

TEST_F(MasterDataRulesTest, ACategoryGoesOnlyAfterItsChildren)
{
    // Both category tables must keep the same rule, so they go through the same steps;
    // SCOPED_TRACE puts the table name into a failure message.
    for (const char *table : {"aa_goodstype", "aa_companytype"}) {
        SCOPED_TRACE(table);
        const QString t = QLatin1String(table);
        const QString key =
            t == u"aa_goodstype" ? QStringLiteral("goodstypeid") : QStringLiteral("companytypeid");
        // The levelcode 900 serves to find the row again, and the child's 900001 extends it, so
        // one prefix covers both.
        db->database().exec(QStringLiteral("insert into %1 (parentid, name, levelcode, tablecode) values "
                                           "(-1, 'P', '900', '900')")
                                .arg(t));
        const qint64 parent =
            scalar(QStringLiteral("select %1 from %2 where levelcode = '900'").arg(key, t)).toLongLong();
        db->database().exec(QStringLiteral("insert into %1 (parentid, name, levelcode, tablecode) values "
                                           "(%2, 'C', '900001', '900001')")
                                .arg(t)
                                .arg(parent));
        // The order is the point: the parent is refused while the child exists, the child goes,
        // and then the very same condition on the parent succeeds.
        EXPECT_EQ(remove(t, QStringLiteral("%1=%2").arg(key).arg(parent)),
                  QString::fromUtf16(u"该类别包含下级分类，请先删除下级分类！"));
        EXPECT_EQ(remove(t, QStringLiteral("levelcode='900001'")), QString());
        EXPECT_EQ(remove(t, QStringLiteral("%1=%2").arg(key).arg(parent)), QString());
        // A percent sign before a quote is no place marker, so arg fills only %1 and the SQL keeps
        // like '900%', which matches both 900 and 900001.
        EXPECT_EQ(count(QStringLiteral("select count(*) from %1 where levelcode like '900%'").arg(t)), 0);
    }
}

TEST_F(MasterDataRulesTest, TheCustomerListSumsTheAuditedNotes)
{
    // The test on billstate stands in the join and not in a where clause, so a customer without
    // such notes keeps his row, and coalesce gives him 0 instead of null.
    const QStringList expected = rows(QStringLiteral(
        "select c.companyid, round(coalesce(sum(v.d_rvdamt), 0), 2), round(coalesce(sum(v.d_rveamt), 0), 2) "
        "from aa_company c left join v_ss_sale v on v.companyid = c.companyid and v.billstate = 1 "
        "group by c.companyid order by c.companyid"));
    // Rounding to two places and ordering by companyid on both sides lets the rows be compared one
    // to one, without noise from floating-point sums.
    const QStringList listed =
        rows(QStringLiteral("select companyid, round(t_rvdamt, 2), round(t_rveamt, 2) from v_aa_companylist "
                            "order by companyid"));
    // Two lists of nothing but zeros would be equal too, hence the two counts that follow.
    EXPECT_EQ(listed, expected);
    // Some customer has received and outstanding amounts at all.
    EXPECT_GT(count(QStringLiteral("select count(*) from v_aa_companylist where t_rvdamt > 0")), 0);
    EXPECT_GT(count(QStringLiteral("select count(*) from v_aa_companylist where t_rveamt > 0")), 0);
}

TEST_F(MasterDataRulesTest, RecordsOfADeletedCategoryStillListUnderTheRoot)
{
    // The column in typeKey has the same name in the category table and in the records table, so
    // one query text serves both cases.
    struct Case
    {
        const char *typeTable, *typeKey, *records, *view, *recordKey;
    } cases[] = {
        {"aa_goodstype", "goodstypeid", "aa_goods", "v_aa_goodslist", "goodsid"},
        {"aa_companytype", "companytypeid", "aa_company", "v_aa_companylist", "companyid"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typeTable);
        // A leaf category with records in it goes; its records stay, without a category.
        const qint64 type =
            scalar(QStringLiteral("select t.%1 from %2 t where not exists (select 1 from %2 k "
                                  "where k.parentid = t.%1) and exists (select 1 from %3 r "
                                  "where r.%1 = t.%1) limit 1")
                       .arg(QLatin1String(c.typeKey), QLatin1String(c.typeTable), QLatin1String(c.records)))
                .toLongLong();
        // A 0 means that no category has records but no sub-categories, and the checks below would
        // then prove nothing.
        ASSERT_GT(type, 0);
        // This count and the next are taken before the delete, to be compared with the view
        // afterwards.
        const qint64 members = count(QStringLiteral("select count(*) from %1 where %2 = ?")
                                         .arg(QLatin1String(c.records), QLatin1String(c.typeKey)),
                                     {type});
        const qint64 listed = count(QStringLiteral("select count(*) from %1").arg(QLatin1String(c.view)));
        EXPECT_EQ(remove(QLatin1String(c.typeTable),
                         QStringLiteral("%1=%2").arg(QLatin1String(c.typeKey)).arg(type)),
                  QString());
        EXPECT_EQ(count(QStringLiteral("select count(*) from %1").arg(QLatin1String(c.view))), listed);
        // The listed records still carry the deleted key, but their levelcode is null. If 3
        // records were in the category before, exactly 3 such rows must be found.
        EXPECT_EQ(count(QStringLiteral("select count(*) from %1 where %2 = ? and levelcode is null")
                            .arg(QLatin1String(c.view), QLatin1String(c.typeKey)),
                        {type}),
                  members);
    }
}

} // namespace
