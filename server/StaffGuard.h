#pragma once

#include "server/EndpointOutcome.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <optional>

class EndpointContext;

// The rules on staff records, rights and departments that no request may break, whichever
// endpoint it writes through (a record save, a change set, a rights copy, a plain insert,
// update or delete). Each guarded request is compared before and after inside its own
// transaction; a request that broke a rule is refused with a message and rolled back:
// - only an administrator (gly_flag 1, in service) sets or clears the administrator flag,
//   and only he deletes an administrator's record;
// - an operator who is no administrator grants no right code he does not hold himself;
// - a right code is seven letters or digits, so a joined list never yields a code made of
//   two neighbours;
// - nobody deletes his own record or a staff member whose name bills carry;
// - a department that staff records still name is not deleted.
class StaffGuard
{
public:
    // Wraps every handler of the table in the check.
    static void guard(const EndpointContext &context, EndpointHandlers &handlers);

    struct StaffRow
    {
        QString name;
        bool administrator = false;
        bool inService = true;
    };
    struct Snapshot
    {
        QHash<qint64, StaffRow> staff;
        QHash<qint64, QSet<QString>> rights; // by staffid
        QSet<qint64> departments;
        bool ok = false;
    };
    static Snapshot take(const EndpointContext &context);

    // The refusal of what changed from before to after for the operator, "" when allowed.
    static QString check(const EndpointContext &context, qint64 opId, const Snapshot &before,
                         const Snapshot &after);

    static bool isAdministrator(const Snapshot &snapshot, qint64 opId);
    static bool isAdministrator(const EndpointContext &context, qint64 opId);
    static bool isWellFormedCode(const QString &code);
};
