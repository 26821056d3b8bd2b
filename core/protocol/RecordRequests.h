#pragma once

#include <QByteArrayView>
#include <QString>

class HttpClient;
class MemTable;
class ServerReply;

// Reads rows of a table or view into the memory table: flag 1 the page curpage, 0 all
// rows, 3 the rows of the condition. The table is replaced by the reply's rows, or left
// closed when the read fails or the reply holds none; DataPage and DataCount follow.
void SrvGetPackData(MemTable &table, HttpClient &client, int flag, const QString &tablename,
                    const QString &fldname, const QString &sort, int curpage, const QString &condition);

// The page and row counts of one read, for a caller whose reads may overlap another
// window's (the session's DataPage and DataCount belong to whichever read ended last).
struct PackDataCounts
{
    int pages = 0;
    int rows = 0;
};
void SrvGetPackData(MemTable &table, HttpClient &client, int flag, const QString &tablename,
                    const QString &fldname, const QString &sort, int curpage, const QString &condition,
                    PackDataCounts &counts);

// The rows and counts of an AA_GetPackData reply, as SrvGetPackData reads them; false
// (table closed) when the reply holds no table.
bool ReadPackDataReply(MemTable &table, ServerReply &reply, PackDataCounts &counts);

// Loads a decoded datacontent stream into the table, on its first row; false (table
// closed) when the stream is empty or bad.
bool LoadDataContent(MemTable &table, QByteArrayView stream, QString *error = nullptr);

// Inserts one record; on a new id above 0 and reread above 0 reads the row back from the
// view into table (whatever msg says). Returns msg, or "保存失败！" when the request failed.
QString SrvInsert1(QString &message, int reread, MemTable &table, HttpClient &client, const QString &tbname,
                   const QString &fldname, const QString &fldcontent, const QString &condition,
                   const QString &repeat, const QString &tbid, int billflag, int billid, int referbillid,
                   const QString &view);

// Updates the records of condition; on success with reread above 0 reads them back.
QString SrvUpdate1(QString &message, int reread, MemTable &table, HttpClient &client, const QString &tbname,
                   const QString &fldcontent, const QString &checkid, const QString &checkfld,
                   const QString &condition, const QString &view, const QString &key);

// Deletes the records of condition. Returns msg, or "删除失败！" when the request failed.
QString SrvDelete1(QString &message, HttpClient &client, const QString &tbname, const QString &condition);
