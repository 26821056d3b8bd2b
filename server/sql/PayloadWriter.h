#pragma once

#include "platform/net/Base64JsonText.h"
#include "server/sql/PayloadColumn.h"

#include <QByteArray>
#include <QList>
#include <QVariant>

struct sqlite3_stmt;

// Writes one table as a dataset stream (storage version 16): the client loads it into a
// memory table. Members stand in the fixed order the reader expects, and those equal to
// their defaults are left out. Every row is unchanged and carries its values as the
// original ones; NULL values are left out. The text is pure ASCII: every character
// outside printable ASCII is a \u escape of its UTF-16 units.
//
// The stream is built as rows come, so a large result never sits in memory twice.
class PayloadWriter
{
public:
    // The stream itself, or its Base64 in the written form of a JSON string
    // (Base64JsonText), encoded as the rows come so that the stream is never held whole.
    enum class Output
    {
        Stream,
        Base64Json,
    };
    PayloadWriter(const QString &tableName, const QList<PayloadColumn> &columns,
                  Output output = Output::Stream);

    // One value per column, in column order; a missing or null value is NULL. A value
    // that cannot stand in its column's type is written as NULL too; a number that JSON or
    // its column's type cannot carry (an infinity, a currency beyond its range) fails the
    // request being answered as well (RequestLimits::refuseValue()), since the client
    // would read a wrong figure.
    void addRow(const QVariantList &values);
    // The current row of a stepped SQLite statement, one column per payload column, read
    // from SQLite's own values: the same bytes as addRow() with the values Qt's driver
    // would make of them, without making them.
    void addRow(sqlite3_stmt *statement);
    // Closes the stream and gives it, or its Base64 text; the writer is spent afterwards.
    QByteArray finish();

    int rowCount() const { return m_rows; }
    // The first column that held a number the stream could not carry; empty when none did.
    const QString &unwritableColumn() const { return m_unwritable; }
    qsizetype size() const { return m_encoded + m_size; } // bytes of the stream so far

    static QByteArray write(const QString &tableName, const QList<PayloadColumn> &columns,
                            const QList<QVariantList> &rows);
    // JSON string with the stream's escaping: \" and \\ and \uXXXX for everything else
    // that is not printable ASCII.
    static void writeString(QByteArray &out, QStringView s);

private:
    enum class Form
    {
        Boolean,
        Integer,
        Unsigned,
        Float,
        Currency,
        Decimal,
        Date,
        Time,
        DateTime,
        Text,
        Hex,
        Guid
    };
    static Form formOf(const QString &dataType);
    static bool isBlobType(const QString &dataType);
    void writeColumn(const PayloadColumn &c);
    bool writeValue(Form form, const QVariant &v);
    bool writeSqlValue(Form form, sqlite3_stmt *statement, int column, int storage);
    // 1 written, 0 NULL, -1 a text of another shape than SQLite's date and time texts.
    int writeDateText(Form form, const unsigned char *p, int n);
    static QVariant driverValue(sqlite3_stmt *statement, int column, int storage);
    static bool representable(Form form, double d);
    bool failedNumber();
    void noteUnwritable(int column);

    void encodeWritten();

    QByteArray m_out; // grown ahead of m_size, the bytes written and not yet encoded
    qsizetype m_size = 0;
    Output m_output;
    Base64JsonText m_text;   // Output::Base64Json
    qsizetype m_encoded = 0; // bytes of the stream in m_text
    QList<PayloadColumn> m_columns;
    QList<Form> m_forms;
    QList<QByteArray> m_keys; // each column's name as the rows write it, with its colon
    int m_rows = 0;
    bool m_finished = false;
    bool m_failedNumber = false;
    QString m_unwritable;
};
