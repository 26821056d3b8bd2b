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
#include <QThread>
#include <QVariant>

#include <algorithm>
#include <array>
#include <limits>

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

// Notes per transaction of the rows' part: a few milliseconds of work.
constexpr int kBatchNotes = 1000;

// Says what a step does once the upgrade has taken more than a second.
class UpgradeProgress
{
public:
    UpgradeProgress() { m_clock.start(); }
    void step(const QString &what)
    {
        if (m_clock.elapsed() > 1000 || m_told) {
            m_told = true;
            m_lastLine = m_clock.elapsed();
            qInfo("delivery-server: upgrading the database (%.1f s): %s", double(m_clock.elapsed()) / 1000.0,
                  qPrintable(what));
        }
    }
    // A step that goes on: said at most once a second.
    void during(const QString &what)
    {
        if (m_clock.elapsed() > 1000 && (!m_told || m_clock.elapsed() - m_lastLine >= 1000))
            step(what);
    }
    void done()
    {
        if (m_told || m_clock.elapsed() > 1000)
            qInfo("delivery-server: the database was upgraded in %.1f s", double(m_clock.elapsed()) / 1000.0);
    }

private:
    QElapsedTimer m_clock;
    qint64 m_lastLine = 0;
    bool m_told = false;
};

// The form a statement stands in while the rows' part has not ended; the statement itself
// when it has no other.
QString interimOf(const QString &statement)
{
    return upgradeKept<QString>(QStringLiteral("interim") + QChar(0) + statement,
                                [&statement] { return KeptColumns::interim(statement); });
}

// What a database holds against the script.
struct UpgradePlan
{
    QHash<QString, QString> present;          // "kind name" → shape
    QHash<QString, QString> tables;           // name → stored statement
    QStringList missingColumns;               // "alter table" statements
    QList<std::pair<QString, QString>> grown; // table, the script's statement
    QStringList retired;                      // rule triggers the schema no longer makes
    QStringList changed;                      // the script's views and triggers that are missing or differ
    QStringList indexes;                      // the script's indexes that are missing or differ
    QStringList interimDue;  // the script's statements that have an interim form, not stored in it
    QStringList interimMade; // the script's statements stored in their interim form

    // Whether the schema's part has anything to do: then the rows' part follows.
    bool schemaWork() const
    {
        return !changed.isEmpty() || !retired.isEmpty() || !missingColumns.isEmpty() || !grown.isEmpty() ||
               (interimMade.isEmpty() && !indexes.isEmpty());
    }
    bool rowsPending() const { return !interimMade.isEmpty(); }
};

bool readPlan(QSqlQuery &q, UpgradePlan *plan, QString *error)
{
    *plan = UpgradePlan();
    if (!q.exec(QStringLiteral("select type, name, sql from sqlite_master where type in ('view', 'trigger', "
                               "'index', 'table') and sql is not null")))
        return upgradeFail(error, QStringLiteral("Cannot read the schema"), q.lastError());
    while (q.next()) {
        const QString type = q.value(0).toString();
        const QString name = q.value(1).toString().toLower();
        if (type == u"table")
            plan->tables.insert(name, q.value(2).toString());
        else
            plan->present.insert(type + u' ' + name, upgradeShape(q.value(2).toString()));
    }
    q.finish();

    for (const auto &[table, column, declaration] : kUpgradeColumns) {
        if (!q.exec(QStringLiteral("select count(*) from pragma_table_info('%1') where name = '%2'")
                        .arg(QLatin1String(table), QLatin1String(column))) ||
            !q.next())
            return upgradeFail(error, QStringLiteral("Cannot read the schema"), q.lastError());
        if (q.value(0).toInt() == 0) {
            plan->missingColumns.append(
                QStringLiteral("alter table %1 add column %2 %3")
                    .arg(QLatin1String(table), QLatin1String(column), QLatin1String(declaration)));
            QString &stored = plan->tables[QLatin1String(table)];
            stored.chop(1); // as SQLite will store it
            stored += QStringLiteral(", %1 %2)").arg(QLatin1String(column), QLatin1String(declaration));
        }
        q.finish();
    }

    QSet<QString> made;
    for (const QString &statement : ServerDatabase::schemaStatements()) {
        const auto [kind, name] = upgradeObject(statement);
        if (kind.isEmpty())
            continue;
        if (kind == u"table") {
            const auto it = plan->tables.constFind(name);
            if (it != plan->tables.cend() && onlyLengthsGrew(*it, statement))
                plan->grown.append({name, fromCreate(statement)});
            continue;
        }
        made.insert(kind + u' ' + name);
        const auto it = plan->present.constFind(kind + u' ' + name);
        const bool same = it != plan->present.cend() && *it == upgradeShape(statement);
        if (kind == u"index") {
            if (!same)
                plan->indexes.append(statement);
            continue;
        }
        const QString interim = interimOf(statement);
        if (interim != statement) {
            if (it != plan->present.cend() && *it == upgradeShape(interim)) {
                plan->interimMade.append(statement);
                continue;
            }
            plan->interimDue.append(statement);
        }
        if (!same)
            plan->changed.append(statement);
    }
    // A rule the schema no longer makes (one renamed or merged into another) is dropped.
    for (auto it = plan->present.cbegin(); it != plan->present.cend(); ++it)
        if (it.key().startsWith(QLatin1String("trigger rule_")) && !made.contains(it.key()))
            plan->retired.append(it.key().mid(8));
    return true;
}

