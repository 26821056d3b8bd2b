#pragma once

#include <QSet>
#include <QString>

// Decides whether an SQL fragment that a client sent may be spliced into one of the
// server's statements. A fragment must stay one part of one statement on the schema's
// own tables and views: no second statement, no comment, no unmatched quote, no
// ATTACH, DETACH or PRAGMA, no SQLite system table, and every name after FROM or JOIN
// must be a known table or view. The checks run on tokens, so text inside quotes is
// never mistaken for SQL.
//
// The answers are reasons for the user, empty when the fragment is accepted.
class SqlFragmentGuard
{
public:
    explicit SqlFragmentGuard(const QSet<QString> &knownSources = {});

    void setKnownSources(const QSet<QString> &names); // compared without regard to case
    bool isKnownSource(const QString &name) const;

    QString check(QStringView fragment) const;
    // A table or view with an optional alias: "v_aa_goodslist a", "aa_goods as g".
    // Gives the source's name in lower case.
    QString checkSource(QStringView fragment, QString *sourceName) const;

private:
    QSet<QString> m_known;
};
