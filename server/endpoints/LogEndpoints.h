#pragma once

#include "server/rules/EndpointOutcome.h"

#include <QString>

class EndpointContext;

// The operation log is written by the server alone; the system log deletes its rows one by
// one (AA_Delete1/ on xt_log with "logid=" + the row's id), for administrators only.
class LogEndpoints
{
public:
    static bool isLogTable(const QString &table);
    static EndpointOutcome deleteRows(const EndpointContext &context, const JsonValue &request);
};
