/*
 * Checks that the condition RuleScreen builds picks out a row wherever a test from ColumnRules
 * finds its value bad. The first test fills a small probe table for each distinct shape of rule in
 * the schema and has SQLite give both verdicts side by side; the second spreads one condition over
 * more columns than a single call takes. Both work on the in-memory connection that SetUp opens,
 * so the screen is built on an open connection and asked whether it is installed before its
 * condition goes into a statement.
 */
#include "server/store/RuleScreen.h"
#include "server/rules/ColumnRules.h"
#include "server/store/ServerDatabase.h"
#include "tests/support/QStringPrinter.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QVariant>

#include <gtest/gtest.h>

// The upgrade reports only the rows its screen lets through, so the screen has to let through
// every value a column's rule refuses. Tried for every shape of rule the schema's columns have,
// with values as an older database may hold them: stored through the column's type, and as
// they came, under a column of no type (an older table may have declared the column
// otherwise).
namespace {

using ScreenKind = ColumnRules::Kind;

class RuleScreenTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("rule-screen"));
        m_db.setDatabaseName(QStringLiteral(":memory:"));
        ASSERT_TRUE(m_db.open()) << str(m_db.lastError().text());
    }
    void TearDown() override
    {
        m_db.close();
        // Qt warns and leaves queries dead if a connection is removed while a handle still refers
        // to it, so the member is emptied before removeDatabase.
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("rule-screen"));
    }

    // Records the failure without ending the test and returns the outcome, so that the caller can
    // wrap it in ASSERT_TRUE and stop.
    bool exec(const QString &sql)
    {
        QSqlQuery q(m_db);
        const bool ok = q.exec(sql);
        if (!ok)
            ADD_FAILURE() << str(sql) << ": " << str(q.lastError().text());
        return ok;
    }

    // Each row of `sql`: its columns as integers.
    QList<QList<int>> rows(const QString &sql)
    {
        // A statement that fails gives an empty list beside the recorded failure, so callers check
        // the size before they index. NULL reads as 0.
        QList<QList<int>> out;
        QSqlQuery q(m_db);
        if (!q.exec(sql)) {
            ADD_FAILURE() << str(sql) << ": " << str(q.lastError().text());
            return out;
        }
        while (q.next()) {
            QList<int> row;
            for (int i = 0; i < q.record().count(); ++i)
                row.append(q.value(i).toInt());
            out.append(row);
        }
        return out;
    }

    // Gives SQL expressions, not values: each is pasted into an insert and worked out by SQLite.
    // They sit on both sides of the 32-bit, 64-bit and 1e15 edges, and 9e999 is too large for a
    // double, so it becomes infinity.
    static QStringList valuesFor(const ColumnRules::Column &c)
    {
        QStringList v = {
            QStringLiteral("null"),
            QStringLiteral("0"),
            QStringLiteral("1"),
            QStringLiteral("-1"),
            QStringLiteral("2147483647"),
            QStringLiteral("2147483648"),
            QStringLiteral("-2147483647"),
            QStringLiteral("-2147483648"),
            QStringLiteral("999999999999999"),
            QStringLiteral("1000000000000000"),
            QStringLiteral("-1000000000000000"),
            QStringLiteral("9223372036854775807"),
            QStringLiteral("-9223372036854775807"),
            QStringLiteral("-9223372036854775808"),
            QStringLiteral("0.5"),
            QStringLiteral("2147483647.0"),
            QStringLiteral("2147483647.5"),
            QStringLiteral("-2147483648.0"),
            QStringLiteral("999999999999999.9"),
            QStringLiteral("1e15"),
            QStringLiteral("-1e15"),
            QStringLiteral("1e305"),
            QStringLiteral("9e999"),
            QStringLiteral("-9e999"),
            QStringLiteral("''"),
            QStringLiteral("'a'"),
            QStringLiteral("'abc'"),
            QStringLiteral("'12'"),
            QStringLiteral("'12.5'"),
            QStringLiteral("'12abc'"),
            QStringLiteral("'12.5元'"),
            QStringLiteral("'十二元'"),
            QStringLiteral("'a' || char(9) || char(10) || char(13) || 'b'"),
            QStringLiteral("cast(x'610062' as text)"), // a NUL inside
            QStringLiteral("x''"),
            QStringLiteral("x'00'"),
            QStringLiteral("x'4142'"),
        };
        for (int code = 1; code < 0x80; ++code)
            if (code < 0x20 || code == 0x7F)
                v.append(QStringLiteral("'a' || char(%1) || 'b'").arg(code));
        // A length of 5 tries 5, 6 and 300 characters. A column without a limit has a negative
        // length; for -1 the guard drops -1 and 0 and keeps 300.
        for (const int n : {c.length, c.length + 1, 300})
            if (n > 0) {
                // Two zero bytes read '0000' in hex, and each '00' becomes one 'x', so the text
                // has exactly n characters.
                v.append(QStringLiteral("replace(hex(zeroblob(%1)), '00', 'x')").arg(n));
                // The same count of characters, but three bytes each in UTF-8, which tells a limit
                // in characters from one in bytes.
                v.append(QStringLiteral("replace(replace(hex(zeroblob(%1)), '00', 'x'), 'x', '货')").arg(n));
            }
        return v;
    }

    static QString declared(const ColumnRules::Column &c)
    {
        // The declared type decides how SQLite converts on storing: '12' becomes the number 12 in
        // an integer column and stays text in a varchar one.
        switch (c.kind) {
        case ScreenKind::Text:
            return c.length >= 0 ? QStringLiteral("varchar(%1)").arg(c.length) : QStringLiteral("text");
        case ScreenKind::Whole:
            return QStringLiteral("integer");
        case ScreenKind::Number:
            return QStringLiteral("real");
        case ScreenKind::Amount:
            return QStringLiteral("money");
        }
        return QString();
    }

    QSqlDatabase m_db;
};

