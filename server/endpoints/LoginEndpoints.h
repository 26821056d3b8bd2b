#pragma once

#include "server/rules/EndpointOutcome.h"

class EndpointContext;

// The endpoints of the login dialog and the password change: the account sets and their
// operators (AA_GetLoginData/, usable before any login), the login in all its modes with
// the logout and the lock (XT_LoginUser/), the password change and reset (XT_LoginPWD/)
// and the registered company (XT_GetUserInfo/).
//
// Passwords are checked against the libsodium hash in aa_staff.pwdhash; an operator
// without a hash has the empty password. A password never reaches a log or a reply.
class LoginEndpoints
{
public:
    explicit LoginEndpoints(const EndpointContext &context) : m_context(context) {}
    void addTo(EndpointHandlers &handlers);

    EndpointOutcome getLoginData(const JsonValue &request);
    EndpointOutcome loginUser(const JsonValue &request);
    EndpointOutcome loginPassword(const JsonValue &request);
    EndpointOutcome getUserInfo(const JsonValue &request);

private:
    bool accountSetInUse(qint64 accountId) const;

    const EndpointContext &m_context;
};
