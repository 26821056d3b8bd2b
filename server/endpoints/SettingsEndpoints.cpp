/*
 * Serves the maintenance refresh, the day's figures and the column settings that each operator has
 * per grid. The handlers check their input first, then run their statements through the context
 * and return at the first one that fails. Nothing here undoes the statements that went before, so
 * a failure halfway through the rows relies on the transaction the request runs in. The two column
 * handlers share the same row format, numbered insertdata members counted by rowcnt, and the same
 * required right.
 */
#include "server/endpoints/SettingsEndpoints.h"

#include "core/numbers/PinyinInitials.h"
#include "platform/net/Base64.h"
#include "server/endpoints/EndpointContext.h"
#include "server/rules/WritePolicy.h"
#include "server/sql/PayloadWriter.h"
#include "server/sql/ServerClock.h"
#include "server/sql/SqlTranslator.h"
#include "server/store/ServerDatabase.h"

#include <QSqlQuery>

namespace {
const QString kSettingsBadRequest = QStringLiteral("请求格式错误！");
// Upper bound for rowcnt, checked before the first statement runs: 10000 rows are accepted, 10001
// are refused.
constexpr qint64 kSettingsMaxRows = 10000;
// Used where a table name is passed as an argument; the SQL texts below spell the same name out,
// so a rename has to change both.
const QString kSettings = QStringLiteral("aa_stafflvcfg");
} // namespace

// The lambdas capture this, so the object must outlive the handlers it adds.
void SettingsEndpoints::addTo(EndpointHandlers &handlers)
{
    handlers.insert(QStringLiteral("XT_Refresh"), [this](const JsonValue &r) { return refresh(r); });
    handlers.insert(QStringLiteral("XT_Warn"), [this](const JsonValue &r) { return warn(r); });
    handlers.insert(QStringLiteral("XT_ColCfg"), [this](const JsonValue &r) { return columnConfig(r); });
    handlers.insert(QStringLiteral("XT_ColCopy"), [this](const JsonValue &r) { return columnCopy(r); });
}

// The flag selects one independent job: 0 planner statistics, 1 key generators, 2 search codes.
// The jobs can be repeated without harm, since 1 and 2 change only what is out of step.
EndpointOutcome SettingsEndpoints::refresh(const JsonValue &request)
{
    const std::optional<qint64> flag = EndpointContext::whole(request, "refreshflag", -1);
    if (!flag)
        return EndpointContext::message(kSettingsBadRequest, false);
    QSqlQuery q(m_context.database());
    QString why;
    switch (*flag) {
    case 0:
        // The views are part of the schema and always current; the planner's statistics
        // are what can go stale.
        if (!m_context.exec(q, QStringLiteral("pragma optimize"), {}, &why))
            return EndpointContext::message(why, false);
        return EndpointContext::message(QString(), true);
    case 1: {
        // The key generators of the autoincrement tables catch up with the keys in use.
        QStringList tables;
        // The names are collected before any update because q is used again for the updates, which
        // discards its result set.
        if (!m_context.exec(q, QStringLiteral("select name from sqlite_sequence"), {}, &why))
            return EndpointContext::message(why, false);
        while (q.next())
            tables.append(q.value(0).toString());
        for (const QString &table : std::as_const(tables)) {
            // sqlite_sequence may name a table that the database object does not list; it is
            // skipped. The lookup is by lower-case name.
            if (!m_context.db().allSources().contains(table.toLower()))
                continue;
            const QList<ServerDatabase::Column> columns = m_context.db().columns(table);
            if (columns.isEmpty())
                continue;
            // The first listed column is taken to be the autoincrement key, so a table must
            // declare its key first.
            const QString key = SqlTranslator::quoteName(columns.first().name);
            // The generator is only ever raised. With seq 7 and a highest key of 12 it becomes 12
            // and the next record gets 13; with seq 20 it stays, so the numbers of deleted records
            // are not given out again. An empty table yields 0 and keeps its seq.
            if (!m_context.exec(
                    q,
                    QStringLiteral("update sqlite_sequence set seq = (select coalesce(max(%1), 0) from "
                                   "%2) where name = ? and seq < (select coalesce(max(%1), 0) from %2)")
                        .arg(key, SqlTranslator::quoteName(table)),
                    {table}, &why))
                return EndpointContext::message(why, false);
        }
        return EndpointContext::message(QString(), true);
    }
    case 2: {
        // Every record with a name gets the search code of its name again.
        QStringList tables;
        for (const QString &source : m_context.db().allSources()) {
            // Views are left out because the codes are written to the tables themselves.
            if (m_context.db().isView(source))
                continue;
            bool name = false;
            bool code = false;
            for (const ServerDatabase::Column &c : m_context.db().columns(source)) {
                name = name || c.name == QStringLiteral("name");
                code = code || c.name == QStringLiteral("namecode");
            }
            if (name && code)
                tables.append(source);
        }
        // Gives the tables a fixed order of work, whatever order the sources come in.
        tables.sort();
        for (const QString &table : std::as_const(tables)) {
            // Here too the first column serves as the key, and it must identify a single row for
            // the update below.
            const QString key = SqlTranslator::quoteName(m_context.db().columns(table).first().name);
            const QString quoted = SqlTranslator::quoteName(table);
            if (!m_context.exec(q, QStringLiteral("select %1, name, namecode from %2").arg(key, quoted), {},
                                &why))
                return EndpointContext::message(why, false);
            // Changes are gathered first and written after the read has ended, so the table is not
            // modified while its rows are still being stepped through.
            QList<QPair<QVariant, QString>> changes;
            while (q.next()) {
                const QString fresh = PinyinInitials(q.value(1).toString());
                // Rows whose code is already right are not written. A null code reads as an empty
                // string, so it stays null when the name yields no code.
                if (fresh != q.value(2).toString())
                    changes.append({q.value(0), fresh});
            }
            QSqlQuery update(m_context.database());
            for (const auto &[id, fresh] : std::as_const(changes)) {
                if (!m_context.exec(
                        update, QStringLiteral("update %1 set namecode = ? where %2 = ?").arg(quoted, key),
                        {fresh, id}, &why))
                    return EndpointContext::message(why, false);
            }
        }
        return EndpointContext::message(QString(), true);
    }
    // A request without the flag ends here as well, through the fallback -1.
    default:
        return EndpointContext::message(QStringLiteral("不支持的刷新方式：%1！").arg(*flag), false);
    }
}

