#include "server/store/SchemaUpgrade.h"

#include "server/rules/ColumnRules.h"
#include "server/rules/KeptColumns.h"
#include "server/rules/SchemaRules.h"
#include "server/sql/SqlTokenizer.h"
#include "server/store/RuleScreen.h"
#include "server/store/ServerDatabase.h"

#include <QElapsedTimer>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <syslog.h>

namespace {

// Every open of every connection compares the same statements again: what is worked out
// of a statement's text is kept (one store per call site), for the schema's texts and
// those the databases it made hold.
template <typename Value, typename Work> Value upgradeKept(const QString &key, Work work)
{
    static QMutex mutex;
    static QHash<QString, Value> kept;
    {
        QMutexLocker lock(&mutex);
        const auto it = kept.constFind(key);
        if (it != kept.cend())
            return *it;
    }
    Value value = work();
    QMutexLocker lock(&mutex);
    if (kept.size() < 8192)
        kept.insert(key, value);
    return value;
}

QList<SqlTokenizer::Token> upgradeTokens(const QString &sql)
{
    QList<SqlTokenizer::Token> t = SqlTokenizer::tokenize(sql);
    t.removeIf([](const SqlTokenizer::Token &k) { return k.kind == SqlTokenizer::Kind::Comment; });
    return t;
}

// A statement as SQLite reads it: its tokens without comments, one space between.
QString upgradeShape(const QString &sql)
{
    return upgradeKept<QString>(sql, [&sql] {
        QStringList parts;
        for (const SqlTokenizer::Token &t : upgradeTokens(sql))
            parts.append(t.kind == SqlTokenizer::Kind::Word ? t.text.toLower() : t.text);
        return parts.join(u' ');
    });
}

// "create view NAME ...", "create trigger NAME ...", "create index NAME ...",
// "create unique index NAME ...", "create table NAME ...": the kind and the lower-case
// name; empty for others.
std::pair<QString, QString> upgradeObjectOf(const QString &sql)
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
    if (kind != u"view" && kind != u"trigger" && kind != u"index" && kind != u"table")
        return {};
    return {kind, words.value(2)};
}

std::pair<QString, QString> upgradeObject(const QString &sql)
{
    return upgradeKept<std::pair<QString, QString>>(sql, [&sql] { return upgradeObjectOf(sql); });
}

// Whether the stored `create table` differs from the script's only in text lengths that
// grew: the same columns in the same order, declared alike but for the number in
// varchar(n) or char(n), which changes nothing SQLite has stored.
bool onlyLengthsGrewIn(const QString &stored, const QString &script)
{
    const QList<SqlTokenizer::Token> a = upgradeTokens(stored);
    const QList<SqlTokenizer::Token> b = upgradeTokens(script);
    if (a.size() != b.size())
        return false;
    bool grew = false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const bool same =
            a[i].kind == b[i].kind &&
            (a[i].kind == SqlTokenizer::Kind::Word ? a[i].text.compare(b[i].text, Qt::CaseInsensitive) == 0
                                                   : a[i].text == b[i].text);
        if (same)
            continue;
        const bool length = i >= 2 && a[i].kind == SqlTokenizer::Kind::Number &&
                            b[i].kind == SqlTokenizer::Kind::Number && a[i - 1].isSymbol('(') &&
                            a[i - 2].kind == SqlTokenizer::Kind::Word &&
                            a[i - 2].text.endsWith(QLatin1String("char"), Qt::CaseInsensitive);
        if (!length || b[i].text.toLongLong() < a[i].text.toLongLong())
            return false;
        grew = true;
    }
    return grew;
}

bool onlyLengthsGrew(const QString &stored, const QString &script)
{
    return upgradeKept<bool>(stored + QChar(0) + script, [&] { return onlyLengthsGrewIn(stored, script); });
}

