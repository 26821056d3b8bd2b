#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// What a client may write, in one place: which endpoints may write a table with the
// client's own fragments, which columns the server owns, which right (or the
// administrator flag) each action needs, and the rules on rows that hang on who asks.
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

    // Tables only the server's own statements write (logins, logs, stored files, the
    // account-set list, the company data), in lower case.
    static const QSet<QString> &serverOwnedTables();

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

    // The refusal of an action without its right, in the client's own words.
    static QString noRight();

    // The statements that make the caller rules on a connection (temporary triggers,
    // which use the functions the authorizer installs: policy_op(), policy_admin(),
    // policy_has(code), NULL outside a fragment's write) and the one that ends sessions
    // (policy_end_sessions(staffid), at any write).
    static QStringList callerTriggers();

    // Whether a database error text is one of the refusals the rules raise; the text is
    // then the user's message as it stands.
    static bool isRuleRefusal(const QString &text);
};
