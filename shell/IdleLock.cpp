/*
 * Compares idle seconds with a limit in minutes: 5 is due from 300 seconds on.
 */
#include "shell/IdleLock.h"

bool IdleLockDue(int idleLockMin, qint64 idleSeconds)
{
    return idleLockMin > 0 && idleSeconds >= qint64(idleLockMin) * 60;
}
