#pragma once

#include <QString>
#include <QStringList>

class MemTable;
class QSqlQuery;

// Copies the structure and all rows of an executed query into the table, which is closed
// first and left on its first row. Columns take their kind from the driver's field types;
// the columns named in booleanColumns become yes/no columns whatever their stored form, so
// a yes/no value stored as -1 reads as true. False (table closed) when the query has no
// result or a row cannot be read.
bool CopySqlResult(QSqlQuery &query, MemTable &table, const QStringList &booleanColumns = {},
                   QString *error = nullptr);
