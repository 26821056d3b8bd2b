#pragma once

#include <QStringList>

// What the database itself never stores, whoever writes: the triggers that keep a bill
// whole. They are part of the schema (ServerDatabase::schemaStatements()), so a database
// made before them gets them when it is opened, and keeps its rows:
// - the lines and amounts of a delivery note or a receipt that is no longer pending
//   (state 0) do not change;
// - every column a client writes holds what its declared type promises, whatever
//   expression worked it out (ColumnRules);
// - a receipt line collects for an audited delivery note of the receipt's own customer,
//   and never beyond what the note owes: the line, and the receipt's lines for that note
//   together, lie between 0 and what the note owes after the other receipts' lines (a
//   note of a negative amount owes below 0);
// - a note a receipt line collects for stays audited, keeps its key and its customer, and
//   is not deleted.
// A note's stored outstanding amount follows its receipt lines (KeptColumns).
//
// Each trigger checks the row being written, so a change set must not pass through a
// state it would refuse: the server applies a receipt's deletes before its edits and
// those before its inserts.
class SchemaRules
{
public:
    // `script`: the statements of the schema script, whose tables the rules cover.
    static QStringList statements(const QStringList &script);
    // Whether a database error text is one of the refusals the rules raise.
    static bool isRefusal(const QString &text);
    // Whether a text begins with one of the receipt-line refusals, which the server can
    // tell in words that name the line or the note (ChargeRules).
    static bool isReceiptLineRefusal(const QString &text);
    // SQL that holds when receipt `c` may collect for delivery note `s`: a customer's
    // receipt for his own notes, a typed customer's (no customer record) for the notes of
    // that typed name.
    static QString sameCustomer();
    // The refusal of a receipt line beyond what its note owes.
    static QString beyondOwed();
};
