/*
 * Hands out one process-wide settings object, built on first use.
 */
#include "core/AccountSettings.h"

AccountSettings &accountSettings()
{
    static AccountSettings settings;
    return settings;
}
