/*
 * Posts requests to the refresh, navigation and column-settings endpoints, then checks the tables
 * behind them with direct SQL. The fixture helpers build the requests, and a test reads "msg" from
 * the reply: empty means done, any text means refused. Column settings are rows of aa_stafflvcfg
 * keyed by operator and grid, so the tests read them back by that pair to see what was replaced,
 * kept or undone. Who is logged in matters for a save, which is why one test switches operators
 * between its steps.
 */
#include "core/numbers/PinyinInitials.h"
#include "core/protocol/Endpoints.h"
#include "server/sql/ServerClock.h"
#include "tests/integration/EndpointFixture.h"

#include <QDateTime>

// Maintenance, the navigation figures and the operators' column settings.
namespace {

// The order has to match the values that row() writes, because names and values travel as two
// separate lists that are paired by position.
const QString kColumns =
    QStringLiteral("staffid,gridname,s_truecolname,d_colcaption,m_colwidth,m_colno,m_showflag");

class SettingsEndpointsTest : public EndpointFixture
{
protected:
    ServerReply refresh(int flag)
    {
        return post(ServerRequest(Endpoint::XT_Refresh).number(QStringLiteral("refreshflag"), flag));
    }
    // The row count comes from the list itself, so it agrees with the number of insertdata fields.
    // An empty list sends a count of 0 and no insertdata field at all.
    ServerReply saveColumns(const QString &grid, const QStringList &valueLists)
    {
        ServerRequest r(Endpoint::XT_ColCfg);
        r.text(QStringLiteral("gridname"), grid)
            .number(QStringLiteral("rowcnt"), valueLists.size())
            .text(QStringLiteral("fldname"), kColumns);
        // Each row is an array holding one string, under insertdata0, insertdata1 and so on.
        for (int i = 0; i < valueLists.size(); ++i)
            r.strings(QStringLiteral("insertdata%1").arg(i), {valueLists[i]});
        return post(r);
    }
    // Targets are strings rather than numbers so that a test can also send an operator key that is
    // not a number, such as "x".
    ServerReply copyColumns(const QString &grid, int source, const QStringList &targets)
    {
        ServerRequest r(Endpoint::XT_ColCopy);
        r.text(QStringLiteral("gridname"), grid)
            .number(QStringLiteral("souid"), source)
            .number(QStringLiteral("rowcnt"), targets.size());
        for (int i = 0; i < targets.size(); ++i)
            r.strings(QStringLiteral("insertdata%1").arg(i), {targets[i]});
        return post(r);
    }
    // The operator is left out of the selected fields, so the rows of two operators compare equal
    // after a copy. Sorting by m_colno gives the lists a fixed order.
    QStringList columnRows(int staff, const QString &grid)
    {
        return rows(
            QStringLiteral("select s_truecolname, d_colcaption, m_colwidth, m_colno from aa_stafflvcfg where "
                           "staffid = ? and gridname = ? order by m_colno"),
            {staff, grid});
    }
    // Builds one SQL value list: grid "g", field "name", caption "A" and number 1 give
    // 1,'g','name','A',100,1,1. Texts go between the quotes unchanged, so a caller has to double
    // any quote inside them.
    QString row(const QString &grid, const QString &field, const QString &caption, int no, int opId = 1)
    {
        return QStringLiteral("%1,'%2','%3','%4',100,%5,1").arg(opId).arg(grid, field, caption).arg(no);
    }
};

TEST_F(SettingsEndpointsTest, RefreshCommands)
{
    EXPECT_EQ(key(refresh(0), "msg"), QString());
    // A key generator behind its table catches up.
    QSqlQuery q(db->database());
    // Puts the generator back to 1, so the refresh has something to repair.
    ASSERT_TRUE(q.exec(QStringLiteral("update sqlite_sequence set seq = 1 where name = 'aa_goods'")));
    EXPECT_EQ(key(refresh(1), "msg"), QString());
    // sqlite_sequence holds the last key handed out, so a repaired value equals the greatest
    // goodsid and not one more.
    EXPECT_EQ(scalar(QStringLiteral("select seq from sqlite_sequence where name = 'aa_goods'")).toLongLong(),
              scalar(QStringLiteral("select max(goodsid) from aa_goods")).toLongLong());
    // A flag outside the accepted ones is refused, and the message repeats its number.
    EXPECT_EQ(key(refresh(3), "msg"), QString::fromUtf16(u"不支持的刷新方式：3！"));
}

TEST_F(SettingsEndpointsTest, RefreshRemakesTheSearchCodesOfNames)
{
    QSqlQuery q(db->database());
    // 'X' is a marker that must be gone after the refresh, while the company below starts with an
    // empty code.
    ASSERT_TRUE(q.exec(QStringLiteral("update aa_goods set namecode = 'X' where goodsid = 1")));
    ASSERT_TRUE(
        q.exec(QStringLiteral("update aa_company set name = '张三abc', namecode = '' where companyid = 1")));
    EXPECT_EQ(key(refresh(2), "msg"), QString());
    // The two Chinese characters become their initials Z and S; the Latin letters stay as typed,
    // in lower case.
    EXPECT_EQ(scalar(QStringLiteral("select namecode from aa_company where companyid = 1")).toString(),
              QStringLiteral("ZSabc"));
    const QString goodsName =
        scalar(QStringLiteral("select name from aa_goods where goodsid = 1")).toString();
    EXPECT_EQ(scalar(QStringLiteral("select namecode from aa_goods where goodsid = 1")).toString(),
              PinyinInitials(goodsName));
    EXPECT_EQ(count(QStringLiteral("select count(*) from aa_goods where namecode = 'X'")), 0);
}

TEST_F(SettingsEndpointsTest, NavigationFiguresAreOneRow)
{
    // The clock is static and shared, so it is reset right after the reply and before the first
    // assertion. An ASSERT that leaves the test early then cannot leave later tests on a fixed
    // day.
    ServerClock::setFixed(QDateTime(QDate(2023, 8, 12), QTime(18, 0)));
    MemTable t = table(post(ServerRequest(Endpoint::XT_Warn)));
    ServerClock::reset();
    ASSERT_TRUE(t.isActive());
    EXPECT_EQ(columnNames(t),
              (QStringList{"sh_todayamt", "sh_billcnt", "sk_todayamt", "sk_billcnt", "kh_rveamt"}));
    ASSERT_EQ(t.rowCount(), 1);
    const QString day = QStringLiteral("2023-08-12");
    EXPECT_EQ(
        t.fieldValue(QStringLiteral("sh_billcnt")).toInt(),
        count(QStringLiteral("select count(*) from ss_sale where billdate = ? and billstate <> 2"), {day}));
    // coalesce is needed because SQL's sum over no rows is NULL, not 0.
    EXPECT_DOUBLE_EQ(
        t.fieldValue(QStringLiteral("sh_todayamt")).toDouble(),
        scalar(QStringLiteral("select coalesce(sum(factamt), 0) from ss_sale where billdate = ? and "
                              "billstate <> 2"),
               {day})
            .toDouble());
    // Unlike the day's figures, this one has no date condition: it adds up the bills in state 1
    // whatever their day.
    EXPECT_DOUBLE_EQ(
        t.fieldValue(QStringLiteral("kh_rveamt")).toDouble(),
        scalar(QStringLiteral("select sum(d_rveamt) from v_ss_sale where billstate = 1")).toDouble());
    // Keeps the comparison above from passing merely because both sides are 0.
    EXPECT_GT(t.fieldValue(QStringLiteral("kh_rveamt")).toDouble(), 0);

    // A day without bills still has its row.
    ServerClock::setFixed(QDateTime(QDate(2030, 1, 1), QTime(8, 0)));
    MemTable empty = table(post(ServerRequest(Endpoint::XT_Warn)));
    ServerClock::reset();
    ASSERT_EQ(empty.rowCount(), 1);
    EXPECT_EQ(empty.fieldValue(QStringLiteral("sh_billcnt")).toInt(), 0);
}

TEST_F(SettingsEndpointsTest, ColumnSettingsReplaceTheOperatorsRowsOfTheGrid)
{
    const QString grid = QString::fromUtf16(u"测试列表");
    EXPECT_EQ(key(saveColumns(grid, {row(grid, "name", "名称", 1), row(grid, "code", "编号", 2)}), "msg"),
              QString());
    EXPECT_EQ(columnRows(1, grid).size(), 2);
    // A second save replaces them; a row that names another operator or grid is still ours.
    EXPECT_EQ(key(saveColumns(grid, {row(grid, "price", "O'Neil", 1)
                                         .replace(QStringLiteral("O'Neil"), QStringLiteral("O''Neil")),
                                     row(QStringLiteral("other"), "qty", "数量", 2, 2)}),
                  "msg"),
              QString());
    // The caption was sent as O''Neil, the SQL form of a single quote, and must read back with
    // one.
    EXPECT_EQ(columnRows(1, grid),
              (QStringList{QStringLiteral("price|O'Neil|100|1"), QString::fromUtf16(u"qty|数量|100|2")}));
    EXPECT_TRUE(columnRows(2, QStringLiteral("other")).isEmpty());

    // A bad row keeps the old ones.
    EXPECT_FALSE(
        key(saveColumns(grid, {row(grid, "a", "A", 1), QStringLiteral("1,'g','b'")}), "msg").isEmpty());
    // The first row of the refused save was good, so two remaining rows mean that both the removal
    // and that first insert were undone. The second row had three values for seven columns.
    EXPECT_EQ(columnRows(1, grid).size(), 2);
    // Built by hand because saveColumns() can only send arrays, and this case needs a plain text
    // in insertdata0.
    ServerRequest shape(Endpoint::XT_ColCfg);
    shape.text(QStringLiteral("gridname"), grid)
        .number(QStringLiteral("rowcnt"), 1)
        .text(QStringLiteral("fldname"), kColumns)
        .text(QStringLiteral("insertdata0"), QStringLiteral("not an array"));
    EXPECT_FALSE(key(post(shape), "msg").isEmpty());
    EXPECT_EQ(columnRows(1, grid).size(), 2);

    // No rows: the defaults again.
    EXPECT_EQ(key(saveColumns(grid, {}), "msg"), QString());
    EXPECT_TRUE(columnRows(1, grid).isEmpty());
}

TEST_F(SettingsEndpointsTest, ColumnSettingsCopyReplacesTheTargetsRows)
{
    const QString grid = QString::fromUtf16(u"复制列表");
    ASSERT_EQ(key(saveColumns(grid, {row(grid, "name", "名称", 1), row(grid, "code", "编号", 2)}), "msg"),
              QString());
    // Operator 3 keeps settings of his own, with the right of the column-settings dialog.
    QSqlQuery grant(db->database());
    ASSERT_TRUE(grant.exec(
        QStringLiteral("insert into xt_authoritydetail (staffid, tablecode) values (3, '0102603')")));
    // Later posts run as operator 3, so the row saved next belongs to him. The test has to switch
    // back before the copy.
    actAs(3, QStringLiteral("x"));
    ASSERT_EQ(key(saveColumns(grid, {row(grid, "old", "旧", 1, 3)}), "msg"), QString());
    actAs(1, server.settings().adminName);
    // Read before the copy, so the comparisons below also show that the source's own rows did not
    // change.
    const QStringList source = columnRows(1, grid);

    // The targets cover three cases: 3 has an old row to lose, 4 has had nothing saved in this
    // test, and 1 is the source itself, whose rows must survive being replaced by their own copy.
    EXPECT_EQ(
        key(copyColumns(grid, 1, {QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("1")}), "msg"),
        QString());
    EXPECT_EQ(columnRows(3, grid), source);
    EXPECT_EQ(columnRows(4, grid), source);
    EXPECT_EQ(columnRows(1, grid), source);

    // A source without rows leaves the targets with none; a bad target undoes all.
    EXPECT_FALSE(key(copyColumns(grid, 5, {QStringLiteral("3"), QStringLiteral("x")}), "msg").isEmpty());
    EXPECT_EQ(columnRows(3, grid), source);
    // Operator 3 is a valid target and comes first in both refused lists, so his unchanged rows
    // show that work already done for him is taken back. Here the bad key is a number, 999, where
    // the list before had a text.
    EXPECT_FALSE(key(copyColumns(grid, 5, {QStringLiteral("3"), QStringLiteral("999")}), "msg").isEmpty());
    EXPECT_EQ(columnRows(3, grid), source);
    EXPECT_EQ(key(copyColumns(grid, 5, {QStringLiteral("3")}), "msg"), QString());
    EXPECT_TRUE(columnRows(3, grid).isEmpty());
}

} // namespace
