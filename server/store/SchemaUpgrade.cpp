#include "server/store/SchemaUpgrade.h"

#include "server/sql/SqlTokenizer.h"
#include "server/store/ServerDatabase.h"

#include <QHash>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

namespace {

// A statement as SQLite reads it: its tokens without comments, one space between.
QString upgradeShape(const QString &sql)
{
    QStringList parts;
    for (const SqlTokenizer::Token &t : SqlTokenizer::tokenize(sql))
        if (t.kind != SqlTokenizer::Kind::Comment)
            parts.append(t.kind == SqlTokenizer::Kind::Word ? t.text.toLower() : t.text);
    return parts.join(u' ');
}

// "create view NAME ...", "create trigger NAME ...", "create index NAME ...",
// "create unique index NAME ...": the kind and the lower-case name; empty for others.
std::pair<QString, QString> upgradeObject(const QString &sql)
{
    QStringList words;
    for (const SqlTokenizer::Token &t : SqlTokenizer::tokenize(sql)) {
        if (t.kind == SqlTokenizer::Kind::Comment)
            continue;
        if (t.kind != SqlTokenizer::Kind::Word && t.kind != SqlTokenizer::Kind::QuotedName)
            break;
        words.append(t.value().toLower());
        if (words.size() == 4)
            break;
    }
    if (words.value(0) != u"create")
        return {};
    if (words.value(1) == u"unique")
        words.removeAt(1);
    const QString kind = words.value(1);
    if (kind != u"view" && kind != u"trigger" && kind != u"index")
        return {};
    return {kind, words.value(2)};
}

bool upgradeFail(QString *error, const QString &what, const QSqlError &e)
{
    if (error)
        *error = what + QStringLiteral(": ") + e.text();
    return false;
}

// Columns the schema gained after databases were made with it: table, column, declaration.
const char *const kUpgradeColumns[][3] = {
    {"ss_sale", "companykey", "integer"},
};

// The stored values that the triggers keep, over every row.
const char *const kUpgradeRefresh[] = {
    "update ss_sale set d_rveamt = round(factamt - coalesce((select sum(d.amt) from ss_chargedetail d "
    "where d.referbilltype = 0 and d.referbillid = ss_sale.saleid), 0), 4)",
    "update ss_sale set companykey = case when companyid is null or companyid = 0 then -(select "
    "min(t.saleid) from ss_sale t where (t.companyid is null or t.companyid = 0) and t.kh_name = "
    "ss_sale.kh_name) else companyid end",
    // A computed view column keeps its declared type.
    "insert into xt_viewcoltype (viewname, colname, coltype) select 'v_ss_sale', 'd_rveamt', 'money' "
    "where not exists (select 1 from xt_viewcoltype where viewname = 'v_ss_sale' and colname = 'd_rveamt')",
    // A view column that has become a table's own column has its table's type.
    "delete from xt_viewcoltype where exists (select 1 from pragma_table_info(xt_viewcoltype.viewname) p "
    "where lower(p.name) = lower(xt_viewcoltype.colname) and p.type <> '')",
};

} // namespace

bool SchemaUpgrade::run(const QSqlDatabase &db, QString *error)
{
    QHash<QString, QString> present; // "kind name" → shape
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("select type, name, sql from sqlite_master where type in ('view', 'trigger', "
                               "'index') and sql is not null")))
        return upgradeFail(error, QStringLiteral("Cannot read the schema"), q.lastError());
    while (q.next())
        present.insert(q.value(0).toString() + u' ' + q.value(1).toString().toLower(),
                       upgradeShape(q.value(2).toString()));
    q.finish();

    QStringList missingColumns;
    for (const auto &[table, column, declaration] : kUpgradeColumns) {
        if (!q.exec(QStringLiteral("select count(*) from pragma_table_info('%1') where name = '%2'")
                        .arg(QLatin1String(table), QLatin1String(column))) ||
            !q.next())
            return upgradeFail(error, QStringLiteral("Cannot read the schema"), q.lastError());
        if (q.value(0).toInt() == 0)
            missingColumns.append(
                QStringLiteral("alter table %1 add column %2 %3")
                    .arg(QLatin1String(table), QLatin1String(column), QLatin1String(declaration)));
        q.finish();
    }

    QStringList wanted;
    QSet<QString> made;
    for (const QString &statement : ServerDatabase::schemaStatements()) {
        const auto [kind, name] = upgradeObject(statement);
        if (kind.isEmpty())
            continue;
        made.insert(kind + u' ' + name);
        const auto it = present.constFind(kind + u' ' + name);
        if (it == present.cend() || *it != upgradeShape(statement))
            wanted.append(statement);
    }
    // A rule the schema no longer makes (one renamed or merged into another) is dropped.
    QStringList retired;
    for (auto it = present.cbegin(); it != present.cend(); ++it)
        if (it.key().startsWith(QLatin1String("trigger rule_")) && !made.contains(it.key()))
            retired.append(it.key().mid(8));
    if (wanted.isEmpty() && retired.isEmpty() && missingColumns.isEmpty())
        return true;

    QSqlDatabase target = db;
    if (!target.transaction())
        return upgradeFail(error, QStringLiteral("Cannot upgrade the schema"), target.lastError());
    auto exec = [&](const QString &sql) {
        if (q.exec(sql))
            return true;
        upgradeFail(error, QStringLiteral("Schema upgrade failed (%1)").arg(sql.left(60)), q.lastError());
        target.rollback();
        return false;
    };
    for (const QString &name : std::as_const(retired))
        if (!exec(QStringLiteral("drop trigger \"%1\"").arg(name)))
            return false;
    // The columns first: the views, triggers and indexes may name them.
    for (const QString &statement : std::as_const(missingColumns))
        if (!exec(statement))
            return false;
    for (const QString &statement : std::as_const(wanted)) {
        const auto [kind, name] = upgradeObject(statement);
        if (present.contains(kind + u' ' + name) && !exec(QStringLiteral("drop %1 \"%2\"").arg(kind, name)))
            return false;
        if (!exec(statement))
            return false;
    }
    for (const char *refresh : kUpgradeRefresh)
        if (!exec(QLatin1String(refresh)))
            return false;
    if (!target.commit())
        return upgradeFail(error, QStringLiteral("Cannot upgrade the schema"), target.lastError());
    return true;
}