// Statements run in a transaction of their own: a failure rolls it back.
class UpgradeStatements
{
public:
    UpgradeStatements(const QSqlDatabase &db, QString *error) : m_q(db), m_error(error) {}
    QSqlQuery &query() { return m_q; }
    bool begin(const QString &what)
    {
        m_what = what;
        m_open = m_q.exec(QStringLiteral("begin immediate"));
        if (!m_open)
            return upgradeFail(m_error, what, m_q.lastError());
        return true;
    }
    bool exec(const QString &sql, const QVariantList &values = {})
    {
        bool ok = m_q.prepare(sql);
        for (const QVariant &v : values)
            m_q.addBindValue(v);
        ok = ok && m_q.exec();
        if (ok)
            return true;
        upgradeFail(m_error, QStringLiteral("Schema upgrade failed (%1)").arg(sql.left(60)), m_q.lastError());
        rollback();
        return false;
    }
    bool commit()
    {
        m_q.finish();
        m_open = false;
        if (m_q.exec(QStringLiteral("commit")))
            return true;
        upgradeFail(m_error, m_what, m_q.lastError());
        m_q.exec(QStringLiteral("rollback"));
        return false;
    }
    void rollback()
    {
        m_q.finish();
        if (m_open)
            m_q.exec(QStringLiteral("rollback"));
        m_open = false;
    }
    ~UpgradeStatements() { rollback(); }

private:
    QSqlQuery m_q;
    QString *m_error;
    QString m_what;
    bool m_open = false;
};

// The upgrade's commits do not wait for the disk: one that a power cut takes back leaves
// the database as it stood before it, which the next start upgrades again, and the first
// save a client is told of makes it durable with itself (the log is written in order).
class UpgradeSync
{
public:
    explicit UpgradeSync(const QSqlDatabase &db) : m_q(db)
    {
        if (m_q.exec(QStringLiteral("pragma synchronous")) && m_q.next())
            m_level = m_q.value(0).toInt();
        m_q.finish();
        if (m_level > 1)
            m_q.exec(QStringLiteral("pragma synchronous = normal"));
    }
    ~UpgradeSync()
    {
        if (m_level > 1)
            m_q.exec(QStringLiteral("pragma synchronous = %1").arg(m_level));
    }
    UpgradeSync(const UpgradeSync &) = delete;
    UpgradeSync &operator=(const UpgradeSync &) = delete;

private:
    QSqlQuery m_q;
    int m_level = 0;
};

// Remade: a view or trigger, in the form `statement` (the script's or its interim one).
bool remake(UpgradeStatements &s, const UpgradePlan &plan, const QString &scriptStatement,
            const QString &statement)
{
    const auto [kind, name] = upgradeObject(scriptStatement);
    if (plan.present.contains(kind + u' ' + name) &&
        !s.exec(QStringLiteral("drop %1 \"%2\"").arg(kind, name)))
        return false;
    return s.exec(statement);
}

QMutex s_tuningMutex;
int s_batchNotes = 0;
std::function<bool(const QString &)> s_stepHook;

// Before each step of the rows' part; false when it is to stop.
bool upgradeStep(const QString &step, const std::atomic<bool> *stop)
{
    std::function<bool(const QString &)> hook;
    {
        QMutexLocker lock(&s_tuningMutex);
        hook = s_stepHook;
    }
    if (hook && !hook(step))
        return false;
    return !stop || !stop->load();
}

