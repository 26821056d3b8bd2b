/*
 * Looks for the notes' table and view in SQL text, and refuses or narrows their use. The wrapper
 * that guard puts round each handler searches the request's texts before the handler runs, while
 * filterRead and scopeDuplicateTest add a condition on the operator to SQL that has the notes as
 * its table. The functions share no state.
 */
#include "server/OfficeGuard.h"

#include "server/EndpointContext.h"
#include "server/GuardedRead.h"
#include "server/SqlTokenizer.h"

namespace {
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
    // Only the part after the last dot counts, so main.oa_note matches; without a dot lastIndexOf
    // gives -1 and the whole word is compared.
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
            // Strings in an array are searched whatever its key, unlike plain strings.
            for (int i = 0; i < m.value.size(); ++i)
                if (m.value.at(i).isString() && OfficeGuard::namesNotes(m.value.at(i).text()))
                    return true;
        }
    }
    return false;
}

} // namespace

bool OfficeGuard::namesNotes(QStringView fragment)
{
    // The plain substring test spares most texts the closer look; it covers v_oa_note too, since
    // that name contains oa_note.
    return fragment.contains(QLatin1String("oa_note"), Qt::CaseInsensitive) &&
           GuardedRead::names(fragment, &officeIsNotesName);
}

void OfficeGuard::guard(const EndpointContext &, EndpointHandlers &handlers)
{
    for (auto it = handlers.begin(); it != handlers.end(); ++it) {
        // Copied into the lambda because the map's slot is overwritten; a handler added after this
        // loop is not wrapped.
        EndpointHandler inner = it.value();
        it.value() = [inner](const JsonValue &request) {
            if (officeRequestNamesNotes(request))
                return EndpointContext::message(kNotesNamed, false);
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
    // For table n and operator 7 the condition is (n."opid" = 7 or n."flag" = 0).
    GuardedRead::narrow(read, QStringLiteral("(%1.\"opid\" = %2 or %1.\"flag\" = 0)").arg(table).arg(opId));
    return true;
}

QString OfficeGuard::scopeDuplicateTest(const QString &table, const QString &condition, qint64 opId)
{
    if (table.trimmed().compare(u"oa_note", Qt::CaseInsensitive) != 0 || condition.trimmed().isEmpty())
        return condition;
    // Without the parentheses, a condition such as title='x' or id=3 would have the opid test
    // bound to id=3 alone.
    return QStringLiteral("(") + condition + QStringLiteral(") and opid=") + QString::number(opId);
}
