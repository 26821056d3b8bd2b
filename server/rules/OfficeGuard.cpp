/*
 * Keeps private notes from being reached through SQL fragments. guard wraps the handlers so that a
 * request naming the notes is turned away before its handler runs, while filterRead lets a plain
 * read through with a condition added. visibleRows and scopeDuplicateTest supply the matching
 * limits for writes and for duplicate tests.
 */
#include "server/rules/OfficeGuard.h"

#include "server/rules/GuardedRead.h"
#include "server/rules/RuleContext.h"
#include "server/sql/RequestFragments.h"
#include "server/sql/SqlTokenizer.h"

namespace {
const QString kNotesNamed = QStringLiteral("查询语句中有不允许的操作！");

bool officeIsNotesName(const QString &word)
{
    // Drops a qualifier: "main.oa_note" becomes "oa_note". Without a dot lastIndexOf gives -1, so
    // the whole word stays.
    const QString name = word.mid(word.lastIndexOf(u'.') + 1);
    return name.compare(u"oa_note", Qt::CaseInsensitive) == 0 ||
           name.compare(u"v_oa_note", Qt::CaseInsensitive) == 0;
}

} // namespace

bool OfficeGuard::namesNotes(QStringView fragment)
{
    // The plain search spares most fragments the closer look; it covers the view as well, whose
    // name contains the table's.
    return fragment.contains(QLatin1String("oa_note"), Qt::CaseInsensitive) &&
           GuardedRead::names(fragment, &officeIsNotesName);
}

void OfficeGuard::guard(const RuleContext &, EndpointHandlers &handlers)
{
    for (auto it = handlers.begin(); it != handlers.end(); ++it) {
        // Copied before the map entry is overwritten, as the new handler must call the old one
        // later.
        EndpointHandler inner = it.value();
        it.value() = [inner](const JsonValue &request) {
            if (RequestFragments::any(request, OfficeGuard::namesNotes))
                return RuleContext::message(kNotesNamed, false);
            return inner(request);
        };
    }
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

QString OfficeGuard::visibleRows(const QString &table)
{
    if (table.trimmed().compare(u"oa_note", Qt::CaseInsensitive) != 0)
        return {};
    return QStringLiteral("(coalesce(\"flag\", 0) <> 1 or \"opid\" = ?)");
}

QString OfficeGuard::scopeDuplicateTest(const QString &table, const QString &condition, qint64 opId)
{
    if (table.trimmed().compare(u"oa_note", Qt::CaseInsensitive) != 0 || condition.trimmed().isEmpty())
        return condition;
    // A condition that closes more brackets than it opens would step out of its own; as it
    // stands the translator refuses it.
    int depth = 0;
    // The running depth matters, not just the total: "a=1) or (b=2" ends at 0, yet once wrapped
    // its first half would escape the opid limit.
    for (const SqlTokenizer::Token &t : SqlTokenizer::tokenize(condition)) {
        if (t.kind == SqlTokenizer::Kind::Symbol && t.value() == u"(")
            ++depth;
        else if (t.kind == SqlTokenizer::Kind::Symbol && t.value() == u")" && --depth < 0)
            return condition;
    }
    if (depth != 0)
        return condition;
    // The brackets are needed because "and" binds tighter than "or".
    return QStringLiteral("(") + condition + QStringLiteral(") and opid=") + QString::number(opId);
}
