/*
 * Checks the session for an upgrader file that is still on disk and hands over to RunUpgrader().
 */
#include "shell/PendingUpdate.h"

#include "core/session/Session.h"
#include "core/protocol/UpdateCheck.h"

#include <QFileInfo>

bool PendingUpdate::isWaiting()
{
    const Session &s = session();
    return !s.SkipUpgrader && !s.UpgraderPath.isEmpty() && QFileInfo(s.UpgraderPath).isFile();
}

void PendingUpdate::startIfVerified()
{
    if (isWaiting())
        RunUpgrader();
}
