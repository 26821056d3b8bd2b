/*
 * Decides from the tokens of a read's fragments whether a guarded name is its one plain table, and
 * puts the guard's filter on the read. use() comes first: only Use::One fills in the qualifier
 * that a filter for narrow() needs.
 */
#include "server/rules/GuardedRead.h"

#include "server/sql/SqlTokenizer.h"

#include <QStringList>

bool GuardedRead::names(QStringView fragment, const IsName &isName)
{
    for (const SqlTokenizer::Token &t : SqlTokenizer::tokenize(fragment))
        if ((t.kind == SqlTokenizer::Kind::Word || t.kind == SqlTokenizer::Kind::QuotedName) &&
            isName(t.value()))
            return true;
    return false;
}

GuardedRead::Use GuardedRead::use(const SqlTranslator::ReadFragments &fragments, const IsName &isName,
                                  QString *qualifier)
{
    const bool others = names(fragments.fldname, isName) || names(fragments.condition, isName) ||
                        names(fragments.sort, isName);
    if (!names(fragments.tablename, isName) && !others)
        return Use::None;
    QStringList words;
    bool plain = !others;
    for (const SqlTokenizer::Token &t : SqlTokenizer::tokenize(fragments.tablename)) {
        if (t.kind == SqlTokenizer::Kind::Word || t.kind == SqlTokenizer::Kind::QuotedName)
            words.append(t.value());
        else
            plain = false;
    }
    // "t as a" is cut to t and a; "t, u" fails on its comma and "t join u" keeps three words, so
    // both end as Elsewhere.
    if (words.size() == 3 && words[1].compare(u"as", Qt::CaseInsensitive) == 0)
        words.removeAt(1);
    if (!plain || words.isEmpty() || words.size() > 2 || !isName(words[0]) ||
        (words.size() == 2 && isName(words[1])))
        return Use::Elsewhere;
    if (qualifier)
        *qualifier = SqlTranslator::quoteName(words.size() == 2 ? words[1] : words[0]);
    return Use::One;
}

void GuardedRead::narrow(SqlTranslator::Read &read, const QString &filter)
{
    // Without the brackets "a or b and filter" would let every row of a past the filter.
    read.where =
        read.where.isEmpty() ? filter : QStringLiteral("(") + read.where + QStringLiteral(") and ") + filter;
}
