/*
 * Maintains two category tables as trees whose shape is held twice, in parentid and in the prefix
 * of levelcode. One entry point checks the table name and the caller's right, then hands over to
 * the insert, update or delete that the flag picks. Insert and update let the client's fragment
 * write the plain columns first, and then set the level code themselves through the shared
 * numbering method. The code is filled in last, because a missing one is derived from the level
 * code already stored.
 */
#include "server/endpoints/TreeEndpoints.h"

#include "server/endpoints/EndpointContext.h"
#include "server/endpoints/RecordEndpoints.h"
#include "server/rules/WritePolicy.h"
#include "server/sql/SqlTokenizer.h"
#include "server/sql/SqlTranslator.h"

#include <QSqlQuery>

namespace {
const QString kTreeBadRequest = QStringLiteral("请求格式错误！");
// The code the client's duplicate test names when it wants none.
const QString kNoCode = QStringLiteral("zqv2020");
// The two limits belong together: three digits can number 001 to 999, so a change to one needs a
// change to the other.
constexpr int kLevelDigits = 3;
constexpr int kMaxChildren = 999;

// Doubles as the list of permitted tables. Table names are put into the SQL as text and cannot be
// bound as values, so only a name that has a key here gets any further.
QString keyOf(const QString &table)
{
    if (table == u"aa_goodstype")
        return QStringLiteral("goodstypeid");
    if (table == u"aa_companytype")
        return QStringLiteral("companytypeid");
    return {};
}
} // namespace

void TreeEndpoints::addTo(EndpointHandlers &handlers)
{
    handlers.insert(QStringLiteral("AA_Tree1"), [this](const JsonValue &r) { return tree1(r); });
}

// Tokenizing, rather than stripping quotes, makes sure the text is one literal and nothing more:
// 'a' gives a, while 'a' || 'b' has several tokens and gives nothing.
std::optional<QString> TreeEndpoints::literalText(const QString &sql)
{
    const QList<SqlTokenizer::Token> tokens = SqlTokenizer::tokenize(sql);
    if (tokens.size() != 1 || tokens.first().kind != SqlTokenizer::Kind::String)
        return std::nullopt;
    return tokens.first().value();
}

EndpointOutcome TreeEndpoints::tree1(const JsonValue &request)
{
    const QString table = EndpointContext::text(request, "tbname").trimmed().toLower();
    const QString key = keyOf(table);
    if (key.isEmpty())
        return EndpointContext::message(QStringLiteral("不支持的分类表：%1！").arg(table), false);
    const QString flag = EndpointContext::text(request, "treeflag").trimmed();
    // The tree's moves and its delete are the server's own statements: the rights of the
    // category window first.
    const WritePolicy::Action action = flag == u"0"   ? WritePolicy::Action::Insert
                                       : flag == u"1" ? WritePolicy::Action::Update
                                                      : WritePolicy::Action::Delete;
    // Any flag other than 0 and 1 has been mapped to Delete above, so the check is limited to the
    // three known flags; an unknown one falls through to the unsupported message at the end.
    if (flag == u"0" || flag == u"1" || flag == u"2")
        if (const std::optional<QString> refusal = WritePolicy::actionRefusal(
                QStringLiteral("AA_Tree1"), action, table, m_context.policyCaller()))
            return EndpointContext::message(*refusal, false);
    if (flag == u"0")
        return insertNode(request, table, key);
    if (flag == u"1")
        return updateNode(request, table, key);
    if (flag == u"2")
        return deleteAll(table);
    return EndpointContext::message(QStringLiteral("不支持的分类操作：%1！").arg(flag), false);
}

// The new number is one above the highest among the siblings, not their count, so a gap left in
// the middle is not filled. The category given as except is left out, so that its own present code
// does not influence the result.
std::optional<QString> TreeEndpoints::childLevel(const QString &table, const QString &key, qint64 parent,
                                                 qint64 except, QString *why) const
{
    QString base;
    if (parent != -1) {
        const QVariant level = m_context.scalar(
            QStringLiteral("select levelcode from %1 where %2 = ?").arg(table, SqlTranslator::quoteName(key)),
            {parent});
        // Top-level categories have no parent row to look up and keep an empty base; for any other
        // parent a missing row is a refusal.
        if (!level.isValid()) {
            *why = QStringLiteral("上级分类不存在，请刷新后重试！");
            return std::nullopt;
        }
        base = level.toString();
    }
    QSqlQuery q(m_context.database());
    if (!m_context.exec(q,
                        QStringLiteral("select levelcode from %1 where parentid = ? and %2 <> ?")
                            .arg(table, SqlTranslator::quoteName(key)),
                        {parent, except}, why))
        return std::nullopt;
    int highest = 0;
    while (q.next()) {
        const QString level = q.value(0).toString();
        // Only a code exactly three digits longer than the base and starting with it is counted,
        // so a sibling whose code has another shape does not affect the number.
        if (level.size() == base.size() + kLevelDigits && level.startsWith(base))
            highest = std::max(highest, QStringView(level).mid(base.size()).toInt());
    }
    if (highest >= kMaxChildren) {
        *why = QStringLiteral("同一级最多只能有%1个分类！").arg(kMaxChildren);
        return std::nullopt;
    }
    // Under base 001 with siblings 001001 and 001004 the highest is 4, and the result is 001005.
    // The zero padding keeps every step the same width, which the prefix comparisons depend on.
    return base + QStringLiteral("%1").arg(highest + 1, kLevelDigits, 10, QChar(u'0'));
}

