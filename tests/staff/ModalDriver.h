#pragma once

// The failed-records reader moved to tests/support; this name stays for the tests that
// still include it.
#include "tests/support/FailedRecordsReader.h"
