#pragma once

#include <QString>
#include <QStringList>

// The columns the schema works out itself, whoever writes, and the triggers that keep
// them, made from one table of what each keeps and when:
// - a note's stored customer key (ss_sale.companykey): its customer's id, or for a note of
//   a typed name without a customer record the negative of the first such note's id,
//   which every note of that name shares;
// - a note's stored outstanding amount (ss_sale.d_rveamt): its actual amount less what its
//   receipt lines collect. A line whose amount is no number (an old row's text) collects
//   nothing, never the number its text begins with.
// A trigger rewrites only the rows whose value changes, so a note of a name many notes
// share costs one look along that name's index.
class KeptColumns
{
public:
    static QStringList triggers();
    // Works every kept value out over all rows, before the triggers exist: each statement
    // reads the tables once, however many notes share a name.
    static QStringList fills();
    // The names of the triggers(), which a fill must not run under.
    static QStringList triggerNames();

    // What the receipt lines collect for note `saleId` (an SQL expression), those that
    // `lines` further narrows (a condition on the line "x", or empty).
    static QString collected(const QString &saleId, const QString &lines = QString());
};
