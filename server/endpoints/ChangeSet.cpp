/*
 * Turns the numbered keys of a request into per-table lists of row changes and runs them against
 * the database. read() checks only shape and counts. apply() has SqlTranslator translate each
 * client text, confines the statement to the owner if one is given, and executes it through
 * EndpointContext::execFragment. Rows run one by one and the first failure stops the table, with
 * the changes before it left for the caller's rollback.
 */
#include "server/endpoints/ChangeSet.h"

#include "server/endpoints/EndpointContext.h"
#include "server/sql/SqlTranslator.h"

namespace {
// A request may not ask for more rows than it could carry.
constexpr qint64 kMaxRows = 100000;

const QString kBadShape = QStringLiteral("明细数据格式错误：%1！");

// Reads one kind of change for one table. `next` belongs to the whole request: with insertcnt0 = 2
// and insertcnt1 = 1, table 0 takes insertdata0 and insertdata1, and table 1 takes insertdata2.
// minTexts guarantees the entries that apply() later indexes without a check.
bool readRows(const JsonValue &request, const QString &countKey, const QString &dataKey, int minTexts,
              int *next, QList<QStringList> *rows, QString *why)
{
    // A missing or blank count reads as 0, so a client may leave out the kinds of change it does
    // not send.
    const std::optional<qint64> count = EndpointContext::whole(request, countKey.toLatin1().constData(), 0);
    if (!count || *count < 0 || *count > kMaxRows) {
        *why = kBadShape.arg(countKey);
        return false;
    }
    for (qint64 i = 0; i < *count; ++i) {
        const QString key = dataKey + QString::number((*next)++);
        const std::optional<QStringList> texts = EndpointContext::strings(request, key);
        if (!texts || texts->size() < minTexts) {
            *why = kBadShape.arg(key);
            return false;
        }
        rows->append(*texts);
    }
    return true;
}

QString rowText(const char *kind, int row)
{
    return QStringLiteral("%1第%2行").arg(QString::fromUtf8(kind)).arg(row + 1);
}
} // namespace

std::optional<QList<ChangeSet::Table>> ChangeSet::read(const JsonValue &request, int tableCount, QString *why)
{
    QString reason;
    QList<Table> tables;
    // Declared outside the loop because the data keys are numbered across all tables. Resetting
    // them per table would read the first table's rows again.
    int insertNo = 0;
    int editNo = 0;
    int deleteNo = 0;
    for (int n = 0; n < tableCount; ++n) {
        const QString no = QString::number(n);
        Table t;
        const JsonValue *name = request.find(QStringLiteral("detailtbname") + no);
        if (!name || !name->isString() || name->text().trimmed().isEmpty()) {
            reason = kBadShape.arg(QStringLiteral("detailtbname") + no);
        } else {
            t.name = name->text().trimmed();
            // The && chain stops at the first bad key, so the reason names that one. A reason left
            // non-empty is what marks the table as failed below.
            if (readRows(request, QStringLiteral("insertcnt") + no, QStringLiteral("insertdata"), 2,
                         &insertNo, &t.inserts, &reason) &&
                readRows(request, QStringLiteral("editcnt") + no, QStringLiteral("editdata"), 2, &editNo,
                         &t.edits, &reason) &&
                readRows(request, QStringLiteral("delcnt") + no, QStringLiteral("deldata"), 1, &deleteNo,
                         &t.deletes, &reason))
                reason.clear();
        }
        if (!reason.isEmpty()) {
            if (why)
                *why = reason;
            return std::nullopt;
        }
        tables.append(t);
    }
    return tables;
}

