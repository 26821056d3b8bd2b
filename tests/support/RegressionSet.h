#pragma once

#include <QString>

// The regression set of files beside the clone ("../shared/regress"): real workbooks that
// must be read whole and damaged files that must be met with a message, shared by every
// test program that opens them. CI holds a read-only copy in the same place.
class RegressionSet
{
public:
    // A file of a folder of the set: file("damaged-files", "xlsx-row-int-min.xlsx").
    static QString file(const QString &folder, const QString &name);
};
