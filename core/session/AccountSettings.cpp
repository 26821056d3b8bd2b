/*
 * Holds the process's one settings object, built on first use.
 */
#include "core/session/AccountSettings.h"

AccountSettings &accountSettings()
{
    static AccountSettings settings;
    return settings;
}
