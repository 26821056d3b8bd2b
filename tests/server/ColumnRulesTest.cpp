#include "server/store/ServerDatabase.h"
#include "server/store/ServerSettings.h"
#include "tests/support/DemoDatabaseFile.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/RuledColumns.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

// Whoever writes and however the value is worked out, each column of a table clients write
// stores only what its declared type promises. The columns come from the database's own
// catalog: every number, amount and text column of every such table is tried by an insert
// and by an update, with values its rule refuses and values it keeps.
namespace {

using Kind = RuledColumns::Kind;
using CatalogColumn = RuledColumns::Column;

struct Value
{
    QString sql;
    const char16_t *refusal; // the end of the refusal; null: kept
};

class ColumnRulesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        const QString file = dir.filePath(QStringLiteral("rules.sqlite"));
        QString error;
        ASSERT_TRUE(DemoDatabaseFile::copyTo(file, ServerSettings(), &error)) << str(error);
        db = std::make_unique<ServerDatabase>(file);
        ASSERT_TRUE(db->open(&error)) << str(error);
    }

    static QList<Value> valuesFor(const CatalogColumn &c)
    {
        const char16_t *notNumber = u"”必须是有效的数字！";
        const char16_t *tooLarge = u"”的数值太大，不能保存！";
        const char16_t *control = u"”中含有无效的控制字符！";
        QList<Value> v;
        if (c.kind == Kind::Text) {
            const char16_t *tooLong = u"个字符！";
            if (c.length >= 0) {
                const QString over = QString::number(c.length + 1);
                const QString full = QString::number(c.length);
                v += {{QStringLiteral("replace(hex(zeroblob(%1)), '00', 'x')").arg(over), tooLong},
                      {QStringLiteral("upper(replace(hex(zeroblob(%1)), '00', 'x'))").arg(over), tooLong},
                      {QStringLiteral("ltrim('  ' || replace(hex(zeroblob(%1)), '00', 'x'))").arg(over),
                       tooLong},
                      {QStringLiteral("coalesce(null, replace(hex(zeroblob(%1)), '00', 'x'))").arg(over),
                       tooLong},
                      {QStringLiteral("replace(replace(hex(zeroblob(%1)), '00', 'x'), 'x', '货')").arg(over),
                       tooLong},
                      {QStringLiteral("replace(hex(zeroblob(%1)), '00', 'x')").arg(full), nullptr},
                      {QStringLiteral("replace(replace(hex(zeroblob(%1)), '00', 'x'), 'x', '货')").arg(full),
                       nullptr}};
            }
            for (int code = 0; code < 0x80; ++code) {
                const bool bad = (code < 0x20 && code != 9 && code != 10 && code != 13) || code == 0x7F;
                if (code < 0x20 || code == 0x7F)
                    v.append({QStringLiteral("'a' || char(%1) || 'b'").arg(code), bad ? control : nullptr});
            }
            v += {{QStringLiteral("x'4142'"), control},
                  {QStringLiteral("12"), nullptr},
                  {QStringLiteral("'12'"), nullptr}};
            return v;
        }
        v += {{QStringLiteral("'12abc'"), notNumber},     {QStringLiteral("'abc'"), notNumber},
              {QStringLiteral("'yes'"), notNumber},       {QStringLiteral("''"), notNumber},
              {QStringLiteral("x'01'"), notNumber},       {QStringLiteral("9e999"), notNumber},
              {QStringLiteral("-1e308 * 10"), notNumber}, {QStringLiteral("'12'"), nullptr},
              {QStringLiteral("upper('7')"), nullptr},    {QStringLiteral("-3"), nullptr}};
        if (c.notNull)
            v.append({QStringLiteral("(9e999) - (9e999)"), notNumber});
        if (c.kind == Kind::Number)
            v +=
                {{QStringLiteral("2147483648"), tooLarge}, {QStringLiteral("-2147483648"), tooLarge},
                 {QStringLiteral("-1e16"), tooLarge},      {QStringLiteral("-9223372036854775808"), tooLarge},
                 {QStringLiteral("2147483647"), nullptr},  {QStringLiteral("-2147483647"), nullptr}};
        if (c.kind == Kind::Amount)
            v += {{QStringLiteral("1e15"), tooLarge},
                  {QStringLiteral("-1e15"), tooLarge},
                  {QStringLiteral("-1e305"), tooLarge},
                  {QStringLiteral("abs(-2e15)"), tooLarge},
                  {QStringLiteral("-9223372036854775808"), tooLarge},
                  {QStringLiteral("9223372036854775807"), tooLarge},
                  {QStringLiteral("999999999999999.5"), nullptr},
                  {QStringLiteral("-999999999999999.5"), nullptr},
                  {QStringLiteral("'12.5'"), nullptr}};
        return v;
    }

    static bool isValueRefusal(const QString &text)
    {
        for (const char16_t *end :
             {u"”必须是有效的数字！", u"”的数值太大，不能保存！", u"”中含有无效的控制字符！", u"个字符！"})
            if (text.startsWith(u'“') && text.endsWith(QString::fromUtf16(end)))
                return true;
        return false;
    }

    QTemporaryDir dir;
    std::unique_ptr<ServerDatabase> db;
};

