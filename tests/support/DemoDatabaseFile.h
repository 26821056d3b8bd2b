#pragma once

#include <QString>

struct ServerSettings;

// The demo database as a file, filled once per test program for each set of the settings
// the demo data reads (operator names and passwords, hash cost) and copied for each test:
// filling it is most of a test server's start.
class DemoDatabaseFile
{
public:
    // Copies the demo database for these settings to `file`, which must not exist yet.
    static bool copyTo(const QString &file, const ServerSettings &settings, QString *error);
};
