#pragma once

#include <QString>
#include <QStringList>

class JsonValue;
class MemTable;
class ServerRequest;

// The change set of one save: the pending inserts, edits and deletes of its detail memory
// tables as SQL texts, added to the save's request under numbered keys. Each save owns its
// own DeltaPack, so two saves on two workers never mix their rows or their key numbers.
//
// A save builds its header keys, calls PackDeltaJson once per detail table with N = 0, 1, ...,
// posts the request and then calls ResetDeltaPack (or lets the object go). The key numbers of
// insertdata, editdata and deldata run on across the detail tables of one request.
//
// The tables are only read: their changes stay pending, and an open edit is not posted here
// (the save posts it first). A table must not change on another thread while it is packed.
class DeltaPack
{
public:
    // Fills the lists and counts from the pending changes of the table. False, with the
    // reason in *error, when the table has changes but no key column of that name; the
    // lists and counts are then empty.
    bool PackDelta(const MemTable &table, const QString &keyColumn, QString *error = nullptr);

    // PackDelta, then the change set of detail table N added to the request object:
    // detailtbnameN, insertcntN, insertdata..., editcntN, editdata..., delcntN, deldata...
    // On failure nothing is added and the key numbers stay as they were.
    bool PackDeltaJson(const MemTable &table, JsonValue &request, int tableNo, const QString &serverTable,
                       const QString &keyColumn, QString *error = nullptr);
    bool PackDeltaJson(const MemTable &table, ServerRequest &request, int tableNo, const QString &serverTable,
                       const QString &keyColumn, QString *error = nullptr);

    // Key numbers back to 0, lists emptied, counts 0: the next request numbers from 0.
    void ResetDeltaPack();

    // 5 texts per inserted row, 4 per changed row, 1 per deleted row, of the last packed table.
    const QStringList &InsertRows() const { return m_insertRows; }
    const QStringList &EditRows() const { return m_editRows; }
    const QStringList &DeleteRows() const { return m_deleteRows; }
    int InsertCount() const { return m_insertCount; }
    int EditCount() const { return m_editCount; }
    int DeleteCount() const { return m_deleteCount; }
    // The number of the next insertdata, editdata and deldata key within the request.
    int InsertKeyNo() const { return m_insertKeyNo; }
    int EditKeyNo() const { return m_editKeyNo; }
    int DeleteKeyNo() const { return m_deleteKeyNo; }

private:
    void clearRows();

    QStringList m_insertRows;
    QStringList m_editRows;
    QStringList m_deleteRows;
    int m_insertCount = 0;
    int m_editCount = 0;
    int m_deleteCount = 0;
    int m_insertKeyNo = 0;
    int m_editKeyNo = 0;
    int m_deleteKeyNo = 0;
};