TEST_F(ColumnRulesTest, EveryColumnStoresOnlyWhatItsTypePromises)
{
    // The bills' own rules keep audited bills as they are.
    const QHash<QString, QString> changeable = {
        {QStringLiteral("ss_sale"), QStringLiteral("billstate = 0")},
        {QStringLiteral("ss_charge"), QStringLiteral("billstate = 0")},
        {QStringLiteral("ss_saledetail"),
         QStringLiteral("saleid in (select saleid from ss_sale where billstate = 0)")},
        {QStringLiteral("ss_chargedetail"),
         QStringLiteral("chargeid in (select chargeid from ss_charge where billstate = 0)")},
    };
    QSqlQuery q(db->database());
    int columns = 0;
    int updates = 0;
    QHash<Kind, int> kinds;
    for (const CatalogColumn &c : RuledColumns::of(*db)) {
        ++columns;
        ++kinds[c.kind];
        const QString where = changeable.value(c.table, QStringLiteral("1"));
        const QString row =
            QStringLiteral("rowid = (select min(rowid) from %1 where %2)").arg(c.table, where);
        const bool hasRow =
            db->scalar(QStringLiteral("select count(*) from %1 where %2").arg(c.table, where)).toInt() > 0;
        for (const Value &v : valuesFor(c)) {
            const QString insert =
                QStringLiteral("insert into %1 (\"%2\") values (%3)").arg(c.table, c.name, v.sql);
            const QString update =
                QStringLiteral("update %1 set \"%2\" = %3 where %4").arg(c.table, c.name, v.sql, row);
            if (v.refusal) {
                // An insert of the one column may meet another column's rule first (a NULL
                // where a number must stand); an update names its own.
                EXPECT_FALSE(q.exec(insert)) << str(insert);
                EXPECT_TRUE(q.lastError().databaseText().startsWith(u'“'))
                    << str(insert) << ": " << str(q.lastError().text());
                if (!hasRow)
                    continue;
                EXPECT_FALSE(q.exec(update)) << str(update);
                const QString told = q.lastError().databaseText();
                EXPECT_TRUE(told.startsWith(u'“') && told.endsWith(QString::fromUtf16(v.refusal)))
                    << str(update) << ": " << str(told);
                continue;
            }
            if (!hasRow)
                continue;
            // Kept by the rule; another rule (a reference, a frozen bill) may still refuse
            // it. Undone, so that the next value finds the same row.
            ASSERT_TRUE(q.exec(QStringLiteral("savepoint kept")));
            const bool stored = q.exec(update);
            const QString told = q.lastError().databaseText();
            EXPECT_TRUE(stored || !isValueRefusal(told)) << str(update) << ": " << str(told);
            updates += stored ? 1 : 0;
            ASSERT_TRUE(q.exec(QStringLiteral("rollback to kept")));
            ASSERT_TRUE(q.exec(QStringLiteral("release kept")));
        }
    }
    EXPECT_GT(columns, 400);
    EXPECT_GT(kinds.value(Kind::Text), 250);
    EXPECT_GT(kinds.value(Kind::Amount), 50);
    EXPECT_GT(updates, 1500);
}

// The refusals name a column as the client shows it; a value already stored may stay as it
// is while the rest of its row changes.
TEST_F(ColumnRulesTest, RefusalsNameTheCaptionAndOldValuesMayStay)
{
    struct Case
    {
        const char *sql;
        const char16_t *told; // empty: kept
    } cases[] = {
        {"update ss_sale set kh_name = replace(hex(zeroblob(201)), '00', 'k') where billstate = 0",
         u"“客户名称”的内容太长，最多只能有200个字符！"},
        {"insert into xt_printcfg (PrintFile, postop) values ('x.fr3', replace(hex(zeroblob(201)), '00', "
         "'p'))",
         u"“更新人”的内容太长，最多只能有200个字符！"},
        {"update aa_goods set price = '12abc' where goodsid = 1", u"“单价1”必须是有效的数字！"},
        {"update aa_company set disc = 'abc' where companyid = 1", u"“折扣”必须是有效的数字！"},
        {"update ss_saledetail set amt = 1e305 where saleid in (select saleid from ss_sale where billstate = "
         "0)",
         u"“金额”的数值太大，不能保存！"},
        // The smallest 64-bit integer, on which SQL's abs() fails.
        {"update ss_saledetail set amt = -9223372036854775808 where saleid in (select saleid from ss_sale "
         "where billstate = 0)",
         u"“金额”的数值太大，不能保存！"},
        {"update aa_goods set name = 'a' || char(7) where goodsid = 1", u"“产品名称”中含有无效的控制字符！"},
        {"update aa_goods set tablecode = char(27) || 'x' where goodsid = 1",
         u"“产品编号”中含有无效的控制字符！"},
        // A text of a number column stored before the rules, kept while other columns change.
        {"update aa_goods set price = 5 where goodsid = 2", u""},
    };
    QSqlQuery q(db->database());
    // As an older server stored it, with the rules off for a moment.
    ASSERT_TRUE(q.exec(QStringLiteral("drop trigger rule_aa_goods_values_update")));
    ASSERT_TRUE(q.exec(QStringLiteral("update aa_goods set price2 = '12abc' where goodsid = 2")));
    db.reset();
    db = std::make_unique<ServerDatabase>(dir.filePath(QStringLiteral("rules.sqlite")));
    QString error;
    ASSERT_TRUE(db->open(&error)) << str(error);
    QSqlQuery again(db->database());
    for (const Case &c : cases) {
        const bool kept = again.exec(QString::fromUtf8(c.sql));
        EXPECT_EQ(kept, QString::fromUtf16(c.told).isEmpty()) << c.sql;
        if (!kept) {
            EXPECT_EQ(again.lastError().databaseText(), QString::fromUtf16(c.told)) << c.sql;
        }
    }
    EXPECT_EQ(db->scalar(QStringLiteral("select price2 from aa_goods where goodsid = 2")).toString(),
              QStringLiteral("12abc"));
}

} // namespace
