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

#include "server/rules/EndpointHandler.h"

#include <QHash>
#include <QString>

// The endpoints' handlers, by the endpoint's name without its slash ("AA_Insert1").
using EndpointHandlers = QHash<QString, EndpointHandler>;
