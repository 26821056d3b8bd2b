#pragma once

#include "masterdata/GoodsField.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

class MemTable;
class ServerRequest;

// The goods save's request to AA_EditMulit/: the record as an insert (a column list and a
// value list) or as the SET list of the columns that differ from the row last read, with the
// keys of the endpoint in their order. The customer prices' change set is added by the
// caller. Pure: the fields, the clock's moment and the operator come in.
class GoodsSaveRequest
{
public:
    struct InsertLists
    {
        QString fldname;
        QString fldcontent;
    };

    // The fields in the form's order: name, namecode, tablecode, goodsmodal, providerno,
    // goodstypeid, the eight dictionary names, pdays, the six prices, costprice, weight,
    // barcode, suserdef1..6, fuserdef1..6, remark, useflag.
    static InsertLists Insert(const QList<GoodsField> &fields, const QDateTime &now, const QString &opName);
    // The SET list against row 0 of the read table; nothing when the table has no row.
    static std::optional<QString> UpdateSet(const QList<GoodsField> &fields, const MemTable &read,
                                            const QDateTime &now, const QString &opName);
    // The code the fields hold, and whether it differs from the read row's.
    static QString Code(const QList<GoodsField> &fields);
    static bool CodeChanged(const QList<GoodsField> &fields, const MemTable &read);

    // The record's keys of the request after the envelope: updateflag .. referbillid.
    // recordId is 0 for an insert (saveMode 0 or 1).
    static void AddRecordKeys(ServerRequest &request, int saveMode, qint64 recordId,
                              const InsertLists &insert, const QString &set, bool codeChanged,
                              const QString &code);

    static QString Quoted(const QString &text);
    static QString Number(double value);
};
