#pragma once

#include "platform/json/JsonValue.h"

// What one endpoint handler gives back: the result object of the reply and whether the
// request's transaction may be committed. A refusal is an outcome like any other: a
// result with a `msg` for the user, and nothing of the request kept.
struct EndpointOutcome
{
    JsonValue result; // the result object
    bool ok = true;   // commit the request's transaction
};

#include <QHash>
#include <QString>

#include <functional>

// An endpoint's handler, by the endpoint's name without its slash ("AA_Insert1").
using EndpointHandler = std::function<EndpointOutcome(const JsonValue &request)>;
using EndpointHandlers = QHash<QString, EndpointHandler>;
