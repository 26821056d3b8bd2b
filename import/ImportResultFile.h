#pragma once

#include <QString>
#include <QStringList>

// The result files of an import (InSuccessInfo.txt, InErrorInfo.txt): one result line a
// text line, UTF-8 with a byte-order mark and CR LF line ends, replacing the file.
class ImportResultFile
{
public:
    static bool write(const QString &path, const QStringList &lines);
};
