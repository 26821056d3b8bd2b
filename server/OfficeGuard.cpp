#include "server/OfficeGuard.h"

#include "server/EndpointContext.h"
#include "server/GuardedRead.h"
#include "server/SqlTokenizer.h"

#include <QCryptographicHash>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {
const QString kNoticeNotOwnChange = QStringLiteral("该公告信息不是由您所新增，不能修改！");
const QString kNoticeNotOwnDelete = QStringLiteral("该公告信息不是由您所新增，不能删除！");
const QString kNoteNotOwnChange = QStringLiteral("该记事信息不是由您所新增，不能修改！");
const QString kNoteNotOwnDelete = QStringLiteral("该记事信息不是由您所新增，不能删除！");
const QString kOthersName = QStringLiteral("不能以其他操作员的名义新增！");
const QString kNotesNamed = QStringLiteral("查询语句中有不允许的操作！");

// Keys whose text is an SQL fragment (the table names are not among them: there the notes
// may stand whole), and the change sets' rows, whose texts are fragments too.
bool officeFragmentKey(const QString &key)
{
    static const QStringList keys = {
        QStringLiteral("fldname"),       QStringLiteral("fldcontent"),       QStringLiteral("condition"),
        QStringLiteral("sort"),          QStringLiteral("checkid"),          QStringLiteral("checkfld"),
        QStringLiteral("masterfldname"), QStringLiteral("masterfldcontent"), QStringLiteral("condition1"),
        QStringLiteral("condition2"),    QStringLiteral("condition3")};
    return keys.contains(key);
}

bool officeIsNotesName(const QString &word)
{
    const QString name = word.mid(word.lastIndexOf(u'.') + 1);
    return name.compare(u"oa_note", Qt::CaseInsensitive) == 0 ||
           name.compare(u"v_oa_note", Qt::CaseInsensitive) == 0;
}

// Every text of the request that could carry SQL: strings, and strings inside arrays.
bool officeRequestNamesNotes(const JsonValue &request)
{
    for (const auto &m : request.members()) {
        if (m.value.isString()) {
            if (officeFragmentKey(m.key) && OfficeGuard::namesNotes(m.value.text()))
                return true;
        } else if (m.value.isArray()) {
            for (int i = 0; i < m.value.size(); ++i)
                if (m.value.at(i).isString() && OfficeGuard::namesNotes(m.value.at(i).text()))
                    return true;
        }
    }
    return false;
}

QHash<qint64, OfficeGuard::Row> officeRows(const EndpointContext &context, const QString &sql, bool *ok)
{
    QHash<qint64, OfficeGuard::Row> rows;
    QSqlQuery q(context.database());
    q.setForwardOnly(true);
    if (!context.exec(q, sql, {}, nullptr)) {
        *ok = false;
        return rows;
    }
    while (q.next()) {
        OfficeGuard::Row row;
        row.opid = q.value(1).toLongLong();
        row.viewcnt = q.value(2).toLongLong();
        QCryptographicHash hash(QCryptographicHash::Sha256);
        for (int c = 3; c < q.record().count(); ++c) {
            const QVariant v = q.value(c);
            hash.addData(v.isNull() ? QByteArray("\x01null") : (v.toString().toUtf8() + '\x00'));
        }
        row.digest = hash.result();
        rows.insert(q.value(0).toLongLong(), row);
    }
    return rows;
}

QString officeCheck(qint64 opId, const QHash<qint64, OfficeGuard::Row> &before,
                    const QHash<qint64, OfficeGuard::Row> &after, bool countsViews,
                    const QString &notOwnChange, const QString &notOwnDelete)
{
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        const auto now = after.constFind(it.key());
        if (now == after.cend()) {
            if (it->opid != opId)
                return notOwnDelete;
            continue;
        }
        const bool sameRow = now->digest == it->digest && now->opid == it->opid;
        if (sameRow && now->viewcnt == it->viewcnt)
            continue;
        if (countsViews && sameRow && now->viewcnt == it->viewcnt + 1)
            continue; // an opening counted
        if (it->opid != opId || now->opid != opId)
            return notOwnChange;
    }
    for (auto it = after.cbegin(); it != after.cend(); ++it)
        if (!before.contains(it.key()) && it->opid != opId)
            return kOthersName;
    return {};
}
} // namespace

bool OfficeGuard::namesNotes(QStringView fragment)
{
    return fragment.contains(QLatin1String("oa_note"), Qt::CaseInsensitive) &&
           GuardedRead::names(fragment, &officeIsNotesName);
}

void OfficeGuard::guard(const EndpointContext &context, EndpointHandlers &handlers)
{
    for (auto it = handlers.begin(); it != handlers.end(); ++it) {
        EndpointHandler inner = it.value();
        it.value() = [&context, inner](const JsonValue &request) {
            if (officeRequestNamesNotes(request))
                return EndpointContext::message(kNotesNamed, false);
            const Snapshot before = take(context);
            EndpointOutcome outcome = inner(request);
            if (!outcome.ok)
                return outcome;
            const qint64 opId = EndpointContext::whole(request, "opid", 0).value_or(0);
            const QString refusal = check(opId, before, take(context));
            if (!refusal.isEmpty()) {
                outcome.result.insert(QStringLiteral("msg"), refusal);
                outcome.ok = false;
            }
            return outcome;
        };
    }
}

OfficeGuard::Snapshot OfficeGuard::take(const EndpointContext &context)
{
    Snapshot s;
    s.ok = true;
    s.notices =
        officeRows(context,
                   QStringLiteral("select callboardid, opid, viewcnt, title, content, opdate, startdate, "
                                  "enddate, updatetime, updateopid from oa_callboard"),
                   &s.ok);
    s.notes = officeRows(context,
                         QStringLiteral("select noteid, opid, 0, title, content, opdate, flag, updatetime, "
                                        "updateopid from oa_note"),
                         &s.ok);
    return s;
}

QString OfficeGuard::check(qint64 opId, const Snapshot &before, const Snapshot &after)
{
    if (!before.ok || !after.ok)
        return QStringLiteral("数据库读取失败，请稍后再试！");
    const QString notices =
        officeCheck(opId, before.notices, after.notices, true, kNoticeNotOwnChange, kNoticeNotOwnDelete);
    if (!notices.isEmpty())
        return notices;
    return officeCheck(opId, before.notes, after.notes, false, kNoteNotOwnChange, kNoteNotOwnDelete);
}

bool OfficeGuard::filterRead(const SqlTranslator::ReadFragments &fragments, SqlTranslator::Read &read,
                             qint64 opId, QString *why)
{
    QString table;
    switch (GuardedRead::use(fragments, &officeIsNotesName, &table)) {
    case GuardedRead::Use::None:
        return true;
    case GuardedRead::Use::Elsewhere:
        if (why)
            *why = kNotesNamed;
        return false;
    case GuardedRead::Use::One:
        break;
    }
    GuardedRead::narrow(read, QStringLiteral("(%1.\"opid\" = %2 or %1.\"flag\" = 0)").arg(table).arg(opId));
    return true;
}

QString OfficeGuard::scopeDuplicateTest(const QString &table, const QString &condition, qint64 opId)
{
    if (table.trimmed().compare(u"oa_note", Qt::CaseInsensitive) != 0 || condition.trimmed().isEmpty())
        return condition;
    return QStringLiteral("(") + condition + QStringLiteral(") and opid=") + QString::number(opId);
}
