#pragma once

#include <QStringList>

// What the database itself never stores, whoever writes: the triggers that keep a bill
// whole. Made with the schema and, for a database made before them, added when it is
// opened (its rows stay as they are):
// - the lines and amounts of a delivery note or a receipt that is no longer pending
//   (state 0) do not change;
// - an amount is a number: a text is refused, never read as 0;
// - a receipt line collects for an audited delivery note of the receipt's own customer;
// - a note's stored outstanding amount always equals its amount less what its receipt
//   lines collect.
class SchemaRules
{
public:
    static QStringList statements();
    // Whether a database error text is one of the refusals the rules raise.
    static bool isRefusal(const QString &text);
};
