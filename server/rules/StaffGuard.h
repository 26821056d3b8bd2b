#pragma once

#include <QString>

class RuleContext;

// Who is an administrator, and what a right code looks like. The rules on staff records,
// rights and departments are the write policy's (WritePolicy), checked as a write runs.
class StaffGuard
{
public:
    static bool isAdministrator(const RuleContext &context, qint64 opId);
    static bool isWellFormedCode(const QString &code);
};
