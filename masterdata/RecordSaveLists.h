#pragma once

#include "masterdata/RecordField.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

class MemTable;

// The lists a goods or customer save sends: for a new record a column list and a value
// list (a text left out when empty, a category when 0, the three stamps, and tablecode last,
// without a value when empty so that the server numbers the record); for a changed record
// the SET list of the columns that differ from the row last read, closed by the stamps.
// Pure: the fields (in the form's order, tablecode among them), the moment and the
// operator come in.
class RecordSaveLists
{
public:
    struct Insert
    {
        QString fldname;
        QString fldcontent;
    };

    static Insert InsertLists(const QList<RecordField> &fields, const QDateTime &now, const QString &opName);
    // Against row 0 of the read table; nothing when the table has no row.
    static std::optional<QString> UpdateSet(const QList<RecordField> &fields, const MemTable &read,
                                            const QDateTime &now, const QString &opName);

    // The code the fields hold, and whether it differs from the read row's.
    static QString Code(const QList<RecordField> &fields);
    static bool CodeChanged(const QList<RecordField> &fields, const MemTable &read);

    static QString Number(double value);
};
