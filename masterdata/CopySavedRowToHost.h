#pragma once

#include <QString>
#include <QStringList>

class DataGrid;
class MemTable;

// Puts row 0 of `saved` (a record read back after its save) into the host grid's table: as
// a new row (append) or into the row whose `keyField` is `id`; every host column with a
// column of the same name in `saved`, but the `skipped` ones, takes its value. False, and
// nothing put in, when `saved` has no row. UI thread.
bool CopySavedRowToHost(DataGrid *host, const MemTable &saved, bool append, const QString &keyField,
                        qint64 id, const QStringList &skipped = {});
