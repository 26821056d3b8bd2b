#pragma once

#include "platform/sys/ClockSetter.h"

// The real clock, through clock_settime: it needs the right to set the time (root or
// CAP_SYS_TIME); without it the call fails and the clock stays as it was.
class ClockSetterSystem : public ClockSetter
{
public:
    bool setTime(const QDateTime &moment, QString *error) override;
};
