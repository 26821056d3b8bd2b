#pragma once

#include "platform/report/ReportObject.h"

#include <QStringList>

#include <memory>

// Makes a template object from its XML element name; the designer lists the same names.
class ReportObjectFactory
{
public:
    static std::unique_ptr<ReportObject> create(const QString &typeName); // null when unknown
    static QStringList typeNames();
};
