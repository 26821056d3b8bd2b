#pragma once

#include <QList>
#include <QString>

#include <optional>

class EndpointContext;

// What a receipt keeps whole whatever its change set says: every line collects for one
// audited delivery note, and no note is collected beyond what it still owes, counting the
// lines of every receipt, audited or not (so a pending receipt already blocks collecting
// the same money twice). The checks run inside the request's transaction; the caller rolls
// back on a refusal.
//
// The notes' received and outstanding amounts are v_ss_sale's, computed from the lines;
// the stored d_rveamt of each note a receipt touches is kept equal to them.
class ChargeRules
{
public:
    // The notes the receipt's lines collect for now (before its change set is applied).
    static QList<qint64> notesOf(const EndpointContext &context, qint64 chargeId);

    // After the change set: the refusal when a line names no audited note or a note is
    // collected beyond what it owes; nothing when all is whole. *why holds a failed
    // statement's reason (then the refusal is that reason).
    static std::optional<QString> linesRefusal(const EndpointContext &context, qint64 chargeId, QString *why);

    // The receipt's customer key: a typed customer's key (below 0, a key of v_ss_sale) is
    // stored as 0 beside the typed name.
    static bool storeTypedCustomer(const EndpointContext &context, qint64 chargeId, QString *why);

    // Brings the stored outstanding amount of these notes in line with their receipts.
    static bool followNotes(const EndpointContext &context, const QList<qint64> &saleIds, QString *why);
};
