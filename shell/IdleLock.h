#pragma once

#include <QtGlobal>

// Whether the main window locks at a tick of its idle timer: the operator's idle minutes
// are set (above 0) and he has been idle at least that long.
bool IdleLockDue(int idleLockMin, qint64 idleSeconds);
