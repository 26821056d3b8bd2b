#pragma once

#include "server/rules/EndpointOutcome.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <QVariantList>

class QSqlQuery;

// What a rule or guard may ask of the request it checks: the request's connection, its
// statements with bound values, the caller's rights. EndpointContext is the one there is;
// the rules see no more of it, so they stand below the endpoints.
class RuleContext
{
public:
    virtual ~RuleContext() = default;

    virtual QSqlDatabase database() const = 0;
    // The server's own statement, every value bound. On failure *why holds the reason.
    virtual bool exec(QSqlQuery &query, const QString &sql, const QVariantList &values,
                      QString *why) const = 0;
    // The first column of the first row of the server's own query; invalid when none.
    virtual QVariant scalar(const QString &sql, const QVariantList &values = {}) const = 0;
    // Turns every trigger of the connection off or on again: only for a try that is undone
    // at once. False when the driver cannot.
    virtual bool setTriggersEnabled(bool enabled) const = 0;
    // The caller is the administrator or holds the right code.
    virtual bool callerHolds(const QString &code) const = 0;

    // A result that is only a message for the user.
    static EndpointOutcome message(const QString &msg, bool ok);
    // The words a failed statement gives the user: `what` and, for the errors an
    // operator can act on, why in his words; SQLite's own text goes to the server's log.
    static QString failure(const QString &what, const QString &detail);
};
