#pragma once

#include <QHash>
#include <QSet>
#include <QSqlDatabase>
#include <QString>

// One SQLite connection to the server's database, owned by the thread that opened it:
// every thread that touches the database (the server's, a test's) opens its own. A file
// without tables gets the schema when it is opened. Knows the schema's tables and
// views and the declared types of their columns.
class ServerDatabase
{
public:
    explicit ServerDatabase(const QString &file);
    ~ServerDatabase();
    ServerDatabase(const ServerDatabase &) = delete;
    ServerDatabase &operator=(const ServerDatabase &) = delete;

    bool open(QString *error);
    bool isOpen() const { return m_db.isOpen(); }
    QSqlDatabase database() const { return m_db; }
    const QString &file() const { return m_file; }

    // Replaces the goods, customers and their categories with the demo rows.
    bool fillDemoData(QString *error);

    // Tables and views of the schema, in lower case.
    QSet<QString> sources() const;
    bool isKnownSource(const QString &name) const { return m_columns.contains(name.toLower()); }
    // The declared type of each column of a table or view, by lower-case column name.
    QHash<QString, QString> declaredTypes(const QString &source) const
    {
        return m_columns.value(source.toLower());
    }

    // The first column of the first row of a query on this connection, with values bound
    // in order; an invalid value when it fails or finds nothing.
    QVariant scalar(const QString &sql, const QVariantList &values = {}) const;

private:
    bool createSchema(QString *error);
    bool loadCatalog(QString *error);

    QString m_file;
    QString m_connection;
    QSqlDatabase m_db;
    QHash<QString, QHash<QString, QString>> m_columns;
};
