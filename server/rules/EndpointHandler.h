#pragma once

#include <QSet>
#include <QString>

#include <functional>
#include <type_traits>
#include <utility>

class JsonValue;
struct EndpointOutcome;

// One endpoint's handler with what the dispatcher must know of it before it runs:
// whether it needs a login session (every endpoint does, unless declared public),
// whether only an administrator may call it, whether it only reads (its transaction
// then takes no write lock), whether it is answered at once (it touches no table, so it
// never waits for a worker), and which request keys may hold arrays besides the change
// sets' and the import's. Made from any callable that takes the request and gives an
// outcome, so `handlers.insert(name, [this](const JsonValue &r) { return f(r); })` is
// an endpoint that needs a session, may write and takes no other arrays.
class EndpointHandler
{
public:
    using Function = std::function<EndpointOutcome(const JsonValue &request)>;
    enum class Access
    {
        Session,       // the caller must be logged in; opid and accountid must be his
        Administrator, // as Session, and the caller must be an administrator
        Public,        // anyone: the link test, the login lists and the login
    };

    EndpointHandler() = default;
    template <typename F, typename = std::enable_if_t<std::is_invocable_v<F &, const JsonValue &> &&
                                                      !std::is_same_v<std::decay_t<F>, EndpointHandler>>>
    EndpointHandler(F &&f) : m_function(std::forward<F>(f))
    {
    }

    // Assigning a callable to a handler wraps it: the function is replaced, the
    // declarations stay (a guard that wraps every handler keeps them public or read-only).
    template <typename F, typename = std::enable_if_t<std::is_invocable_v<F &, const JsonValue &> &&
                                                      !std::is_same_v<std::decay_t<F>, EndpointHandler>>>
    EndpointHandler &operator=(F &&f)
    {
        m_function = std::forward<F>(f);
        return *this;
    }
    EndpointHandler(const EndpointHandler &) = default;
    EndpointHandler(EndpointHandler &&) = default;
    EndpointHandler &operator=(const EndpointHandler &) = default;
    EndpointHandler &operator=(EndpointHandler &&) = default;

    EndpointOutcome operator()(const JsonValue &request) const;

    EndpointHandler &publicAccess()
    {
        m_access = Access::Public;
        return *this;
    }
    EndpointHandler &administratorOnly()
    {
        m_access = Access::Administrator;
        return *this;
    }
    EndpointHandler &readOnly()
    {
        m_readOnly = true;
        return *this;
    }
    // Touches no table: answered on the connection's own thread, whatever the workers do.
    EndpointHandler &immediate()
    {
        m_immediate = true;
        return *this;
    }
    EndpointHandler &arrays(const QSet<QString> &keys)
    {
        m_arrayKeys.unite(keys);
        return *this;
    }

    Access access() const { return m_access; }
    bool isReadOnly() const { return m_readOnly; }
    bool isImmediate() const { return m_immediate; }
    const QSet<QString> &arrayKeys() const { return m_arrayKeys; }

private:
    Function m_function;
    Access m_access = Access::Session;
    bool m_readOnly = false;
    bool m_immediate = false;
    QSet<QString> m_arrayKeys;
};
