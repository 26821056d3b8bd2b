#pragma once

#include <QHash>
#include <QSet>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <optional>

// What a client may write, in one place: for every table of the schema, which endpoints
// may insert, update or delete it, with which right (or the administrator flag), which
// columns the server owns, and the rules on rows that hang on who asks. What it does not
// name is refused; the server does not start while a table of its schema has no entry.
//
// Three layers use it:
// - SQLite's authorizer asks fragmentRefusal() for every insert, update (column by column)
//   and delete a fragment statement is about to make, before it runs;
// - the connection's caller rules (callerTriggers(), temporary triggers) check the rows
//   such a statement writes, as it writes them: whose note, whose staff record, which
//   right code, which confidential file;
// - the endpoints that act with the server's own statements (bill states, rights copy,
//   passwords, files) ask for the right of their action here.
// What may never be stored, whoever writes, is in the schema's own triggers.
class WritePolicy
{
public:
    enum class Action
    {
        Insert,
        Update,
        Delete,
    };

    // Who asks, as the database says at the start of the request.
    struct Caller
    {
        qint64 opId = 0;
        bool administrator = false;
        QSet<QString> rights;

        bool holds(const QString &code) const { return administrator || rights.contains(code); }
    };

    // Who may do one action on a table through these endpoints: the holder of any of these
    // right codes, or the administrator alone.
    struct Grant
    {
        enum class Who
        {
            Right,
            Administrator,
        };
        QStringList endpoints;
        Who who = Who::Right;
        QStringList rights;
        QString refusal; // the table's own words for a write without the right, if any
    };
    // A table's entry: the grants of each action (none: only the server's own statements
    // write it), its key, the columns no update sets (the key, the ids other rows refer to,
    // the server's stamps), the columns anyone may update through the update's endpoints
    // where the table's rules let him, and the words for a write through another endpoint.
    struct Entry
    {
        QString table;
        QString key;
        QList<Grant> insert;
        QList<Grant> update;
        QList<Grant> remove;
        QSet<QString> serverColumns;
        QSet<QString> openColumns;
        QString elsewhereText; // a write through an endpoint not named
    };

    // Every table of the schema has an entry; a table without one is written by nobody.
    static const QList<Entry> &entries();
    static const Entry *entry(const QString &table);
    static const QList<Grant> &grants(const Entry &entry, Action action);
    // The tables of the list that have no entry, or whose entry names another key;
    // `keys` gives each table's key as the schema declares it.
    static QStringList tablesWithoutEntry(const QHash<QString, QString> &keys);
    // Every table of a database with its key column (empty when it has none of one column).
    static QHash<QString, QString> schemaKeys(const QSqlDatabase &db);
    // The tables whose rows go with a deleted row of another (on delete cascade): parent →
    // children, in lower case. Such a delete is the parent's, as the policy judged it.
    static QHash<QString, QSet<QString>> schemaCascades(const QSqlDatabase &db);
    // The endpoints whose own fragments write a table the request names.
    static const QStringList &fragmentEndpoints();
    // Whether a refusal text is one of the policy's (the rule's, not the data's).
    static bool isPolicyRefusal(const QString &text);
    // The refusal of a write without one of the right codes, in the client's own words.
    static QString rightRefusal(const QStringList &codes);

    // Tables only the server's own statements write (logins, logs, stored files, the
    // account-set list, the company data), in lower case.
    static const QSet<QString> &serverOwnedTables();
    // The key of every table with an entry: ids of new rows are the server's own.
    static QHash<QString, QSet<QString>> newRowKeys();

    // The refusal of an action on a table through an endpoint without the grant the policy
    // names (for an update, of `column` when it is one anyone may set); nothing when allowed.
    static std::optional<QString> actionRefusal(const QString &endpoint, Action action, const QString &table,
                                                const Caller &caller, const QString &column = {});
    // The refusal of a fragment's write of table (and column, for an update) through
    // endpoint; nothing when it is allowed. Table and column compare without regard to case.
    static std::optional<QString> fragmentRefusal(const QString &endpoint, Action action,
                                                  const QString &table, const QString &column,
                                                  const Caller &caller);

    // The right code a bill state step needs (AA_YesNoDelBill's billflag and proflag); empty
    // when the step is unknown.
    static QString billStepRight(qint64 billflag, qint64 proflag);
    // The right code of saving a bill: a new one or an edit, a note or a receipt.
    static QString billSaveRight(bool receipt, bool edit);
    // The right code of auditing a bill as it is saved.
    static QString billAuditOnSaveRight(bool receipt);

    // Right codes the server checks itself.
    static QString confidentialFileRight(); // set, clear, read or delete a confidential file
    static QString staffRightsRight();      // edit and copy rights
    static QString staffEditRight();        // edit another operator's record
    static QString printStyleUploadRight(); // upload a print style to the server
    static QString columnSettingsRight();   // save, restore and copy column settings

    // The refusal of an action without its right, in the client's own words.
    static QString noRight();
    // The refusal of what only an administrator may do.
    static QString administratorOnly();

    // The statements that make the caller rules on a connection (temporary triggers,
    // which use the functions the authorizer installs: policy_op(), policy_admin(),
    // policy_has(code), NULL outside a fragment's write) and the one that ends sessions
    // (policy_end_sessions(staffid), at any write).
    static QStringList callerTriggers();

    // Whether a database error text is one of the refusals the rules raise; the text is
    // then the user's message as it stands.
    static bool isRuleRefusal(const QString &text);
};
