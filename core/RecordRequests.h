#pragma once

#include <QString>

class HttpClient;
class MemTable;

// Reads rows of a table or view into the memory table: flag 1 the page curpage, 0 all
// rows, 3 the rows of the condition. The table is replaced by the reply's rows, or left
// closed when the read fails or the reply holds none; DataPage and DataCount follow.
void SrvGetPackData(MemTable &table, HttpClient &client, int flag, const QString &tablename,
                    const QString &fldname, const QString &sort, int curpage, const QString &condition);

// Decodes a datacontent text into the table; false (table closed) when it is empty or bad.
bool LoadDataContent(MemTable &table, const QString &datacontent, QString *error = nullptr);