// Must run after levelcode has been stored, since the code is built from it. A code that is
// already there is left alone, and one of blanks only counts as none.
bool TreeEndpoints::ensureCode(const QString &table, const QString &key, qint64 id, QString *why) const
{
    const QString k = SqlTranslator::quoteName(key);
    QSqlQuery q(m_context.database());
    if (!m_context.exec(q, QStringLiteral("select tablecode, levelcode from %1 where %2 = ?").arg(table, k),
                        {id}, why) ||
        !q.next())
        return false;
    if (!q.value(0).toString().trimmed().isEmpty())
        return true;
    QString code = q.value(1).toString();
    // If another category already uses the level code as its code, suffixes are tried in turn:
    // 001002, then 001002-2, then 001002-3, until one is free. Each attempt starts again from the
    // level code, so suffixes do not pile up.
    for (int n = 2;
         m_context
             .scalar(QStringLiteral("select 1 from %1 where tablecode = ? and %2 <> ?").arg(table, k),
                     {code, id})
             .isValid();
         ++n)
        code = q.value(1).toString() + u'-' + QString::number(n);
    return m_context.exec(q, QStringLiteral("update %1 set tablecode = ? where %2 = ?").arg(table, k),
                          {code, id}, why);
}

EndpointOutcome TreeEndpoints::insertNode(const JsonValue &request, const QString &table, const QString &key)
{
    // The value is only checked for being a whole number here; the parent that counts is read back
    // from the inserted row below.
    const std::optional<qint64> parent = EndpointContext::whole(request, "parentid", -1);
    if (!parent)
        return EndpointContext::message(kTreeBadRequest, false);
    // The code comes as the client writes text into fragments: its quotes doubled.
    const QString code =
        EndpointContext::text(request, "tbcode").trimmed().replace(QStringLiteral("''"), QStringLiteral("'"));
    QString why;
    // Without a code there is nothing to compare, and the client's condition is not evaluated at
    // all.
    if (!code.isEmpty()) {
        const std::optional<qint64> found =
            m_context.countWhere(table, EndpointContext::text(request, "condition"), &why);
        if (!found)
            return EndpointContext::message(why, false);
        if (*found > 0)
            return EndpointContext::message(RecordEndpoints::duplicateMessage(QStringLiteral("编号")), false);
    }
    const std::optional<QString> sql = m_context.sql().insertStatement(
        table, QStringLiteral("name,namecode,parentid"), EndpointContext::text(request, "fldcontent"), &why);
    qint64 id = 0;
    if (!sql || !m_context.execFragment(*sql, {}, &why, &id))
        return EndpointContext::message(why, false);
    // The parent is the one the value list named; a parent that does not exist is refused.
    const qint64 stored =
        m_context.scalar(QStringLiteral("select parentid from %1 where rowid = ?").arg(table), {id})
            .toLongLong();
    // The new row already sits under its parent at this point, so its id is passed as the one to
    // leave out.
    const std::optional<QString> level = childLevel(table, key, stored, id, &why);
    if (!level)
        return EndpointContext::message(why, false);
    QSqlQuery q(m_context.database());
    // The level code is written before ensureCode is called, which reads it back when the client
    // sent no code.
    if (!m_context.exec(
            q, QStringLiteral("update %1 set levelcode = ?, tablecode = ? where rowid = ?").arg(table),
            {*level, code.isEmpty() ? QString() : code, id}, &why) ||
        !ensureCode(table, key, id, &why))
        return EndpointContext::message(why, false);
    return EndpointContext::message(QString(), true);
}

