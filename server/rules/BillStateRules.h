#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <functional>

class RuleContext;

// What AA_YesNoDelBill/ may do to one kind of bill: for each proflag (0 audit, 1 undo
// audit, 2 void, 3 undo void, 4 delete) the states it starts from, the statement that
// changes the bill, the refusal for a bill in another state, a test of what else must not
// stand in its way, and the text of its log row. A kind of bill is one value of this.
struct BillStateRules
{
    struct Step
    {
        QList<int> from;        // billstate values the step starts from
        QString sql;            // %1 the table, %2 the key; bound: (now,) id
        bool stampsNow = false; // the server's now is bound before the id
        QString refusal;        // the bill is in another state
        QString action;         // "审核": the log row reads action + name
        // Empty when nothing else stands in the way, else the refusal (a receipt that names
        // the note, say). Runs inside the request's transaction.
        std::function<QString(const RuleContext &context, qint64 id)> blockedBy;
        // The delivery notes whose outstanding amounts the step changes, taken before it
        // runs; their stored amounts are brought in line after it (a receipt's delete).
        std::function<QList<qint64>(const RuleContext &context, qint64 id)> notesTouched;
    };

    QString table; // "ss_sale"
    QString key;   // "saleid"
    QString name;  // "送货单": the log rows' object
    int logFlag = 0;
    QHash<int, Step> steps;     // by proflag; a proflag without a step is refused
    QString unsupportedRefusal; // for a known proflag the kind has no step for ("" : the generic)
};