// Every stored row that breaks today's rules, by table, id and column, on one read of the
// database; false when a statement fails or the job is to stop.
bool reportRows(const QSqlDatabase &db, const UpgradePlan &plan, const std::atomic<bool> *stop,
                QString *error)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("begin")))
        return upgradeFail(error, QStringLiteral("Cannot check the stored rows"), q.lastError());
    const auto fail = [&](const QString &what) {
        upgradeFail(error, what, q.lastError());
        q.finish();
        q.exec(QStringLiteral("rollback"));
        return false;
    };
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
    RuleScreen screen(db);
    for (qsizetype from = 0; from < columns.size();) {
        if (stop && stop->load()) {
            q.exec(QStringLiteral("rollback"));
            return false;
        }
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
        if (!plan.tables.contains(table))
            continue;
        const QString suspect =
            screen.isInstalled() ? screen.condition(ruled) : tests.join(QStringLiteral(" or "));
        if (!q.exec(QStringLiteral("select rowid, %1 from %2 where %3")
                        .arg(tests.join(QStringLiteral(", ")), table, suspect)))
            return fail(QStringLiteral("Cannot check %1").arg(table));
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
        return fail(QStringLiteral("Cannot check ss_sale"));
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
            return fail(QStringLiteral("Cannot check %1").arg(QLatin1String(table)));
        while (q.next())
            note(QLatin1String(table), q.value(0).toLongLong(), QStringLiteral("billcode"),
                 QStringLiteral("单据编号“%1”与id %2的单据重复（不区分大小写）！")
                     .arg(q.value(1).toString(), q.value(2).toString()));
        q.finish();
    }
    q.exec(QStringLiteral("commit"));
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
    return true;
}

// The row SQLite keeps for a trigger it makes: its name, its table and its text as
// "CREATE TRIGGER name ... end"; empty for a statement of another shape.
std::array<QString, 3> storedTrigger(const QString &statement)
{
    QList<SqlTokenizer::Token> t = upgradeTokens(statement);
    if (t.size() < 6 || !t[0].isWord(QLatin1String("create")) || !t[1].isWord(QLatin1String("trigger")) ||
        (t[2].kind != SqlTokenizer::Kind::Word && t[2].kind != SqlTokenizer::Kind::QuotedName) ||
        t[2].isWord(QLatin1String("if")) || t[2].isWord(QLatin1String("temp")))
        return {};
    qsizetype on = 3;
    while (on + 1 < t.size() && !t[on].isWord(QLatin1String("on")))
        ++on;
    if (on + 1 >= t.size() || t[on + 1].kind != SqlTokenizer::Kind::Word)
        return {};
    const SqlTokenizer::Token &last = t.constLast();
    return {t[2].value(), t[on + 1].value(),
            QStringLiteral("CREATE TRIGGER ") + statement.mid(t[2].pos, last.pos + last.length - t[2].pos)};
}

// Writes the triggers' rows into the schema table, the tables' statements whose lengths
// grew too, and reads the schema back; false with *why when SQLite refuses a step.
bool storeSchemaRows(QSqlQuery &q, const UpgradePlan &plan, const QStringList &triggers, QString *why)
{
    const auto ok = [&](bool done) {
        if (!done && why->isEmpty())
            *why = q.lastError().text();
        return done;
    };
    if (!ok(q.exec(QStringLiteral("pragma writable_schema = on"))))
        return false;
    bool stored = true;
    for (const QString &statement : triggers) {
        const auto [name, table, text] =
            upgradeKept<std::array<QString, 3>>(QStringLiteral("stored") + QChar(0) + statement,
                                                [&statement] { return storedTrigger(statement); });
        if (name.isEmpty()) {
            *why = QStringLiteral("a trigger of another shape");
            stored = false;
            break;
        }
        if (plan.present.contains(QStringLiteral("trigger ") + name.toLower())) {
            q.prepare(QStringLiteral("delete from sqlite_master where type = 'trigger' and lower(name) = ?"));
            q.addBindValue(name.toLower());
            stored = ok(q.exec() && q.numRowsAffected() == 1);
        }
        q.prepare(QStringLiteral("insert into sqlite_master (type, name, tbl_name, rootpage, sql) values "
                                 "('trigger', ?, ?, 0, ?)"));
        q.addBindValue(name);
        q.addBindValue(table);
        q.addBindValue(text);
        stored = stored && ok(q.exec());
        if (!stored)
            break;
    }
    for (const auto &[table, statement] : plan.grown) {
        if (!stored)
            break;
        q.prepare(QStringLiteral("update sqlite_master set sql = ? where type = 'table' and name = ?"));
        q.addBindValue(statement);
        q.addBindValue(table);
        stored = ok(q.exec() && q.numRowsAffected() == 1);
    }
    qint64 version = 0;
    stored = stored && ok(q.exec(QStringLiteral("pragma schema_version")) && q.next());
    if (stored)
        version = q.value(0).toLongLong();
    q.finish();
    stored = stored && ok(q.exec(QStringLiteral("pragma schema_version = %1").arg(version + 1)));
    q.exec(QStringLiteral("pragma writable_schema = off"));
    // Read back now: a fault is found before the commit.
    stored = stored && ok(q.exec(QStringLiteral("select count(*) from sqlite_master")) && q.next());
    q.finish();
    return stored;
}

} // namespace

