#pragma once

#include <QSet>
#include <QString>

class EndpointContext;
class JsonValue;

// What only an administrator may change, checked on what a request really did rather
// than on what its fragments look like: who holds the administrator flag (set, cleared,
// or a holder deleted) and which right codes staff members hold. For a caller who is no
// administrator, before() notes both when the request names the staff or rights table
// anywhere, and after() refuses a request that changed the flag or granted a code the
// caller does not hold himself; the request is then rolled back. Runs inside the
// request's transaction, so what it reads is what the request wrote.
class RightsGuard
{
public:
    explicit RightsGuard(const EndpointContext &context) : m_context(context) {}

    // False when there is nothing to watch (an administrator, or a request that names
    // neither table).
    bool before(const JsonValue &request);
    // The refusal when the request overstepped; empty when it did not.
    QString after() const;

private:
    QString administrators() const;
    QSet<QString> grants() const; // "staffid:code"

    const EndpointContext &m_context;
    bool m_watching = false;
    QString m_administrators;
    QSet<QString> m_grants;
};
