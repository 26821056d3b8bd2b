/*
 * Inserts, updates and deletes single records from table names, column lists and conditions that
 * the client sends, and saves a record together with its detail rows. The client's fragments go
 * through the SQL translator before they run, and the server adds its own conditions for the key
 * and for the rows the caller may see. The single and the combined save share one insert and one
 * update routine, which report failure through a message that the endpoint puts in its reply. In a
 * combined save the record comes first, because its id ties the detail rows to it, and the price
 * rule for goods comes last.
 */
#include "server/endpoints/RecordEndpoints.h"

#include "server/endpoints/BillNumbers.h"
#include "server/endpoints/ChangeSet.h"
#include "server/endpoints/EndpointContext.h"
#include "server/endpoints/LogEndpoints.h"
#include "server/rules/MasterDataRules.h"
#include "server/rules/OfficeGuard.h"
#include "server/sql/SqlTokenizer.h"
#include "server/sql/SqlTranslator.h"

#include <QSqlQuery>

namespace {
const QString kRecordBadRequest = QStringLiteral("请求格式错误！");
// Also the answer when the row exists but the condition or the caller's visibility excludes it;
// the update cannot tell these cases apart.
const QString kNotFound = QStringLiteral("要保存的记录不存在，可能已被删除！");

// The records that get a code when they are saved without one, by table, and the kind
// the senders name in billid.
struct CodeKind
{
    const char *table;
    qint64 billid;
    const char *billType;
    const char *mark;
};
const CodeKind kCodeKinds[] = {
    {"aa_goods", 1, "产品资料", "SP"},
    {"aa_company", 2, "客户资料", "KH"},
    {"aa_staff", 3, "员工资料", "YG"},
};

// The table name decides, and billid counts only when no table matches: aa_company with billid 1
// is still numbered as a customer, while an unlisted table with billid 3 gets the aa_staff entry.
// Null means that neither is known.
const CodeKind *codeKind(const QString &table, qint64 billid)
{
    for (const CodeKind &k : kCodeKinds)
        if (table.compare(QLatin1String(k.table), Qt::CaseInsensitive) == 0)
            return &k;
    for (const CodeKind &k : kCodeKinds)
        if (k.billid == billid)
            return &k;
    return nullptr;
}

// A record with detail rows: the detail table and the column that ties a row to its record.
struct DetailKind
{
    const char *table;
    const char *detail;
    const char *owner;
};
// Also the list of tables that editMulit accepts. The owner column is used twice: to find the
// record in its own table and to tie the detail rows to it.
const DetailKind kDetailKinds[] = {
    {"aa_goods", "aa_goodsprice", "goodsid"},
    {"aa_staff", "xt_authoritydetail", "staffid"},
};

// Differs from mulitResult in the name of the id field, mytbid here and tbid there, so the two
// cannot be swapped.
JsonValue insertResult(const QString &msg, qint64 id)
{
    return JsonValue::object()
        .insert(QStringLiteral("msg"), msg)
        .insert(QStringLiteral("mytbid"), JsonValue::number(id));
}

JsonValue mulitResult(const QString &msg, qint64 id)
{
    return JsonValue::object()
        .insert(QStringLiteral("msg"), msg)
        .insert(QStringLiteral("tbid"), JsonValue::number(id));
}

// The column list without a last "tablecode" that has no value: a record to be numbered.
std::optional<QString> withoutTrailingCode(const QString &columns)
{
    // Without a comma lastIndexOf gives -1, so the whole text is the last column. "name,tablecode"
    // becomes "name", "tablecode" alone becomes an empty list, and "name,remark" gives no value.
    const qsizetype comma = columns.lastIndexOf(u',');
    const QString last = columns.mid(comma + 1).trimmed();
    if (last.compare(QLatin1String("tablecode"), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    return comma < 0 ? QString() : columns.left(comma);
}
} // namespace

void RecordEndpoints::addTo(EndpointHandlers &handlers)
{
    handlers.insert(QStringLiteral("AA_Insert1"), [this](const JsonValue &r) { return insert1(r); });
    handlers.insert(QStringLiteral("AA_Update1"), [this](const JsonValue &r) { return update1(r); });
    handlers.insert(QStringLiteral("AA_Delete1"), [this](const JsonValue &r) { return delete1(r); });
    handlers.insert(QStringLiteral("AA_EditMulit"), [this](const JsonValue &r) { return editMulit(r); });
}

// A blank caption falls back to a general word for the record, so callers may pass an empty one.
QString RecordEndpoints::duplicateMessage(const QString &caption)
{
    return (caption.trimmed().isEmpty() ? QStringLiteral("该记录") : caption.trimmed()) +
           QStringLiteral("已存在，请重新输入！");
}

// Finds a caption for the duplicate message in the condition itself: the first known field name
// wins. "tablecode='A1' and name='Pen'" gives the caption of tablecode. With no known field the
// result is empty, which duplicateMessage accepts.
QString RecordEndpoints::captionOf(const QString &condition)
{
    static const QHash<QString, QString> captions = {
        {QStringLiteral("tablecode"), QStringLiteral("编号")},
        {QStringLiteral("name"), QStringLiteral("名称")},
        {QStringLiteral("title"), QStringLiteral("标题")},
        {QStringLiteral("barcode"), QStringLiteral("条码")},
        {QStringLiteral("billcode"), QStringLiteral("单据编号")},
    };
    for (const SqlTokenizer::Token &t : SqlTokenizer::tokenize(condition)) {
        // Only names count; a text value that happens to read "name" must not supply the caption.
        if (t.kind != SqlTokenizer::Kind::Word && t.kind != SqlTokenizer::Kind::QuotedName)
            continue;
        QString name = t.value().toLower();
        // Drops a table prefix: "a.barcode" becomes "barcode". Without a dot lastIndexOf gives -1
        // and the whole name stays.
        name = name.mid(name.lastIndexOf(u'.') + 1);
        if (captions.contains(name))
            return captions.value(name);
    }
    return {};
}

// Inserts the row, then gives it a code if it is to be numbered and has none. No value means
// failure with the reason in why; the callers turn that into a refused outcome.
std::optional<qint64> RecordEndpoints::insertRecord(const Insert &in, qint64 opId, QString *why) const
{
    QString columns = in.columns;
    // A record to be numbered names tablecode last and sends no value for it.
    if (in.numbered) {
        // A trial translation decides: the shorter list is taken only if it is accepted with the
        // same values. With columns "name,tablecode" and the single value 'Pen', "name" is the
        // list that fits. Otherwise the columns stay as sent and the real translation below
        // reports any error.
        const std::optional<QString> shorter = withoutTrailingCode(in.columns);
        if (shorter && !shorter->trimmed().isEmpty() &&
            m_context.sql().translateInsert(in.table, *shorter, in.values, nullptr))
            columns = *shorter;
    } else if (!in.condition.trimmed().isEmpty()) {
        // Reached only for a record that is not to be numbered and has a condition. A single
        // matching row is enough to refuse the insert.
        const std::optional<qint64> found = m_context.countWhere(in.table, in.condition, why);
        if (!found)
            return std::nullopt;
        if (*found > 0) {
            *why = duplicateMessage(in.repeat);
            return std::nullopt;
        }
    }
    const std::optional<QString> sql = m_context.sql().insertStatement(in.table, columns, in.values, why);
    if (!sql)
        return std::nullopt;
    qint64 id = 0;
    // id receives the new row's id, which the statements below use as rowid.
    if (!m_context.execFragment(*sql, {}, why, &id))
        return std::nullopt;
    if (in.numbered) {
        const CodeKind *kind = codeKind(in.table, in.kind);
        const QString table = SqlTranslator::quoteName(in.table.trimmed().toLower());
        // The code is read back from the stored row, so one that the client did send is kept. A
        // code of blanks counts as none.
        if (kind &&
            m_context.scalar(QStringLiteral("select tablecode from %1 where rowid = ?").arg(table), {id})
                .toString()
                .trimmed()
                .isEmpty()) {
            // The number is drawn after the insert, so a rejected insert does not reach the
            // numbering. If no number can be had, the whole call fails although the insert
            // statement has run.
            const std::optional<QString> code =
                BillNumbers::next(m_context, QString::fromUtf8(kind->billType), QLatin1String(kind->mark),
                                  QLatin1String(kind->table), QStringLiteral("tablecode"), opId, why);
            if (!code)
                return std::nullopt;
            QSqlQuery q(m_context.database());
            if (!m_context.exec(q, QStringLiteral("update %1 set tablecode = ? where rowid = ?").arg(table),
                                {*code, id}, why))
                return std::nullopt;
        }
    }
    return id;
}

// Tests for duplicates first, then updates the rows that meet the client's condition and the
// server's own. With an empty key the id is ignored; editMulit passes both to pin the update to
// one record.
bool RecordEndpoints::updateRecord(const QString &table, const QString &set, const QString &checkId,
                                   const QString &checkField, const QString &condition, const QString &repeat,
                                   QString *why, const QString &key, qint64 id) const
{
    if (!checkField.trimmed().isEmpty()) {
        // The test is left out when checkField is blank. A caption from the caller goes before one
        // derived from the condition.
        const std::optional<qint64> others = m_context.countWhere(table, checkField, why, checkId);
        if (!others)
            return false;
        if (*others > 0) {
            *why = duplicateMessage(repeat.trimmed().isEmpty() ? captionOf(checkField) : repeat);
            return false;
        }
    }
    // This translation is also the check on the client's set list and condition, and must stay
    // ahead of the statement built below even when its own text is not the one that runs.
    const std::optional<QString> sql = m_context.sql().updateStatement(table, set, condition, why);
    if (!sql)
        return false;
    // The client's condition stands whole in its brackets; the key and the rows the caller
    // may see are the server's own.
    QStringList own;
    // One value for each placeholder in own, added in the same order: the id first, then the
    // operator. A condition added to own needs its value at the same place.
    QVariantList values;
    if (!key.isEmpty()) {
        own.append(SqlTranslator::quoteName(key) + QStringLiteral(" = ?"));
        values.append(id);
    }
    if (const QString visible = OfficeGuard::visibleRows(table); !visible.isEmpty()) {
        own.append(visible);
        values.append(m_context.caller().opId);
    }
    // The brackets matter: for "a=1 or b=2" with key 5, leaving them out would attach the key to
    // b=2 alone and change every row with a=1. The two optionals are dereferenced without a test
    // because updateStatement has already accepted the same texts.
    const QString statement = own.isEmpty()
                                  ? *sql
                                  : QStringLiteral("update %1 set %2 where (%3) and %4")
                                        .arg(SqlTranslator::quoteName(table.trimmed().toLower()),
                                             *m_context.sql().translateSetList(table, set, nullptr),
                                             *m_context.sql().translateCondition(table, condition, nullptr),
                                             own.join(QStringLiteral(" and ")));
    int changed = 0;
    if (!m_context.execFragment(statement, values, why, nullptr, &changed))
        return false;
    // An update that ran but met no row is a failure here, so the client learns that nothing was
    // saved.
    if (changed == 0) {
        *why = kNotFound;
        return false;
    }
    return true;
}

EndpointOutcome RecordEndpoints::insert1(const JsonValue &request)
{
    const std::optional<qint64> billflag = EndpointContext::whole(request, "billflag", 0);
    const std::optional<qint64> billid = EndpointContext::whole(request, "billid", 0);
    // The operator is the session's, whatever the body says or leaves out.
    const std::optional<qint64> opId = m_context.caller().opId;
    if (!billflag || !billid || !opId)
        return EndpointContext::refused(insertResult(kRecordBadRequest, 0));
    Insert in;
    in.table = EndpointContext::text(request, "tbname");
    in.columns = EndpointContext::text(request, "fldname");
    in.values = EndpointContext::text(request, "fldcontent");
    // The duplicate test is adapted to the table and the session's operator before insertRecord
    // sees it.
    in.condition =
        OfficeGuard::scopeDuplicateTest(in.table, EndpointContext::text(request, "condition"), *opId);
    in.repeat = EndpointContext::text(request, "repeat");
    // Numbering needs both billflag 1 and a known kind. With billflag 1 but an unlisted table and
    // billid, the record is inserted as an ordinary one, including the duplicate test.
    in.numbered = *billflag == 1 && codeKind(in.table, *billid);
    in.kind = *billid;
    QString why;
    const std::optional<qint64> id = insertRecord(in, *opId, &why);
    if (!id)
        return EndpointContext::refused(insertResult(why, 0));
    return EndpointContext::done(insertResult(QString(), *id));
}

// No caption is passed, so a duplicate message takes its caption from the check condition. No key
// is passed either: the client's condition and the caller's visibility choose the rows, which may
// be several.
EndpointOutcome RecordEndpoints::update1(const JsonValue &request)
{
    QString why;
    const QString table = EndpointContext::text(request, "tbname");
    const qint64 opId = m_context.caller().opId;
    if (!updateRecord(
            table, EndpointContext::text(request, "fldcontent"), EndpointContext::text(request, "checkid"),
            OfficeGuard::scopeDuplicateTest(table, EndpointContext::text(request, "checkfld"), opId),
            EndpointContext::text(request, "condition"), QString(), &why))
        return EndpointContext::message(why, false);
    return EndpointContext::message(QString(), true);
}

// Builds its statement as updateRecord does, with the client's condition in brackets before the
// visibility rule. Unlike an update, a delete that meets no row is not reported as an error.
EndpointOutcome RecordEndpoints::delete1(const JsonValue &request)
{
    // The log is the server's own: its rows go only through the log's own delete.
    if (LogEndpoints::isLogTable(EndpointContext::text(request, "tbname")))
        return LogEndpoints::deleteRows(m_context, request);
    QString why;
    const QString table = EndpointContext::text(request, "tbname");
    // Accepts or refuses the table and condition; the dereference of the translated condition
    // below relies on it.
    const std::optional<QString> sql =
        m_context.sql().deleteStatement(table, EndpointContext::text(request, "condition"), &why);
    if (!sql)
        return EndpointContext::message(why, false);
    // A row the caller may not see is not there for his condition.
    const QString visible = OfficeGuard::visibleRows(table);
    const QString statement = visible.isEmpty()
                                  ? *sql
                                  : QStringLiteral("delete from %1 where (%2) and %3")
                                        .arg(SqlTranslator::quoteName(table.trimmed().toLower()),
                                             *m_context.sql().translateCondition(
                                                 table, EndpointContext::text(request, "condition"), nullptr),
                                             visible);
    // Must be made while the rows still exist, before the delete runs. afterDelete is asked only
    // if the delete succeeded, and true from it means a refusal with the reason in why.
    const MasterDataRules rules = MasterDataRules::beforeDelete(m_context, table);
    if (!m_context.execFragment(
            statement, visible.isEmpty() ? QVariantList() : QVariantList{m_context.caller().opId}, &why) ||
        rules.afterDelete(&why))
        return EndpointContext::message(why, false);
    return EndpointContext::message(QString(), true);
}

// Validates the request and its detail changes, saves the record by insert or update, applies the
// details under its id, and checks goods prices at the end. The first failure ends the call with a
// refused outcome.
EndpointOutcome RecordEndpoints::editMulit(const JsonValue &request)
{
    const std::optional<qint64> tbcnt = EndpointContext::whole(request, "tbcnt", 1);
    const std::optional<qint64> recordId = EndpointContext::whole(request, "m_tbid", 0);
    const std::optional<qint64> billflag = EndpointContext::whole(request, "billflag", 0);
    const std::optional<qint64> billid = EndpointContext::whole(request, "billid", 0);
    // The operator is the session's, whatever the body says or leaves out.
    const std::optional<qint64> opId = m_context.caller().opId;
    const std::optional<qint64> updateflag = EndpointContext::whole(request, "updateflag", -1);
    // At most one detail table per record: a tbcnt of 0 or 1 passes, 2 is refused.
    if (!tbcnt || !recordId || !billflag || !billid || !opId || !updateflag || *tbcnt < 0 || *tbcnt > 1)
        return EndpointContext::refused(mulitResult(kRecordBadRequest, 0));
    // Trimmed and in lower case, because the comparisons with the table names below are exact.
    const QString table = EndpointContext::text(request, "tbname").trimmed().toLower();
    const DetailKind *kind = nullptr;
    for (const DetailKind &k : kDetailKinds)
        if (table == QLatin1String(k.table))
            kind = &k;
    if (!kind)
        return EndpointContext::refused(mulitResult(QStringLiteral("不支持的数据表：%1！").arg(table), 0));

    QString why;
    // Read before the record is saved, so malformed details are refused before anything is
    // written.
    const std::optional<QList<ChangeSet::Table>> details = ChangeSet::read(request, int(*tbcnt), &why);
    if (!details)
        return EndpointContext::refused(mulitResult(why, 0));
    // The client names the detail table; it must be the one that belongs to this record's table,
    // so prices cannot be sent along with a staff record.
    for (const ChangeSet::Table &t : *details)
        if (t.name.compare(QLatin1String(kind->detail), Qt::CaseInsensitive) != 0)
            return EndpointContext::refused(
                mulitResult(QStringLiteral("不支持的明细表：%1！").arg(t.name), 0));

    const QString repeat = EndpointContext::text(request, "repeat");
    qint64 id = 0;
    if (*updateflag == 1) {
        Insert in;
        in.table = table;
        in.columns = EndpointContext::text(request, "fldname");
        in.values = EndpointContext::text(request, "fldcontent");
        in.condition = EndpointContext::text(request, "condition");
        in.repeat = repeat;
        // billflag alone is enough here, unlike in insert1: both tables in kDetailKinds are also
        // in kCodeKinds, so a code kind is found by the table name.
        in.numbered = *billflag == 1;
        in.kind = *billid;
        const std::optional<qint64> made = insertRecord(in, *opId, &why);
        if (!made)
            return EndpointContext::refused(mulitResult(why, 0));
        id = *made;
    } else if (*updateflag == 2) {
        id = *recordId;
        const QString key = QLatin1String(kind->owner);
        // The record is looked up even if its own fields do not change, since updateRecord is then
        // skipped and would not notice that it is gone. An id of 0 or less is refused without a
        // query.
        if (id <= 0 || !m_context
                            .scalar(QStringLiteral("select 1 from %1 where %2 = ?")
                                        .arg(SqlTranslator::quoteName(table), SqlTranslator::quoteName(key)),
                                    {id})
                            .isValid())
            return EndpointContext::refused(mulitResult(kNotFound, id));
        // A blank set list means that only the detail rows changed; the record itself is left as
        // it is.
        const QString set = EndpointContext::text(request, "fldcontent");
        // Only the record itself, whatever the condition says.
        if (!set.trimmed().isEmpty() &&
            !updateRecord(table, set, EndpointContext::text(request, "checkid"),
                          EndpointContext::text(request, "checkfld"),
                          EndpointContext::text(request, "condition"), repeat, &why, key, id))
            return EndpointContext::refused(mulitResult(why, id));
    } else {
        // A request without updateflag also ends here, as its fallback of -1 is neither 1 nor 2.
        return EndpointContext::refused(
            mulitResult(QStringLiteral("不支持的保存方式：%1！").arg(*updateflag), 0));
    }

    // Runs after both ways of saving, when id is known: for a new product saved as 57, the price
    // rows belong to goodsid 57.
    for (const ChangeSet::Table &t : *details)
        if (!ChangeSet::apply(m_context, t, ChangeSet::Owner{QLatin1String(kind->owner), id}, &why))
            return EndpointContext::refused(mulitResult(why, 0));
    // Has to follow the detail changes, since it is given just the id and judges the prices as
    // they now stand. True means refused.
    if (table == u"aa_goods" && MasterDataRules::goodsPriceRefusal(m_context, id, &why))
        return EndpointContext::refused(mulitResult(why, 0));
    return EndpointContext::done(mulitResult(QString(), id));
}
