#pragma once

#include "platform/data/FieldType.h"

#include <QString>

// One column of a memory table, as the payload describes it.
struct MemColumn
{
    QString name;
    FieldDataType dataType = FieldDataType::Unknown;
    FieldKind kind = FieldKind::Unknown;
    int size = 0;
    int precision = 0;
    int scale = 0;
    bool allowNull = false;
    bool fixedLen = false;
    bool readOnly = false;
    bool autoInc = false;
    QString caption;
    QString originTable;
    QString originColumn;

    static MemColumn make(const QString &name, FieldDataType type, int size = 0);
};
// Its members move as plain bytes, so a list of columns grows without moving each one.
Q_DECLARE_TYPEINFO(MemColumn, Q_RELOCATABLE_TYPE);
