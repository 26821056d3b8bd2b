/*
 * Gives all callers one shared, mutable Session.
 */
#include "core/Session.h"

Session &session()
{
    // Built on first call, once even if threads race.
    static Session s;
    return s;
}
