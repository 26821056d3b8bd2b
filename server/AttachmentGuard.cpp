/*
 * Keeps attachments whose bm is not 0 from callers without the right to them; a null bm counts as
 * 0. Table reads go through filterRead, which looks for the attachment names in the fragments and
 * then adds a condition on bm or refuses the read. Single files go through mayReadFile, which asks
 * aa_picfile by file name. Both let administrators and holders of the right pass by the same
 * check.
 */
#include "server/AttachmentGuard.h"

#include "server/EndpointContext.h"
#include "server/SqlTokenizer.h"

namespace {
const QString kConfidentialRight = QStringLiteral("0102702");

bool attachmentGuardIsName(const QString &word)
{
    // With no dot, lastIndexOf gives -1 and the whole word is kept; "main.aa_picfile" is compared
    // as "aa_picfile".
    const QString name = word.mid(word.lastIndexOf(u'.') + 1);
    return name.compare(u"aa_picfile", Qt::CaseInsensitive) == 0 ||
           name.compare(u"v_aa_picfilelist", Qt::CaseInsensitive) == 0;
}
} // namespace

bool AttachmentGuard::mayReadConfidential(const EndpointContext &context)
{
    return context.callerIsAdministrator() || context.callerRights().contains(kConfidentialRight);
}

bool AttachmentGuard::namesAttachments(QStringView fragment)
{
    // Both names hold "picfile", so a fragment without it needs no tokenizing.
    if (!fragment.contains(QLatin1String("picfile"), Qt::CaseInsensitive))
        return false;
    for (const SqlTokenizer::Token &t : SqlTokenizer::tokenize(fragment))
        if ((t.kind == SqlTokenizer::Kind::Word || t.kind == SqlTokenizer::Kind::QuotedName) &&
            attachmentGuardIsName(t.value()))
            return true;
    return false;
}

bool AttachmentGuard::filterRead(const EndpointContext &context,
                                 const SqlTranslator::ReadFragments &fragments, SqlTranslator::Read &read,
                                 QString *why)
{
    const bool others = namesAttachments(fragments.fldname) || namesAttachments(fragments.condition) ||
                        namesAttachments(fragments.sort);
    if (!namesAttachments(fragments.tablename) && !others)
        return true;
    if (mayReadConfidential(context))
        return true;
    // The attachments as the one table of the read: "v_aa_picfilelist", "... a" or "... as a".
    QStringList words;
    // A name in the fields, condition or sort refuses the read: the filter added below covers only
    // the read's own table.
    bool plain = !others;
    for (const SqlTokenizer::Token &t : SqlTokenizer::tokenize(fragments.tablename)) {
        if (t.kind == SqlTokenizer::Kind::Word || t.kind == SqlTokenizer::Kind::QuotedName)
            words.append(t.value());
        else
            plain = false;
    }
    if (words.size() == 3 && words[1].compare(u"as", Qt::CaseInsensitive) == 0)
        words.removeAt(1);
    // One word is the table, two are table and alias; a comma or bracket has already cleared
    // plain.
    if (!plain || words.isEmpty() || words.size() > 2 || !attachmentGuardIsName(words[0]) ||
        (words.size() == 2 && attachmentGuardIsName(words[1]))) {
        if (why)
            *why = QStringLiteral("查询语句不能这样读取图文资料！");
        return false;
    }
    // An alias hides the table's name in SQL, so the filter must go by the alias when there is
    // one.
    const QString table = SqlTranslator::quoteName(words.size() == 2 ? words[1] : words[0]);
    const QString filter = QStringLiteral("coalesce(%1.\"bm\", 0) = 0").arg(table);
    // The brackets hold an "or" in the condition together, since "and" binds tighter.
    read.where =
        read.where.isEmpty() ? filter : QStringLiteral("(") + read.where + QStringLiteral(") and ") + filter;
    return true;
}

bool AttachmentGuard::mayReadFile(const EndpointContext &context, const QString &name)
{
    QStringList names = {name};
    // "l_x.jpg" is looked up as given, then as "x.jpg".
    if (name.startsWith(u"l_") || name.startsWith(u"s_"))
        names.append(name.mid(2));
    bool confidential = false;
    for (const QString &n : std::as_const(names)) {
        // An open row naming the file serves it; a file no row names is no attachment's.
        if (context
                .scalar(QStringLiteral("select 1 from aa_picfile where filename = ? and coalesce(bm, 0) = 0"),
                        {n})
                .isValid())
            return true;
        if (context.scalar(QStringLiteral("select 1 from aa_picfile where filename = ?"), {n}).isValid())
            confidential = true;
    }
    return !confidential || mayReadConfidential(context);
}