bool SchemaUpgrade::run(const QSqlDatabase &db, bool *rowsPending, QString *error)
{
    *rowsPending = false;
    QSqlQuery q(db);
    UpgradePlan plan;
    if (!readPlan(q, &plan, error))
        return false;
    if (!plan.schemaWork()) {
        *rowsPending = plan.rowsPending();
        return true;
    }

    UpgradeProgress progress;
    const UpgradeSync sync(db);
    UpgradeStatements s(db, error);
    if (!s.begin(QStringLiteral("Cannot upgrade the schema")))
        return false;
    // Another connection may have upgraded it meanwhile.
    if (!readPlan(s.query(), &plan, error))
        return false;
    if (!plan.schemaWork()) {
        *rowsPending = plan.rowsPending();
        return s.commit();
    }
    // Every statement that reads a kept column stands in its interim form until the rows'
    // part ends: it says that part is still to do.
    QStringList remade = plan.changed;
    for (const QString &statement : std::as_const(plan.interimDue))
        if (!remade.contains(statement))
            remade.append(statement);
    progress.step(QStringLiteral("dropping the old triggers"));
    for (const QString &name : std::as_const(plan.retired))
        if (!s.exec(QStringLiteral("drop trigger \"%1\"").arg(name)))
            return false;
    // The columns first: the views and triggers may name them.
    for (const QString &statement : std::as_const(plan.missingColumns))
        if (!s.exec(statement))
            return false;
    progress.step(QStringLiteral("making the views"));
    for (const QString &statement : std::as_const(remade))
        if (upgradeObject(statement).first == u"view" && !remake(s, plan, statement, interimOf(statement)))
            return false;
    // A computed view column keeps its declared type: the outstanding amount, and the
    // customer key while the interim view works it out.
    for (const char *column : {"d_rveamt", "companyid"})
        if (!s.exec(
                QStringLiteral("insert into xt_viewcoltype (viewname, colname, coltype) select 'v_ss_sale', "
                               "?, ? where not exists (select 1 from xt_viewcoltype where viewname = "
                               "'v_ss_sale' and colname = ?)"),
                {QLatin1String(column), QLatin1String(qstrcmp(column, "d_rveamt") == 0 ? "money" : "integer"),
                 QLatin1String(column)}))
            return false;
    // The triggers as SQLite itself stores them, written at once with the lengths that
    // grew: parsing each trigger as it is made and again for the schema costs more than the
    // rest of this part. A library that keeps its schema table closed, or finds fault with
    // what was written when it reads the schema back, gets the statements instead.
    progress.step(QStringLiteral("making the triggers"));
    QStringList triggers;
    for (const QString &statement : std::as_const(remade))
        if (upgradeObject(statement).first == u"trigger")
            triggers.append(interimOf(statement));
    if (!s.exec(QStringLiteral("savepoint stored_schema")))
        return false;
    QString why;
    if (!storeSchemaRows(s.query(), plan, triggers, &why)) {
        if (!s.exec(QStringLiteral("rollback to stored_schema")))
            return false;
        for (const QString &statement : std::as_const(triggers))
            if (!remake(s, plan, statement, statement))
                return false;
        if (!plan.grown.isEmpty())
            qWarning("delivery-server: the new column lengths could not be carried: %s", qPrintable(why));
    }
    if (!s.exec(QStringLiteral("release stored_schema")))
        return false;
    if (!s.commit())
        return false;
    *rowsPending = true;
    return true;
}

