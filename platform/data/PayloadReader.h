#pragma once

#include "platform/data/MemColumn.h"
#include "platform/data/MemTable.h"

#include <QByteArrayView>
#include <QString>
#include <QVector>

#include <vector>

// Loads a dataset payload stream (the Base64-decoded "datacontent" of a server answer) into
// a memory table. One forward pass over the UTF-8 bytes, no document tree: members are read
// in their fixed order with names compared in place, and each value goes straight into the
// table's column store. A stream that is not well formed leaves the table closed.
class PayloadReader
{
public:
    static bool load(MemTable &table, QByteArrayView stream, QString *error = nullptr);

private:
    struct Text; // a string token: its raw bytes between the quotes
    struct Slot; // per column: how its member name matches and how its value reads
    struct ColumnCache; // the column list this thread read last

    PayloadReader(MemTable &table, QByteArrayView stream);

    bool run();
    bool fail(const char *why);
    bool fail(const QString &why);
    bool failValue(int col);

    // Tokens
    void skipSpace()
    {
        while (m_p < m_end && *m_p <= ' ' && (*m_p == ' ' || *m_p == '\n' || *m_p == '\r' || *m_p == '\t'))
            ++m_p;
    }
    bool scanString(Text &out);
    bool scanNumber(const char *&begin, const char *&end);
    bool literal(const char *word, int len);
    bool skipValue(int depth = 0);
    bool skipObjectRest(bool first, int depth);
    bool openObject(bool &present);
    bool openArray(bool &present);
    bool nextMember(bool &first, bool &has, Text &name);
    bool nextElement(bool &first, bool &has);
    bool openElement(const char *kind);

    // Names and text
    static qsizetype decodeTo(const Text &t, char16_t *out);
    qsizetype decodeToScratch(const Text &t);
    QString textOf(const Text &t);
    QString cellTextOf(const Text &t);
    void putText(int col, const Text &t);
    bool nameIs(const Text &name, const char *expected, qsizetype len);
    int matchMember(const Text &name, const quint8 *list, int from, int count);
    int matchColumn(const Text &name, int from);
    int columnAsWritten(bool first, int from);
    bool skipAsWritten(const char *text, qsizetype len);
    template <typename Read>
    bool readMembers(const quint8 *list, const int &count, bool first, Read &&read, int next = 0);

    // Member values the client keeps; null leaves the default
    bool readBool(bool &out);
    bool readInt(int &out);
    bool readString(QString &out);

    // Structure
    bool readRoot();
    bool readFdbs();
    bool readManager();
    bool readTableList();
    bool readTable();
    bool readColumns(QVector<MemColumn> &columns);
    bool readColumnList(QVector<MemColumn> &columns);
    bool readColumn(MemColumn &column);
    void applyColumns(const QVector<MemColumn> &columns);
    bool readRowList();
    bool readRow();
    bool readRowState(MemTable::RowState &state);
    bool readValues();
    bool readCell(int col);
    bool readNumber(int col, bool integer);
    bool readClock(int col);
    bool readBlob(int col);

    MemTable &m_table;
    const uchar *m_begin;
    const uchar *m_p;
    const uchar *m_end;
    int m_version = 16;
    bool m_tableRead = false;
    bool m_columnsApplied = false;
    QString m_error;
    std::vector<char16_t> m_scratch; // decoded text before it becomes a QString
    // The block the cells' texts are laid in (see cellTextOf), with the reader's own
    // reference, and its room left.
    QString::DataPointer m_textBlock;
    char16_t *m_textAt = nullptr;
    qsizetype m_textRoom = 0;
    std::vector<Slot> m_slots;
    int m_row = -1; // the storage row being read
};
