/*
 * Judges SQL fragments by their tokens and answers with a reason for refusal, or an empty string.
 * check() walks the tokens once and stops at the first offence. checkSource() runs check() first
 * and then demands the narrow form of one known source with an optional alias. Both rely on the
 * known names, which are kept in lower case and must be set beforehand, as with an empty set every
 * name looked up is unknown.
 */
#include "server/SqlFragmentGuard.h"

#include "server/SqlTokenizer.h"

using Kind = SqlTokenizer::Kind;

namespace {
bool isName(const SqlTokenizer::Token &t)
{
    return t.kind == Kind::Word || t.kind == Kind::QuotedName;
}

// Words that end a source or start a clause: never an alias.
bool isClauseWord(const SqlTokenizer::Token &t)
{
    // Without this list "aa_goods where" would pass in checkSource() as a table with the alias
    // "where".
    static const QSet<QString> words = {
        "as",     "where",   "join",   "inner",  "left",      "right", "full",  "cross",  "outer", "on",
        "using",  "natural", "union",  "except", "intersect", "group", "order", "having", "limit", "offset",
        "select", "from",    "window", "and",    "or",        "not",   "null",  "indexed"};
    return t.kind == Kind::Word && words.contains(t.text.toLower());
}
} // namespace

SqlFragmentGuard::SqlFragmentGuard(const QSet<QString> &knownSources)
{
    setKnownSources(knownSources);
}

void SqlFragmentGuard::setKnownSources(const QSet<QString> &names)
{
    m_known.clear();
    for (const QString &n : names)
        m_known.insert(n.toLower());
}

bool SqlFragmentGuard::isKnownSource(const QString &name) const
{
    return m_known.contains(name.toLower());
}

QString SqlFragmentGuard::check(QStringView fragment) const
{
    const QList<SqlTokenizer::Token> tokens = SqlTokenizer::tokenize(fragment);
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const SqlTokenizer::Token &t = tokens[i];
        switch (t.kind) {
        case Kind::Unterminated:
            return QStringLiteral("查询语句中的引号或注释不成对！");
        case Kind::Comment:
            return QStringLiteral("查询语句中不允许有注释！");
        case Kind::Symbol:
            if (t.isSymbol(';'))
                return QStringLiteral("查询语句中不允许有多条语句！");
            break;
        case Kind::Word:
            if (t.isWord(QLatin1StringView("attach")) || t.isWord(QLatin1StringView("detach")) ||
                t.isWord(QLatin1StringView("pragma")))
                return QStringLiteral("查询语句中不允许使用 %1 命令！").arg(t.text.toUpper());
            break;
        default:
            break;
        }
        // Applies to bare and quoted names alike and wherever they stand, so a column or alias
        // that begins with one of these prefixes is refused too.
        if (isName(t)) {
            const QString name = t.value().toLower();
            if (name.startsWith(QLatin1String("sqlite_")) || name.startsWith(QLatin1String("pragma_")))
                return QStringLiteral("查询语句中不允许访问系统表！");
        }
        if ((t.isWord(QLatin1StringView("from")) || t.isWord(QLatin1StringView("join"))) &&
            i + 1 < tokens.size()) {
            const SqlTokenizer::Token &next = tokens[i + 1];
            // Only a name is looked up. An opening bracket after FROM passes here, and the loop
            // reaches the FROM inside the subquery later and tests its source in turn.
            if (isName(next) && !isKnownSource(next.value()))
                return QStringLiteral("未知的数据表或视图：%1！").arg(next.value());
        }
    }
    return {};
}

QString SqlFragmentGuard::checkSource(QStringView fragment, QString *sourceName) const
{
    const QString refused = check(fragment);
    if (!refused.isEmpty())
        return refused;
    const QList<SqlTokenizer::Token> t = SqlTokenizer::tokenize(fragment);
    if (t.isEmpty())
        return QStringLiteral("没有指定数据表！");
    if (!isName(t[0]))
        return QStringLiteral("数据表名称不合法！");
    // check() looks up names that follow FROM or JOIN, and this one stands at the start, so it
    // needs its own lookup.
    if (!isKnownSource(t[0].value()))
        return QStringLiteral("未知的数据表或视图：%1！").arg(t[0].value());
    qsizetype i = 1;
    if (i < t.size() && t[i].isWord(QLatin1StringView("as")))
        ++i;
    // i points just past the part accepted so far. "aa_goods as g" has three tokens and i ends at
    // 3; "aa_goods as" stops at i = 2 with nothing left and is refused.
    if (i < t.size()) {
        if (t[i].kind != Kind::Word || isClauseWord(t[i]))
            return QStringLiteral("数据表名称不合法！");
        ++i;
    } else if (i == 2) {
        return QStringLiteral("数据表名称不合法！"); // "as" without an alias
    }
    // Anything left over is refused: "aa_goods g h" has three tokens, but i is only 2 here.
    if (i != t.size())
        return QStringLiteral("数据表名称不合法！");
    // Written only when the fragment is accepted; on a refusal the caller's string keeps its old
    // value.
    if (sourceName)
        *sourceName = t[0].value().toLower();
    return {};
}
