#pragma once

#include <QtGlobal>

#include <optional>

// The time since the last keyboard or mouse input of the whole X session, from the X
// server's screen-saver extension (XScreenSaver). Nothing when the program does not run
// on X11 (Wayland, offscreen) or the server lacks the extension. UI thread.
class X11SessionIdle
{
public:
    static std::optional<qint64> idleMs();
};
