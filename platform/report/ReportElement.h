#pragma once

#include "platform/report/ReportPropertyList.h"

#include <QString>
#include <QStringList>
#include <QVariant>

// Anything of a template that has a name and editable properties: the report, its pages,
// bands and objects.
class ReportElement
{
public:
    virtual ~ReportElement() = default;

    virtual QString typeName() const = 0; // the XML element name
    virtual const ReportPropertyList &propertyList() const = 0;

    QStringList propertyNames() const;
    QVariant property(const QString &name) const;                 // invalid when unknown
    bool setProperty(const QString &name, const QVariant &value); // false: unknown or bad value

    QString name;

protected:
    ReportElement() = default;
    ReportElement(const ReportElement &) = default;
    ReportElement &operator=(const ReportElement &) = default;
};