// One statement with five subselects and no from clause gives exactly one row, and coalesce turns
// the sum over no bills into 0 instead of null. The request body is not looked at.
EndpointOutcome SettingsEndpoints::warn(const JsonValue &)
{
    // The server's date, not the client's. It is compared with billdate for equality, so it
    // matches only dates stored in this same form.
    const QString today = ServerClock::now().toString(QStringLiteral("yyyy-MM-dd"));
    QSqlQuery q(m_context.database());
    QString why;
    // Today's notes and receipts that are not voided, and what customers still owe on
    // the audited notes.
    if (!m_context.exec(
            q,
            QStringLiteral("select "
                           "(select coalesce(sum(factamt), 0) from ss_sale where billdate = ? and "
                           "billstate <> 2), "
                           "(select count(*) from ss_sale where billdate = ? and billstate <> 2), "
                           "(select coalesce(sum(factamt), 0) from ss_charge where billdate = ? and "
                           "billstate <> 2), "
                           "(select count(*) from ss_charge where billdate = ? and billstate <> 2), "
                           "(select coalesce(sum(d_rveamt), 0) from v_ss_sale where billstate = 1)"),
            {today, today, today, today}, &why) ||
        !q.next())
        return {JsonValue::object()
                    .insert(QStringLiteral("datacontent"), QString())
                    .insert(QStringLiteral("msg"), why),
                false};
    // Names, select list and values are matched by position alone: a new figure has to be added at
    // the same place in all three.
    const QList<PayloadColumn> columns = {
        {QStringLiteral("sh_todayamt"), QStringLiteral("Currency")},
        {QStringLiteral("sh_billcnt"), QStringLiteral("Int32")},
        {QStringLiteral("sk_todayamt"), QStringLiteral("Currency")},
        {QStringLiteral("sk_billcnt"), QStringLiteral("Int32")},
        {QStringLiteral("kh_rveamt"), QStringLiteral("Currency")},
    };
    const QByteArray stream =
        PayloadWriter::write(QStringLiteral("xt_warn"), columns,
                             {{q.value(0).toDouble(), q.value(1).toInt(), q.value(2).toDouble(),
                               q.value(3).toInt(), q.value(4).toDouble()}});
    // Base64 text is plain ASCII, so the conversion from Latin-1 loses nothing.
    return EndpointContext::done(
        JsonValue::object()
            .insert(QStringLiteral("datacontent"), QString::fromLatin1(Base64::encode(stream)))
            .insert(QStringLiteral("msg"), QString()));
}