bool SchemaUpgrade::finish(const QSqlDatabase &db, const std::atomic<bool> *stop, bool share, QString *error)
{
    if (error)
        error->clear();
    QSqlQuery q(db);
    UpgradePlan plan;
    // Done by another start meanwhile.
    if (!readPlan(q, &plan, error))
        return false;
    if (!plan.rowsPending())
        return true;
    UpgradeProgress progress;
    const UpgradeSync sync(db);
    int batchNotes = kBatchNotes;
    {
        QMutexLocker lock(&s_tuningMutex);
        if (s_batchNotes > 0)
            batchNotes = s_batchNotes;
    }

    // The kept columns, a batch of notes at a time, each worked out from the rows as they
    // stand then: a client's save in between waits for one batch at most, and its own
    // triggers keep the notes it touches.
    progress.step(QStringLiteral("working out the stored amounts and customer keys"));
    if (!q.exec(QStringLiteral("select coalesce(max(rowid), 0), count(*) from ss_sale")) || !q.next())
        return upgradeFail(error, QStringLiteral("Cannot read ss_sale"), q.lastError());
    const qint64 last = q.value(0).toLongLong();
    const qint64 notes = q.value(1).toLongLong();
    q.finish();
    const QStringList fills = KeptColumns::rangeFills();
    qint64 done = 0;
    for (qint64 after = std::numeric_limits<qint64>::min(); after < last;) {
        if (!upgradeStep(QStringLiteral("fill"), stop))
            return false;
        progress.during(QStringLiteral("working out the stored amounts and customer keys (%1 of %2 notes)")
                            .arg(done)
                            .arg(notes));
        QElapsedTimer batch;
        batch.start();
        UpgradeStatements s(db, error);
        if (!s.begin(QStringLiteral("Cannot work out the stored amounts")) ||
            !s.exec(
                QStringLiteral("select max(rowid) from (select rowid from ss_sale where rowid > ? order by "
                               "rowid limit %1)")
                    .arg(batchNotes),
                {after}))
            return false;
        const QVariant upTo = s.query().next() ? s.query().value(0) : QVariant();
        s.query().finish();
        if (upTo.isNull())
            break;
        for (const QString &fill : fills)
            if (!s.exec(fill, {after, upTo}))
                return false;
        if (!s.commit())
            return false;
        after = upTo.toLongLong();
        done += batchNotes;
        // Writers that wait for the database get their turn.
        if (share)
            QThread::usleep(std::max<qint64>(1000, batch.nsecsElapsed() / 1000));
    }

    // The indexes, each from the filled rows, in a transaction of its own.
    if (!upgradeStep(QStringLiteral("indexes"), stop))
        return false;
    if (!readPlan(q, &plan, error))
        return false;
    progress.step(QStringLiteral("making the indexes"));
    for (const QString &statement : std::as_const(plan.indexes)) {
        if (stop && stop->load())
            return false;
        UpgradeStatements s(db, error);
        if (!s.begin(QStringLiteral("Cannot make the indexes")) || !remake(s, plan, statement, statement) ||
            !s.commit())
            return false;
    }

    if (!upgradeStep(QStringLiteral("report"), stop))
        return false;
    progress.step(QStringLiteral("checking the stored rows"));
    if (!reportRows(db, plan, stop, error))
        return false;

    // The script's own forms, at once, with the keys of any note still without one.
    if (!upgradeStep(QStringLiteral("final"), stop))
        return false;
    UpgradeStatements s(db, error);
    if (!s.begin(QStringLiteral("Cannot upgrade the schema")) || !readPlan(s.query(), &plan, error) ||
        !s.exec(KeptColumns::missingKeys()))
        return false;
    for (const QString &statement : std::as_const(plan.interimMade))
        if (upgradeObject(statement).first == u"view" && !remake(s, plan, statement, statement))
            return false;
    for (const QString &statement : std::as_const(plan.interimMade))
        if (upgradeObject(statement).first == u"trigger" && !remake(s, plan, statement, statement))
            return false;
    // A view column that has become a table's own column has its table's type.
    if (!s.exec(QStringLiteral("delete from xt_viewcoltype where exists (select 1 from "
                               "pragma_table_info(xt_viewcoltype.viewname) p where lower(p.name) = "
                               "lower(xt_viewcoltype.colname) and p.type <> '')")) ||
        !s.commit())
        return false;
    progress.done();
    return true;
}

void SchemaUpgrade::setBatchNotes(int notes)
{
    QMutexLocker lock(&s_tuningMutex);
    s_batchNotes = notes;
}

void SchemaUpgrade::setStepHook(std::function<bool(const QString &)> hook)
{
    QMutexLocker lock(&s_tuningMutex);
    s_stepHook = std::move(hook);
}
