#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <optional>

// Turns the SQL fragments a client sends, written in Microsoft SQL Server's dialect,
// into SQLite text for the server's statements. Every fragment is parsed token by token
// against a grammar of what the client sends and written out again, so what comes out
// is only ever one part of one statement on the schema's tables, whatever came in.
// What the grammar does not know, or a fragment that tries more than its part (a
// second statement, a comment, ATTACH, DETACH, PRAGMA, a system table, an unknown
// table or column, the password hash, a control character or half a surrogate pair)
// is refused with a reason for the user. What comes out writes each operand of the
// fragment once and is never longer than a few megabytes; client text never passes
// through a format string. A text literal longer than its column is refused by the
// column's caption.
//
// SQL Server forms translated:
// - `top N` at the head of a select list: the statement's LIMIT.
// - getdate(): the server clock's local time as a 'yyyy-mm-dd hh:mm:ss' literal.
// - datediff(day|week|month|year, a, b): the count of boundaries crossed from a to b,
//   weeks beginning on Sunday, on 'yyyy-mm-dd[ hh:mm:ss]' text. The date presets'
//   "datediff(unit, a date column, getdate()) = N" become the range of the column's days
//   that the count selects (the column named twice), so that its index serves them.
// - convert(varchar(n)|nvarchar(n)|char(n)|nchar(n), x, style) for date styles 23 (and
//   20, 120, 21, 121, 102, 111, 112, 8, 108); convert and cast to numbers and dates.
// - isnull → ifnull, len → length of the text without trailing blanks, substring,
//   left, right, year, month, day.
// - + on text (a quoted literal or a column declared as text): ||; N'..' literals.
// - Text compares as under SQL Server's default, case-insensitive collation: =, <>, <,
//   >, between and in on text, and ordering and grouping by text, use SQLite's NOCASE
//   (ASCII letters only, as SQLite's LIKE; trailing blanks are not ignored).
// Names are written out quoted ("a"."name"), so a name can never turn into a string.
class SqlTranslator
{
public:
    struct Column
    {
        QString name;
        QString type; // as declared: "varchar(50)", "integer", "date", ...
    };
    struct Source
    {
        QString name;
        bool view = false;
        QList<Column> columns; // in the table's order
    };
    using Schema = QHash<QString, Source>; // by lower-case name

    // The fragments of a read: table or join, select list, condition, order.
    struct ReadFragments
    {
        QString tablename;
        QString fldname;
        QString condition;
        QString sort;
    };
    struct Read
    {
        QString fields;  // after select, "distinct" included
        QString from;    // after from
        QString where;   // after where; empty for none
        QString groupBy; // after group by, with its having; empty for none
        QString orderBy; // after order by; empty for none
        qint64 top = -1; // `top N` of the select list; -1 for none
        QString source;  // the first table or view, lower case: the columns' types

        QString rows() const; // select ... from ... [where ...] [group by ...]
        // One row for each row of the tables: no "distinct", group, aggregate or other
        // expression among the fields. Such a read is counted over its tables alone,
        // without the fields (a view's computed columns among them) being worked out.
        bool plainRows() const;
        QString statement() const; // rows() [order by ...] [limit top]
    };
    struct Insert
    {
        QString columns; // "col1", "col2"
        QString values;  // value1, value2
    };

    SqlTranslator() = default;
    explicit SqlTranslator(Schema schema) : m_schema(std::move(schema)) {}

    // The tables and views of a database with their columns. SQLite keeps no type for a
    // computed column of a view: `declaredTypes` (by lower-case column name) may supply it.
    using DeclaredTypes = std::function<QHash<QString, QString>(const QString &source)>;
    static std::optional<Schema> readSchema(const QSqlDatabase &db, QString *error,
                                            const DeclaredTypes &declaredTypes = {});
    void setSchema(Schema schema) { m_schema = std::move(schema); }
    // Tables that only the server's own statements write (logins, logs, stored files,
    // the account-set list, the company data): fragments may read them, never change them.
    void setServerOwnedTables(const QSet<QString> &tables);
    // Columns of a table that only the server sets (a bill's state and the times of its
    // audit and void): an insert's or a SET list's items on them are left out.
    void setServerSetColumns(const QHash<QString, QSet<QString>> &columns);
    bool isServerSet(const QString &table, const QString &column) const;
    // Columns an insert leaves to the server (the keys of new rows), by table: a client's
    // value for one is dropped.
    void setNewRowKeys(const QHash<QString, QSet<QString>> &columns);
    // The captions a refusal names columns by (lower-case column name → caption); a
    // column without one is named by itself. The default ones come from the grids'
    // default column settings.
    void setColumnCaptions(const QHash<QString, QString> &captions);
    // "table.column" keys name one table's column, plain names every other one's.
    static QHash<QString, QString> defaultColumnCaptions();
    QString caption(const QString &table, const QString &column) const;
    // The length of varchar(n), nvarchar(n), char(n), nchar(n); -1 for other types.
    static int declaredLength(const QString &declared);
    const Schema &schema() const { return m_schema; }
    bool isKnownSource(const QString &name) const { return m_schema.contains(name.toLower()); }
    bool isTable(const QString &name) const;

    // Each gives nothing and the reason in *why when it refuses.
    std::optional<Read> translateRead(const ReadFragments &fragments, QString *why) const;
    // A condition on one table (a write's condition or duplicate test); empty in, empty out.
    std::optional<QString> translateCondition(const QString &table, QStringView condition,
                                              QString *why) const;
    // `kept`: columns of this list left out as the server's (a change set's owner column).
    std::optional<QString> translateSetList(const QString &table, QStringView setList, QString *why,
                                            const QSet<QString> &kept = {}) const;
    std::optional<Insert> translateInsert(const QString &table, QStringView columns, QStringView values,
                                          QString *why) const;

    // Whole statements for the writing endpoints; a delete or update needs a condition.
    std::optional<QString> insertStatement(const QString &table, QStringView columns, QStringView values,
                                           QString *why) const;
    std::optional<QString> updateStatement(const QString &table, QStringView setList, QStringView condition,
                                           QString *why) const;
    std::optional<QString> deleteStatement(const QString &table, QStringView condition, QString *why) const;
    // select count(*) of the rows of a condition: duplicate tests.
    std::optional<QString> countStatement(const QString &table, QStringView condition, QString *why) const;

    static QString quoteName(const QString &name); // "name" with " doubled

private:
    const Source *writableTable(const QString &table, QString *why) const;
    // A text literal longer than its column's declared length is refused by caption.
    QString lengthRefusal(const QString &table, const Column &column, qsizetype literal) const;

    Schema m_schema;
    QSet<QString> m_serverOwned;
    QHash<QString, QSet<QString>> m_serverSet;
    QHash<QString, QSet<QString>> m_newRowKeys;
    QHash<QString, QString> m_captions;
};
