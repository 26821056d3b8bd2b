/*
 * Makes a column from name, type and size alone, deriving the kind and defaulting the caption.
 */
#include "platform/data/MemColumn.h"

MemColumn MemColumn::make(const QString &name, FieldDataType type, int size)
{
    MemColumn c;
    c.name = name;
    c.dataType = type;
    c.size = size;
    c.kind = fieldKindFor(type, false, size, false);
    c.caption = name;
    return c;
}