// The script's statement from its "create" on, as SQLite keeps a statement it ran.
QString fromCreate(const QString &sql)
{
    for (const SqlTokenizer::Token &t : SqlTokenizer::tokenize(sql))
        if (t.kind != SqlTokenizer::Kind::Comment)
            return sql.mid(t.pos).trimmed();
    return sql;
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

// Rows of a report beyond this are counted, not listed.
constexpr int kReportedRows = 1000;

// Says what a step does once the upgrade has taken more than a second.
class UpgradeProgress
{
public:
    UpgradeProgress() { m_clock.start(); }
    void step(const QString &what)
    {
        if (m_clock.elapsed() > 1000 || m_told) {
            m_told = true;
            qInfo("delivery-server: upgrading the database (%.1f s): %s", double(m_clock.elapsed()) / 1000.0,
                  qPrintable(what));
        }
    }
    void done()
    {
        if (m_told || m_clock.elapsed() > 1000)
            qInfo("delivery-server: the database was upgraded in %.1f s", double(m_clock.elapsed()) / 1000.0);
    }

private:
    QElapsedTimer m_clock;
    bool m_told = false;
};

} // namespace

bool SchemaUpgrade::run(const QSqlDatabase &db, QString *error)
{
    QHash<QString, QString> present; // "kind name" → shape
    QHash<QString, QString> tables;  // name → stored statement
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("select type, name, sql from sqlite_master where type in ('view', 'trigger', "
                               "'index', 'table') and sql is not null")))
        return upgradeFail(error, QStringLiteral("Cannot read the schema"), q.lastError());
    while (q.next()) {
        const QString type = q.value(0).toString();
        const QString name = q.value(1).toString().toLower();
        if (type == u"table")
            tables.insert(name, q.value(2).toString());
        else
            present.insert(type + u' ' + name, upgradeShape(q.value(2).toString()));
    }
    q.finish();

    QStringList missingColumns;
    for (const auto &[table, column, declaration] : kUpgradeColumns) {
        if (!q.exec(QStringLiteral("select count(*) from pragma_table_info('%1') where name = '%2'")
                        .arg(QLatin1String(table), QLatin1String(column))) ||
            !q.next())
            return upgradeFail(error, QStringLiteral("Cannot read the schema"), q.lastError());
        if (q.value(0).toInt() == 0) {
            missingColumns.append(
                QStringLiteral("alter table %1 add column %2 %3")
                    .arg(QLatin1String(table), QLatin1String(column), QLatin1String(declaration)));
            tables[QLatin1String(table)].chop(1); // as SQLite will store it
            tables[QLatin1String(table)] +=
                QStringLiteral(", %1 %2)").arg(QLatin1String(column), QLatin1String(declaration));
        }
        q.finish();
    }

    QStringList wanted;
    QSet<QString> made;
    QList<std::pair<QString, QString>> grown; // table, the script's statement
    for (const QString &statement : ServerDatabase::schemaStatements()) {
        const auto [kind, name] = upgradeObject(statement);
        if (kind.isEmpty())
            continue;
        if (kind == u"table") {
            const auto it = tables.constFind(name);
            if (it != tables.cend() && onlyLengthsGrew(*it, statement))
                grown.append({name, fromCreate(statement)});
            continue;
        }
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
    if (wanted.isEmpty() && retired.isEmpty() && missingColumns.isEmpty() && grown.isEmpty())
        return true;

    UpgradeProgress progress;
    QSqlDatabase target = db;
    if (!target.transaction())
        return upgradeFail(error, QStringLiteral("Cannot upgrade the schema"), target.lastError());
    auto exec = [&](const QString &sql) {
        if (q.exec(sql))
            return true;
        upgradeFail(error, QStringLiteral("Schema upgrade failed (%1)").arg(sql.left(60)), q.lastError());
        q.finish();
        target.rollback();
        return false;
    };
    // The kept columns are worked out without their triggers, each note once: a trigger
    // would rewrite every note of a typed name for each of them.
    const QStringList keepers = KeptColumns::triggerNames();
    QStringList triggers;
    QStringList others;
    for (const QString &statement : std::as_const(wanted))
        (upgradeObject(statement).first == u"trigger" ? triggers : others).append(statement);
    for (const QString &statement : ServerDatabase::schemaStatements()) {
        const auto [kind, name] = upgradeObject(statement);
        if (kind == u"trigger" && keepers.contains(name) && present.contains(kind + u' ' + name) &&
            !triggers.contains(statement))
            triggers.append(statement);
    }
    progress.step(QStringLiteral("dropping the old triggers"));
    for (const QString &name : std::as_const(retired))
        if (!exec(QStringLiteral("drop trigger \"%1\"").arg(name)))
            return false;
    for (const QString &statement : std::as_const(triggers)) {
        const QString name = upgradeObject(statement).second;
        if (present.contains(QStringLiteral("trigger ") + name) &&
            !exec(QStringLiteral("drop trigger \"%1\"").arg(name)))
            return false;
    }
    // The columns first: the views, triggers and indexes may name them.
    for (const QString &statement : std::as_const(missingColumns))
        if (!exec(statement))
            return false;
    // The views before the fills, the indexes after them: an index on a column the fills
    // write is made once from the rows instead of being kept through every write.
    const auto remake = [&](bool indexes) {
        for (const QString &statement : std::as_const(others)) {
            const auto [kind, name] = upgradeObject(statement);
            if ((kind == u"index") != indexes)
                continue;
            if (present.contains(kind + u' ' + name) &&
                !exec(QStringLiteral("drop %1 \"%2\"").arg(kind, name)))
                return false;
            if (!exec(statement))
                return false;
        }
        return true;
    };
    progress.step(QStringLiteral("making the views"));
    if (!remake(false))
        return false;
    for (const QString &fill : KeptColumns::fills()) {
        progress.step(QStringLiteral("working out the stored amounts and customer keys"));
        if (!exec(fill))
            return false;
    }
    // A computed view column keeps its declared type.
    if (!exec(QStringLiteral("insert into xt_viewcoltype (viewname, colname, coltype) select 'v_ss_sale', "
                             "'d_rveamt', 'money' where not exists (select 1 from xt_viewcoltype where "
                             "viewname = 'v_ss_sale' and colname = 'd_rveamt')")))
        return false;
    // A view column that has become a table's own column has its table's type.
    if (!exec(QStringLiteral("delete from xt_viewcoltype where exists (select 1 from "
                             "pragma_table_info(xt_viewcoltype.viewname) p where lower(p.name) = "
                             "lower(xt_viewcoltype.colname) and p.type <> '')")))
        return false;
    progress.step(QStringLiteral("making the indexes"));
    if (!remake(true))
        return false;
    progress.step(QStringLiteral("making the triggers"));
    for (const QString &statement : std::as_const(triggers))
        if (!exec(statement))
            return false;

    // Every stored row that breaks today's rules, by table, id and column.
    progress.step(QStringLiteral("checking the stored rows"));
    QStringList report;
    int unlisted = 0;
    const auto note = [&](const QString &table, qint64 id, const QString &column, const QString &why) {
        if (report.size() >= kReportedRows) {
            ++unlisted;
            return;
        }
        report.append(QStringLiteral("表 %1，id %2，列 %3：%4").arg(table, QString::number(id), column, why));
    };
    const QList<ColumnRules::Column> columns = ColumnRules::columns(ServerDatabase::schemaScript());
    // The rules' own words cost a call of an SQL function per rule, column and row; a screen
    // that reads each row's values once picks the few rows they need to weigh.
    RuleScreen screen(target);
    for (qsizetype from = 0; from < columns.size();) {
        const QString table = columns[from].table;
        QStringList tests;
        QList<std::pair<QString, QString>> named; // column, refusal
        QList<ColumnRules::Column> ruled;
        for (; from < columns.size() && columns[from].table == table; ++from) {
            for (const auto &[bad, why] :
                 ColumnRules::checks(columns[from], u'"' + columns[from].name + u'"')) {
                tests.append(u'(' + bad + u')');
                named.append({columns[from].name, why});
            }
            ruled.append(columns[from]);
        }
        if (!tables.contains(table))
            continue;
        const QString suspect =
            screen.isInstalled() ? screen.condition(ruled) : tests.join(QStringLiteral(" or "));
        if (!q.exec(QStringLiteral("select rowid, %1 from %2 where %3")
                        .arg(tests.join(QStringLiteral(", ")), table, suspect)))
            return upgradeFail(error, QStringLiteral("Cannot check %1").arg(table), q.lastError());
        while (q.next()) {
            QSet<QString> told; // one refusal per column
            for (qsizetype i = 0; i < named.size(); ++i)
                if (q.value(int(i) + 1).toBool() && !told.contains(named[i].first)) {
                    told.insert(named[i].first);
                    note(table, q.value(0).toLongLong(), named[i].first, named[i].second);
                }
        }
        q.finish();
    }
    // Notes that receipts collected beyond what they owed.
    if (!q.exec(QStringLiteral("select saleid from ss_sale where d_rveamt < min(0, factamt) - 0.00005 or "
                               "d_rveamt > max(0, factamt) + 0.00005")))
        return upgradeFail(error, QStringLiteral("Cannot check ss_sale"), q.lastError());
    while (q.next())
        note(QStringLiteral("ss_sale"), q.value(0).toLongLong(), QStringLiteral("d_rveamt"),
             SchemaRules::beyondOwed());
    q.finish();
    // Bill codes that stand twice but for case: today the later save is refused.
    for (const auto &[table, key] : {std::pair{"ss_sale", "saleid"}, std::pair{"ss_charge", "chargeid"}}) {
        if (!q.exec(
                QStringLiteral("select b.%2, b.billcode, (select min(o.%2) from %1 o where o.billcode = "
                               "b.billcode collate nocase and o.%2 < b.%2) from %1 b where exists (select "
                               "1 from %1 o where o.billcode = b.billcode collate nocase and o.%2 < b.%2) "
                               "order by b.%2")
                    .arg(QLatin1String(table), QLatin1String(key))))
            return upgradeFail(error, QStringLiteral("Cannot check %1").arg(QLatin1String(table)),
                               q.lastError());
        while (q.next())
            note(QLatin1String(table), q.value(0).toLongLong(), QStringLiteral("billcode"),
                 QStringLiteral("单据编号“%1”与id %2的单据重复（不区分大小写）！")
                     .arg(q.value(1).toString(), q.value(2).toString()));
        q.finish();
    }
    if (unlisted > 0)
        report.append(QStringLiteral("另有%1处不符合规则的数据未列出").arg(unlisted));
    if (!report.isEmpty()) {
        report.prepend(QStringLiteral("数据检查：以下%1处数据不符合现在的规则，请管理员修正")
                           .arg(report.size() - (unlisted > 0 ? 1 : 0) + unlisted));
        for (const QString &line : std::as_const(report)) {
            qWarning("delivery-server: %s", qPrintable(line));
            syslog(LOG_WARNING, "%s", line.toUtf8().constData());
        }
    }

    // Lengths that grew, in the stored statements themselves: nothing stored changes with
    // them. A library that keeps its schema table closed leaves them as they were.
    if (!grown.isEmpty()) {
        progress.step(QStringLiteral("carrying the new column lengths"));
        if (!exec(QStringLiteral("savepoint lengths")))
            return false;
        bool carried = q.exec(QStringLiteral("pragma writable_schema = on"));
        for (const auto &[table, statement] : std::as_const(grown)) {
            q.prepare(QStringLiteral("update sqlite_master set sql = ? where type = 'table' and name = ?"));
            q.addBindValue(statement);
            q.addBindValue(table);
            carried = carried && q.exec() && q.numRowsAffected() == 1;
        }
        qint64 version = 0;
        carried = carried && q.exec(QStringLiteral("pragma schema_version")) && q.next();
        if (carried)
            version = q.value(0).toLongLong();
        q.finish();
        carried = carried && q.exec(QStringLiteral("pragma schema_version = %1").arg(version + 1));
        q.exec(QStringLiteral("pragma writable_schema = off"));
        if (!carried) {
            qWarning("delivery-server: the new column lengths could not be carried: %s",
                     qPrintable(q.lastError().text()));
            if (!exec(QStringLiteral("rollback to lengths")))
                return false;
        }
        if (!exec(QStringLiteral("release lengths")))
            return false;
    }
    if (!target.commit())
        return upgradeFail(error, QStringLiteral("Cannot upgrade the schema"), target.lastError());
    progress.done();
    return true;
}
