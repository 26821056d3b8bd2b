#pragma once

#include "server/rules/EndpointOutcome.h"
#include "server/sql/SqlTranslator.h"

#include <QString>

class RuleContext;

// The rules on notices (oa_callboard) and notes (oa_note) that hold whichever endpoint a
// request goes through:
// - only the operator who published a notice or wrote a note changes or deletes it, and a
//   new one is written in the sender's own name; opening a notice may raise its view count
//   by one for anyone;
// - another operator's private note (flag 1) is never read: a read of the notes gets the
//   sender's own and the shared ones only, and no other fragment may name the notes;
// - a note's title is unique among its author's notes only.
// The write rules are the write policy's, checked row by row as a fragment writes; here
// the check that no fragment but a read of the notes names them.
class OfficeGuard
{
public:
    static void guard(const RuleContext &context, EndpointHandlers &handlers);

    // For AA_GetPackData: narrows a read of the notes to what the sender may see (the
    // fragments name the notes only as their table, with an optional alias); false with
    // *why when a fragment names them anywhere else.
    static bool filterRead(const SqlTranslator::ReadFragments &fragments, SqlTranslator::Read &read,
                           qint64 opId, QString *why);

    // The rows of a table a write's condition may reach: for the notes, the shared ones and
    // the sender's own, as a clause on the table's columns with the sender's id bound in
    // place of its one "?"; empty for every other table.
    static QString visibleRows(const QString &table);

    // A duplicate test on notes, narrowed to the sender's own.
    static QString scopeDuplicateTest(const QString &table, const QString &condition, qint64 opId);

    // Whether SQL text names the notes' table or view outside a string literal.
    static bool namesNotes(QStringView fragment);
};
