#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class RuleContext;

// What a receipt keeps whole whatever its change set says: every line collects for one
// audited delivery note of the receipt's customer, and no note is collected beyond what it
// still owes, counting the lines of every receipt, audited or not (so a pending receipt
// already blocks collecting the same money twice). The schema keeps the same rules for any
// writer (SchemaRules); these say which line or note broke them. The checks run inside the
// request's transaction; the caller rolls back on a refusal.
//
// The notes' received and outstanding amounts are v_ss_sale's, computed from the lines;
// the stored d_rveamt of each note a receipt touches is kept equal to them.
class ChargeRules
{
public:
    // The notes the receipt's lines collect for now (before its change set is applied).
    static QList<qint64> notesOf(const RuleContext &context, qint64 chargeId);

    // Applies the receipt's change set through `apply`. When the schema refuses one of its
    // lines, *why tells the refusal as linesRefusal() does, naming the line or the note: the
    // change set is tried once more with the triggers off to see the lines it would make,
    // and both tries are undone.
    static bool applyLines(const RuleContext &context, qint64 chargeId,
                           const std::function<bool(QString *why)> &apply, QString *why);

    // After the change set: the refusal when a line names no audited note or a note is
    // collected beyond what it owes; nothing when all is whole. *why holds a failed
    // statement's reason (then the refusal is that reason).
    static std::optional<QString> linesRefusal(const RuleContext &context, qint64 chargeId, QString *why);

    // The receipt's customer key: a typed customer's key (below 0, a key of v_ss_sale) is
    // stored as 0 beside the typed name.
    static bool storeTypedCustomer(const RuleContext &context, qint64 chargeId, QString *why);

    // Brings the stored outstanding amount of these notes in line with their receipts.
    static bool followNotes(const RuleContext &context, const QList<qint64> &saleIds, QString *why);
};
