#pragma once

#include <QString>

#include <optional>

// The speed the download windows show: whole kilobytes received per second since the
// start, in 64-bit integer arithmetic, ((bytes div 1024) * 1000) div milliseconds.
class TransferSpeed
{
public:
    // Nothing while no millisecond has passed yet: there is no speed to show.
    static std::optional<qint64> kbPerSecond(qint64 bytes, qint64 elapsedMs);
    // "3K/s"
    static QString text(qint64 kbPerSecond);
};