TEST_F(RuleScreenTest, LetsThroughEveryValueARuleRefuses)
{
    // One column of each shape the schema's rules take.
    QList<ColumnRules::Column> shapes;
    QSet<QString> seen;
    for (const ColumnRules::Column &c : ColumnRules::columns(ServerDatabase::schemaScript())) {
        // Kind, null rule and length make up the shape, so columns that differ just in name share
        // one probe table.
        const QString shape = QStringLiteral("%1 %2 %3").arg(int(c.kind)).arg(c.notNull).arg(c.length);
        if (!seen.contains(shape)) {
            seen.insert(shape);
            shapes.append(c);
        }
    }
    ASSERT_GE(shapes.size(), 4);
    RuleScreen screen(m_db);
    ASSERT_TRUE(screen.isInstalled());
    for (const ColumnRules::Column &shape : std::as_const(shapes)) {
        SCOPED_TRACE(str(shape.table + u'.' + shape.name));
        ASSERT_TRUE(exec(QStringLiteral("drop table if exists probe")));
        ASSERT_TRUE(exec(QStringLiteral("create table probe (typed %1, plain)").arg(declared(shape))));
        const QStringList values = valuesFor(shape);
        for (const QString &v : values)
            ASSERT_TRUE(exec(QStringLiteral("insert into probe values (%1, %1)").arg(v)));
        int refused = 0;
        for (const QString &column : {QStringLiteral("typed"), QStringLiteral("plain")}) {
            // Only the name changes, so the probe column is judged by the schema column's own
            // rule.
            ColumnRules::Column c = shape;
            c.name = column;
            QStringList tests;
            for (const auto &[bad, refusal] : ColumnRules::checks(c, column))
                tests.append(u'(' + bad + u')');
            // Verdict 0 is the rules', verdict 1 the screen's. A test that comes out NULL refuses
            // nothing, hence coalesce, and the rowid order keeps verdicts[i] beside values[i].
            const QList<QList<int>> verdicts =
                rows(QStringLiteral("select coalesce(%1, 0), %2 from probe order by rowid")
                         .arg(tests.join(QStringLiteral(" or ")), screen.condition({c})));
            ASSERT_EQ(verdicts.size(), values.size());
            for (qsizetype i = 0; i < values.size(); ++i) {
                SCOPED_TRACE(str(column + QStringLiteral(" = ") + values[i]));
                // Checked one way: the screen may also pick a value the rules keep, but it may not
                // miss one they refuse.
                if (verdicts[i][0] == 1) {
                    ++refused;
                    EXPECT_EQ(verdicts[i][1], 1);
                }
            }
            // What every rule keeps, the screen passes: it is a screen, not a wall.
            const QStringList plain =
                shape.kind == ScreenKind::Text
                    ? QStringList{QStringLiteral("null"), QStringLiteral("''"), QStringLiteral("'a'")}
                    : QStringList{QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("0.5")};
            for (const QString &v : plain) {
                SCOPED_TRACE(str(v));
                const qsizetype i = values.indexOf(v);
                ASSERT_GE(i, 0);
                EXPECT_EQ(verdicts[i][0], 0);
                EXPECT_EQ(verdicts[i][1], 0);
            }
        }
        // Without a refused value the loop above would have compared nothing.
        EXPECT_GT(refused, 0);
    }
}

TEST_F(RuleScreenTest, ReadsEveryColumnOfAWideTable)
{
    // More columns than one SQL function takes: each row breaks the rule in one column.
    RuleScreen screen(m_db);
    ASSERT_TRUE(screen.isInstalled());
    // With 10 values a call this makes 31 columns: three full calls and one column left over.
    const int width = 3 * screen.valuesPerCall() + 1;
    QList<ColumnRules::Column> columns;
    QStringList declarations;
    for (int i = 0; i < width; ++i) {
        columns.append({QStringLiteral("wide"), QStringLiteral("c%1").arg(i), ScreenKind::Text, false, 5});
        declarations.append(QStringLiteral("c%1 varchar(5)").arg(i));
    }
    ASSERT_TRUE(exec(QStringLiteral("create table wide (%1)").arg(declarations.join(QStringLiteral(", ")))));
    // The other columns stay NULL, which these rules allow, so the six letters against a limit of
    // 5 are the row's one fault.
    for (int i = 0; i < width; ++i)
        ASSERT_TRUE(exec(QStringLiteral("insert into wide (c%1) values ('abcdef')").arg(i)));
    // Two and exactly five characters keep the rule, so this last row must be missing from the
    // result.
    ASSERT_TRUE(exec(QStringLiteral("insert into wide (c0, c%1) values ('ok', 'abcde')").arg(width - 1)));
    const QList<QList<int>> found =
        rows(QStringLiteral("select rowid from wide where %1 order by rowid").arg(screen.condition(columns)));
    ASSERT_EQ(found.size(), width);
    // Row i was the insert number i + 1 into a new table, which is its rowid.
    for (int i = 0; i < width; ++i)
        EXPECT_EQ(found[i][0], i + 1);
}

} // namespace
