#pragma once

#include "server/rules/BillStateRules.h"

// The receipt's states: audit 0 to 1 stamping emp_date, undo audit 1 to 0, delete in
// state 0 only with its lines; a receipt is never voided.
BillStateRules ChargeStateRules();