bool ChangeSet::apply(const EndpointContext &context, const Table &table, const std::optional<Owner> &owner,
                      QString *why)
{
    const SqlTranslator &sql = context.sql();
    const QString name = SqlTranslator::quoteName(table.name.toLower());
    const QString ownerName = owner ? SqlTranslator::quoteName(owner->column) : QString();
    QString reason;
    // Captures reason by reference, so each step only has to fill it before calling fail. The
    // message ends with the kind of change and the row, counted from 1.
    const auto fail = [&](const QString &where) {
        if (why)
            *why = QStringLiteral("%1（%2）").arg(reason, where);
        return false;
    };

    // Deletes, then edits, then inserts (see the header).
    for (int i = 0; i < table.deletes.size(); ++i) {
        const std::optional<QString> where = sql.translateCondition(table.name, table.deletes[i][0], &reason);
        if (!where)
            return fail(rowText("删除明细", i));
        // An empty condition would delete all rows of the table, or all of the owner's.
        if (where->isEmpty()) {
            reason = QStringLiteral("删除明细必须有条件");
            return fail(rowText("删除明细", i));
        }
        // The brackets keep an "or" in the client's condition inside it. Without them "a = 1 or b
        // = 2 and owner = ?" would reach rows of other owners through a = 1.
        QString statement = QStringLiteral("delete from %1 where (%2)").arg(name, *where);
        QVariantList bound;
        if (owner) {
            statement += QStringLiteral(" and %1 = ?").arg(ownerName);
            bound.append(owner->value);
        }
        // A delete that matches no row still succeeds, unlike an edit: the row is gone either way.
        if (!context.execFragment(statement, bound, &reason))
            return fail(rowText("删除明细", i));
    }

    for (int i = 0; i < table.edits.size(); ++i) {
        const QStringList &row = table.edits[i];
        // The row stays with its owner, whatever the SET list says of the owner column.
        const std::optional<QString> set = sql.translateSetList(
            table.name, row[0], &reason, owner ? QSet<QString>{owner->column.toLower()} : QSet<QString>());
        if (!set)
            return fail(rowText("修改明细", i));
        const std::optional<QString> where = sql.translateCondition(table.name, row[1], &reason);
        if (!where)
            return fail(rowText("修改明细", i));
        if (where->isEmpty()) {
            reason = QStringLiteral("修改明细必须有条件");
            return fail(rowText("修改明细", i));
        }
        QString statement = QStringLiteral("update %1 set %2").arg(name, *set);
        QVariantList bound;
        statement += QStringLiteral(" where (%1)").arg(*where);
        if (owner) {
            statement += QStringLiteral(" and %1 = ?").arg(ownerName);
            bound.append(owner->value);
        }
        int changed = 0;
        if (!context.execFragment(statement, bound, &reason, nullptr, &changed))
            return fail(rowText("修改明细", i));
        // SQLite counts the rows an update matched, even when the new values equal the old. Zero
        // therefore means that the row is gone or belongs to another owner, and the edit must not
        // be lost silently.
        if (changed == 0) {
            reason = QStringLiteral("要修改的明细已不存在，请刷新后重试");
            return fail(rowText("修改明细", i));
        }
    }

    for (int i = 0; i < table.inserts.size(); ++i) {
        const QStringList &row = table.inserts[i];
        const std::optional<SqlTranslator::Insert> insert =
            sql.translateInsert(table.name, row[0], row[1], &reason);
        if (!insert)
            return fail(rowText("新增明细", i));
        QString columns = insert->columns;
        QString values = insert->values;
        QVariantList bound;
        // The added commas and the space let the first, middle and last column match in the same
        // way, and only as whole names. This needs the translated column list to be separated by
        // ", " and to quote names as quoteName does.
        const bool ownerGiven =
            owner && (QStringLiteral(", ") + columns + u',').contains(u' ' + ownerName + u',');
        // The usual case: the client left the owner out, so its column and a bound value go at the
        // end of both lists.
        if (owner && !ownerGiven) {
            columns += QStringLiteral(", ") + ownerName;
            values += QStringLiteral(", ?");
            bound.append(owner->value);
        } else if (ownerGiven) {
            // A row that named its owner itself still belongs to this one, from the start:
            // its values are worked out first and stored with the owner in its place.
            std::optional<QVariantList> worked = context.selectValues(values, &reason);
            const QStringList names = columns.split(QStringLiteral(", "));
            // Values are matched to columns by position, so the owner can be replaced only when
            // both lists have the same length.
            if (!worked || worked->size() != names.size())
                return fail(rowText("新增明细", i));
            bound = *worked;
            bound[names.indexOf(ownerName)] = owner->value;
            QStringList marks;
            for (qsizetype m = 0; m < names.size(); ++m)
                marks.append(QStringLiteral("?"));
            // By now every value is worked out and bound, so the statement carries only
            // placeholders and none of the client's expressions.
            values = marks.join(QStringLiteral(", "));
        }
        qint64 id = 0;
        if (!context.execFragment(
                QStringLiteral("insert into %1 (%2) values (%3)").arg(name, columns, values), bound, &reason,
                &id))
            return fail(rowText("新增明细", i));
    }
    return true;
}
