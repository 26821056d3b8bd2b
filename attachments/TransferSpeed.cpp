/*
 * Turns bytes and milliseconds into a whole-number speed: 10240 bytes in 3000 ms give 10000 / 3000
 * = 3.
 */
#include "attachments/TransferSpeed.h"

std::optional<qint64> TransferSpeed::kbPerSecond(qint64 bytes, qint64 elapsedMs)
{
    if (elapsedMs <= 0)
        return std::nullopt;
    return ((bytes / 1024) * 1000) / elapsedMs;
}

QString TransferSpeed::text(qint64 kbPerSecond)
{
    return QString::number(kbPerSecond) + QStringLiteral("K/s");
}
