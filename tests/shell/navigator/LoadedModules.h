#pragma once

#include <QFile>
#include <QString>

// Whether a shared library of that name is mapped into this process.
inline bool IsLoaded(const char *library)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(library);
}
