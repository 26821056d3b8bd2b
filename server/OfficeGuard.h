#pragma once

#include "server/EndpointOutcome.h"
#include "server/SqlTranslator.h"

#include <QHash>
#include <QString>

class EndpointContext;

// The rules on notices (oa_callboard) and notes (oa_note) that hold whichever endpoint a
// request goes through:
// - only the operator who published a notice or wrote a note changes or deletes it, and a
//   new one is written in the sender's own name; opening a notice may raise its view count
//   by one for anyone;
// - another operator's private note (flag 1) is never read: a read of the notes gets the
//   sender's own and the shared ones only, and no other fragment may name the notes;
// - a note's title is unique among its author's notes only.
// Writes are compared before and after inside the request's transaction and refused (and
// rolled back) when they broke a rule.
class OfficeGuard
{
public:
    static void guard(const EndpointContext &context, EndpointHandlers &handlers);

    // For AA_GetPackData: narrows a read of the notes to what the sender may see (the
    // fragments name the notes only as their table, with an optional alias); false with
    // *why when a fragment names them anywhere else.
    static bool filterRead(const SqlTranslator::ReadFragments &fragments, SqlTranslator::Read &read,
                           qint64 opId, QString *why);

    // A duplicate test on notes, narrowed to the sender's own.
    static QString scopeDuplicateTest(const QString &table, const QString &condition, qint64 opId);

    // Whether SQL text names the notes' table or view outside a string literal.
    static bool namesNotes(QStringView fragment);

    struct Row
    {
        qint64 opid = 0;
        qint64 viewcnt = 0;
        QByteArray digest; // every other column
    };
    struct Snapshot
    {
        QHash<qint64, Row> notices;
        QHash<qint64, Row> notes;
        bool ok = false;
    };
    static Snapshot take(const EndpointContext &context);
    static QString check(qint64 opId, const Snapshot &before, const Snapshot &after);
};
