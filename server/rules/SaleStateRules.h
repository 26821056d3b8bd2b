#pragma once

#include "server/rules/BillStateRules.h"

// The delivery note's states: audit 0 to 1 stamping emp_date; undo audit 1 to 0 while no
// receipt line names the note; void 0 or 1 to 2 stamping zf_date while no receipt names it;
// undo void 2 to 0; delete in state 0 only, with its lines.
BillStateRules SaleStateRules();
