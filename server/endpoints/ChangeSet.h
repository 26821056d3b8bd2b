#pragma once

#include "platform/json/JsonValue.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

class EndpointContext;

// The change set that travels with a bill, a record or the system settings: per detail
// table N its name (detailtbnameN), its inserted rows (insertcntN, then that many
// insertdata keys, each [column list, value list, ...]), its changed rows (editcntN,
// editdata: [SET list, key condition, ...]) and its deleted rows (delcntN, deldata: [key
// condition]). The numbers of the data keys run on across the tables of one request;
// counts may come as numbers or as numeric strings.
//
// Applied per table: deletes, then edits, then inserts, so that no row written on the way
// meets what the change set takes away (the schema's triggers check every row as it is
// written, and a receipt line may take only what its note still owes). A client's edits and
// deletes name rows it has read, its inserts new ones, so for its change sets the order
// changes nothing of the result. Every text is a client fragment
// and goes through the translator; the rows a table may touch can be confined to one
// owner (the bill's lines, the goods' prices) whose value the server binds.
class ChangeSet
{
public:
    struct Table
    {
        QString name;
        QList<QStringList> inserts;
        QList<QStringList> edits;
        QList<QStringList> deletes;
    };
    // The rows a table's changes may reach: column = value. Inserted rows get the value,
    // whatever they carried; edits and deletes reach only rows that have it.
    struct Owner
    {
        QString column;
        QVariant value;
    };

    // Reads `tableCount` tables; nothing, and the reason, when a key is missing or has
    // the wrong shape.
    static std::optional<QList<Table>> read(const JsonValue &request, int tableCount, QString *why);

    // Applies one table's changes on the context's connection. On failure *why says which
    // row failed and why; the caller rolls the request back.
    static bool apply(const EndpointContext &context, const Table &table, const std::optional<Owner> &owner,
                      QString *why);

    static int rowCount(const Table &table)
    {
        return int(table.inserts.size() + table.edits.size() + table.deletes.size());
    }
};
