#pragma once

#include "platform/sheet/SheetRows.h"

#include <QHash>
#include <QString>

#include <functional>
#include <optional>

class SheetReadProgress;

// What each worksheet of an open workbook gave, by a key of the workbook's own for where
// its cells are stored: a small file may name one large sheet from every entry of its
// workbook, and each is read once (the rows are shared, not copied). A read the caller
// stopped is not kept: asked again, the sheet is read.
class SheetReadCache
{
public:
    using Read = std::function<std::optional<SheetRows>(QString *error)>;

    std::optional<SheetRows> read(const QString &key, QString *error, const SheetReadProgress *progress,
                                  const Read &read);
    void clear() { m_reads.clear(); }

private:
    struct Entry
    {
        std::optional<SheetRows> rows;
        QString error; // when there are no rows
    };
    QHash<QString, Entry> m_reads;
};
