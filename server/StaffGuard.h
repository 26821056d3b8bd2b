#pragma once

#include <QString>

class EndpointContext;

// Who is an administrator, and what a right code looks like. The rules on staff records,
// rights and departments are the write policy's (WritePolicy), checked as a write runs.
class StaffGuard
{
public:
    static bool isAdministrator(const EndpointContext &context, qint64 opId);
    static bool isWellFormedCode(const QString &code);
};
