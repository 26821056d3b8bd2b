#pragma once

#include <QSet>
#include <QString>

#include <optional>

class RuleContext;

// A saved bill's totals are its stored lines', whichever save came last: after the bill's
// change set, in the same transaction, the header's sums (quantities, weights, amounts,
// costs) are worked out again from the lines. A header that states its total amount must
// state the lines' (a save made from a stale read, which missed another operator's lines,
// is refused rather than stored), and then its actual amount is that total less the
// discount as the editor rounds it. Where the account set does not allow negative amounts
// ("amtminus"), a save that states its total, discount or actual amount states none below 0.
class BillTotalRules
{
public:
    // The header columns a save states: an insert's column list, or the columns an
    // update's SET list assigns, in lower case.
    static QSet<QString> statedColumns(const QString &fields, bool insert);

    // Works bill `id`'s sums out; the refusal when what the header states cannot be kept.
    // *why tells a failed statement, which is then the refusal.
    static std::optional<QString> apply(const RuleContext &context, bool receipt, qint64 id,
                                        const QSet<QString> &stated, QString *why);
};
