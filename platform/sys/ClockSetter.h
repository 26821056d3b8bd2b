#pragma once

#include <QDateTime>
#include <QString>

// Sets the computer's clock. The program uses the current setter, which is the system's
// unless a test has put its own in place; tests never set the real clock.
class ClockSetter
{
public:
    virtual ~ClockSetter();
    // Sets the clock to the moment; false with the reason (no right to set it, ...).
    virtual bool setTime(const QDateTime &moment, QString *error) = 0;

    // The setter in use: the one installed, else the system's.
    static ClockSetter &current();
    // Installs a setter (nullptr: back to the system's). The caller keeps ownership.
    static void setCurrent(ClockSetter *setter);
};
