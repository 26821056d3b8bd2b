#pragma once

#include "core/protocol/ServerRequest.h"
#include "staff/StaffRecordValues.h"

#include <QDateTime>

class DeltaPack;
class MemTable;

// The save of a staff record: the record as a column list and a value list (new) or as a
// list of the fields that differ from the record as read (change), with the pending
// rights rows as the change set of xt_authoritydetail, in one AA_EditMulit/ request.
// Every typed text goes between quotes with its quotes doubled.
class StaffSaveRequest
{
public:
    // The SET list of a change: only the fields whose box differs from the record's current
    // row, then always the update time and the saver. An empty date box always writes null.
    static QString SetList(const StaffRecordValues &values, const MemTable &record, const QDateTime &now,
                           int opId);
    // Whether the code box differs from the record's code: the duplicate test then looks
    // for the new code.
    static bool CodeChanged(const StaffRecordValues &values, const MemTable &record);

    // The column and value lists of a new record. With an empty code box the column list
    // ends in tablecode without a value: the server numbers the record.
    struct InsertLists
    {
        QString fields;
        QString values;
    };
    static InsertLists Insert(const StaffRecordValues &values, const QDateTime &now, int opId);

    // The whole request. saveMode 2 changes recordId; 0 and 1 add a record. The rights
    // table's pending rows are packed into it as detail table 0.
    static ServerRequest Build(int saveMode, qint64 recordId, const StaffRecordValues &values,
                               const MemTable &record, const MemTable &rights, DeltaPack &pack,
                               const QDateTime &now, int opId);
};