// Replaces the caller's settings of one grid with the rows sent. A rowcnt of 0 is valid and leaves
// the grid without stored settings.
EndpointOutcome SettingsEndpoints::columnConfig(const JsonValue &request)
{
    // The operator is the session's, whatever the body says or leaves out.
    const std::optional<qint64> opId = m_context.caller().opId;
    const std::optional<qint64> rows = EndpointContext::whole(request, "rowcnt", 0);
    const QString grid = EndpointContext::text(request, "gridname").trimmed();
    if (!opId || !rows || *rows < 0 || *rows > kSettingsMaxRows || grid.isEmpty())
        return EndpointContext::message(kSettingsBadRequest, false);
    // Checked before the delete below, so a caller without the right changes nothing.
    if (!m_context.callerHolds(WritePolicy::columnSettingsRight()))
        return EndpointContext::message(WritePolicy::rightRefusal({WritePolicy::columnSettingsRight()}),
                                        false);
    if (!m_context.scalar(QStringLiteral("select 1 from aa_staff where staffid = ?"), {*opId}).isValid())
        return EndpointContext::message(QStringLiteral("操作员不存在！"), false);
    QSqlQuery q(m_context.database());
    QString why;
    // The rows sent replace the operator's rows of the grid.
    if (!m_context.exec(q, QStringLiteral("delete from aa_stafflvcfg where staffid = ? and gridname = ?"),
                        {*opId, grid}, &why))
        return EndpointContext::message(why, false);
    // One column list serves every row, so the values of each insertdata must follow its order.
    const QString columns = EndpointContext::text(request, "fldname");
    for (qint64 i = 0; i < *rows; ++i) {
        // Rows are numbered from 0: a rowcnt of 2 reads insertdata0 and insertdata1, and a gap in
        // the numbering is refused. Only the first string of a row is used.
        const std::optional<QStringList> row =
            EndpointContext::strings(request, QStringLiteral("insertdata%1").arg(i));
        if (!row || row->isEmpty())
            return EndpointContext::message(QStringLiteral("列配置数据格式错误：insertdata%1！").arg(i),
                                            false);
        const std::optional<QString> sql =
            m_context.sql().insertStatement(kSettings, columns, row->first(), &why);
        // Receives the rowid of the inserted row, by which the update below finds it again.
        qint64 id = 0;
        // The message counts rows from 1, so a failure in insertdata0 is reported as row 1.
        if (!sql || !m_context.execFragment(*sql, {}, &why, &id))
            return EndpointContext::message(QStringLiteral("%1（第%2行）").arg(why).arg(i + 1), false);
        // The rows are the operator's own, of this grid, whatever their values said.
        if (!m_context.exec(
                q, QStringLiteral("update aa_stafflvcfg set staffid = ?, gridname = ? where rowid = ?"),
                {*opId, grid, id}, &why))
            return EndpointContext::message(why, false);
    }
    return EndpointContext::message(QString(), true);
}

// Copies the settings of one grid from the operator souid to each operator listed in the rows,
// replacing what those had for it. Targets are handled one after another, and a target listed
// twice simply gets the same copy again.
EndpointOutcome SettingsEndpoints::columnCopy(const JsonValue &request)
{
    const std::optional<qint64> source = EndpointContext::whole(request, "souid", 0);
    const std::optional<qint64> rows = EndpointContext::whole(request, "rowcnt", 0);
    const QString grid = EndpointContext::text(request, "gridname").trimmed();
    if (!source || !rows || *rows < 0 || *rows > kSettingsMaxRows || grid.isEmpty())
        return EndpointContext::message(kSettingsBadRequest, false);
    if (!m_context.callerHolds(WritePolicy::columnSettingsRight()))
        return EndpointContext::message(WritePolicy::rightRefusal({WritePolicy::columnSettingsRight()}),
                                        false);
    // The copy takes every column but two: the key, which each new row must get afresh, and
    // staffid, which is set to the target. Building the list from the table means a column added
    // later is copied without a change here.
    QStringList columns;
    for (const ServerDatabase::Column &c : m_context.db().columns(kSettings))
        if (c.name != u"stafflvcfgid" && c.name != u"staffid")
            columns.append(SqlTranslator::quoteName(c.name));
    const QString list = columns.join(QStringLiteral(", "));
    QSqlQuery q(m_context.database());
    QString why;
    for (qint64 i = 0; i < *rows; ++i) {
        const std::optional<QStringList> row =
            EndpointContext::strings(request, QStringLiteral("insertdata%1").arg(i));
        // ok carries both tests: it is false for a missing or empty row, and toLongLong clears it
        // when the text is not a whole number, as with "12a".
        bool ok = row && !row->isEmpty();
        const qint64 target = ok ? row->first().trimmed().toLongLong(&ok) : 0;
        if (!ok)
            return EndpointContext::message(QStringLiteral("操作员编号无效：insertdata%1！").arg(i), false);
        // Copying onto the source itself must be skipped, since the delete below would remove the
        // very rows to be copied.
        if (target == *source)
            continue;
        if (!m_context.scalar(QStringLiteral("select 1 from aa_staff where staffid = ?"), {target}).isValid())
            return EndpointContext::message(QStringLiteral("操作员不存在：%1！").arg(target), false);
        // The delete comes first so that old and new rows do not mix. A source without rows for
        // the grid leaves the target without any. The order by hands out the new keys in the
        // sequence of the source's rows, and arg puts the same list in both places of %1, so the
        // columns line up.
        if (!m_context.exec(q, QStringLiteral("delete from aa_stafflvcfg where staffid = ? and gridname = ?"),
                            {target, grid}, &why) ||
            !m_context.exec(
                q,
                QStringLiteral("insert into aa_stafflvcfg (staffid, %1) select ?, %1 from aa_stafflvcfg "
                               "where staffid = ? and gridname = ? order by stafflvcfgid")
                    .arg(list),
                {target, *source, grid}, &why))
            return EndpointContext::message(why, false);
    }
    return EndpointContext::message(QString(), true);
}
