#pragma once

#include "server/sql/PayloadColumn.h"
#include "server/sql/PayloadWriter.h"

#include <QByteArray>
#include <QHash>
#include <QMetaType>

class QSqlQuery;

// Turns the result of an executed query into a dataset stream. The column types come
// from the declared SQLite types of the table or view read (by lower-case column name);
// a column the map does not know (an expression) takes its type from the driver. The
// column list is written even when there is no row, so the client gets the shape. In a
// request the table stops at the request's row and byte caps (RequestLimits).
class SqlPayload
{
public:
    static QByteArray fromQuery(QSqlQuery &query, const QString &tableName,
                                const QHash<QString, QString> &declaredTypes, int *rowCount = nullptr);
    // The same stream as Base64 in a JSON string's written form (Base64JsonText), encoded
    // as it is made.
    static QByteArray base64JsonFromQuery(QSqlQuery &query, const QString &tableName,
                                          const QHash<QString, QString> &declaredTypes);

    // integer → Int32 (bigint → Int64), money → Currency, real/float/double and bare
    // numeric → Double, decimal(p,s)/numeric(p,s) → FmtBCD, varchar(n)/char(n) →
    // WideString of size n, text → WideMemo, date → Date, datetime → DateTime, time →
    // Time, blob → Blob, boolean → Boolean. An empty type falls back on `fallback`.
    static PayloadColumn columnFor(const QString &name, const QString &declaredType, QMetaType fallback = {});

private:
    static QByteArray write(QSqlQuery &query, const QString &tableName,
                            const QHash<QString, QString> &declaredTypes, int *rowCount,
                            PayloadWriter::Output output);
};