EndpointOutcome TreeEndpoints::updateNode(const JsonValue &request, const QString &table, const QString &key)
{
    const std::optional<qint64> id = EndpointContext::whole(request, "tbid", 0);
    // -2 stands for a parent that was not sent and keeps the present one; -1 cannot serve for that
    // because it means the top level.
    const std::optional<qint64> parent = EndpointContext::whole(request, "parentid", -2);
    if (!id || !parent)
        return EndpointContext::message(kTreeBadRequest, false);
    const QString k = SqlTranslator::quoteName(key);
    QSqlQuery q(m_context.database());
    QString why;
    if (!m_context.exec(q, QStringLiteral("select parentid, levelcode from %1 where %2 = ?").arg(table, k),
                        {*id}, &why) ||
        !q.next())
        return EndpointContext::message(why.isEmpty() ? QStringLiteral("该分类不存在，可能已被删除！") : why,
                                        false);
    const qint64 oldParent = q.value(0).toLongLong();
    const QString oldLevel = q.value(1).toString();

    // Text that is not a single literal, or that equals the agreed no-code word, skips this early
    // test; the code actually stored is tested again after the SET list has run.
    const std::optional<QString> check = literalText(EndpointContext::text(request, "checkfld"));
    if (check && *check != kNoCode &&
        m_context
            .scalar(QStringLiteral("select 1 from %1 where tablecode = ? and %2 <> ?").arg(table, k),
                    {*check, *id})
            .isValid())
        return EndpointContext::message(RecordEndpoints::duplicateMessage(QStringLiteral("编号")), false);

    const QString set = EndpointContext::text(request, "fldcontent");
    if (!set.trimmed().isEmpty()) {
        const std::optional<QString> sql = m_context.sql().translateSetList(table, set, &why);
        if (!sql || !m_context.execFragment(
                        QStringLiteral("update %1 set %2 where %3 = ?").arg(table, *sql, k), {*id}, &why))
            return EndpointContext::message(why, false);
        // The SET list may assign a code that checkfld did not mention, so the stored value is
        // what gets compared with the other categories. Blank codes are exempt, as ensureCode
        // replaces them later.
        const QString code =
            m_context.scalar(QStringLiteral("select tablecode from %1 where %2 = ?").arg(table, k), {*id})
                .toString();
        if (!code.trimmed().isEmpty() &&
            m_context
                .scalar(QStringLiteral("select 1 from %1 where tablecode = ? and %2 <> ?").arg(table, k),
                        {code, *id})
                .isValid())
            return EndpointContext::message(RecordEndpoints::duplicateMessage(QStringLiteral("编号")), false);
    }
    // The tree is the server's: a SET list cannot move a category or change its level.
    const qint64 newParent = *parent == -2 ? oldParent : *parent;
    QString level = oldLevel;
    if (newParent != oldParent) {
        if (newParent != -1) {
            const QString parentLevel =
                m_context
                    .scalar(QStringLiteral("select levelcode from %1 where %2 = ?").arg(table, k),
                            {newParent})
                    .toString();
            // A descendant's level code starts with the code of the category being moved: 001
            // cannot go under 001002, as that would close a loop.
            if (newParent == *id || parentLevel.startsWith(oldLevel)) {
                return EndpointContext::message(QStringLiteral("不能把分类移到它自己或它的下级分类之下！"),
                                                false);
            }
        }
        const std::optional<QString> made = childLevel(table, key, newParent, *id, &why);
        if (!made)
            return EndpointContext::message(why, false);
        level = *made;
    }
    // Parent and level are written even when nothing moved, which overrides whatever the SET list
    // put there. On a move the descendants follow by a change of prefix: from 001002 to 003001,
    // the child 001002004 keeps its text from position 7 and becomes 003001004. The category
    // itself is excluded because it already has its new code. An empty old level is skipped, since
    // an empty prefix would match every row.
    if (!m_context.exec(
            q, QStringLiteral("update %1 set parentid = ?, levelcode = ? where %2 = ?").arg(table, k),
            {newParent, level, *id}, &why) ||
        (level != oldLevel && !oldLevel.isEmpty() &&
         !m_context.exec(
             q,
             QStringLiteral("update %1 set levelcode = ? || substr(levelcode, ?) where %2 <> ? and "
                            "substr(levelcode, 1, ?) = ?")
                 .arg(table, k),
             {level, oldLevel.size() + 1, *id, oldLevel.size(), oldLevel}, &why)) ||
        !ensureCode(table, key, *id, &why))
        return EndpointContext::message(why, false);
    return EndpointContext::message(QString(), true);
}

// Empties the whole table; no id from the request is consulted, so the right checked in tree1 is
// the only condition.
EndpointOutcome TreeEndpoints::deleteAll(const QString &table)
{
    QSqlQuery q(m_context.database());
    QString why;
    if (!m_context.exec(q, QStringLiteral("delete from %1").arg(table), {}, &why))
        return EndpointContext::message(why, false);
    return EndpointContext::message(QString(), true);
}
