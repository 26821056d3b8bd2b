#pragma once

#include <QString>

// One column of a dataset payload as the client's memory table sees it: the field name,
// the data type name of the stream ("Int32", "WideString", "Currency", "DateTime", ...)
// and the sizes that belong to the type.
struct PayloadColumn
{
    QString name;
    QString dataType;
    int size = 0;      // characters of a text column
    int precision = 0; // digits of a decimal column
    int scale = 0;     // decimals of a decimal column
    bool allowNull = true;
};
