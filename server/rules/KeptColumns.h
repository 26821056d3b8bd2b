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
    // Works every kept value out over all rows: each statement reads the tables once,
    // however many notes share a name.
    static QStringList fills();

    // A schema statement as it stands while an upgrade still works the kept values of the
    // rows it found out (they may be missing or stale meanwhile): a view or trigger that
    // reads a stored kept value ("s.companykey", "s.d_rveamt") works it out of the note and
    // its receipts instead, a stored key only where the note has none; the trigger that
    // puts back a key written by hand lets the upgrade's own writes pass. Every other
    // statement as it is.
    static QString interim(const QString &statement);
    // Works the kept values out for the notes of a range of rowids (bound: after, up to and
    // including), from the rows as they stand, under the triggers and their interim forms.
    static QStringList rangeFills();
    // Works the key out for the notes that have none.
    static QString missingKeys();
    // What a read of kept column `column` ("companykey", "d_rveamt") of the note named `row`
    // gives, worked out of the note and its receipts where the stored value may be missing
    // or stale.
    static QString workedOut(const QString &row, const QString &column);

    // What the receipt lines collect for note `saleId` (an SQL expression), those that
    // `lines` further narrows (a condition on the line named `alias`, or empty).
    static QString collected(const QString &saleId, const QString &lines = QString(),
                             const QString &alias = QStringLiteral("x"));
};
