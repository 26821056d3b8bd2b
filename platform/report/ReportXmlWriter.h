#pragma once

#include "platform/report/ReportTemplate.h"

#include <QByteArray>

// Writes a template in our XML format: one element per page, band and object, properties
// as attributes (long texts as child elements), and only the values that differ from a
// new element's, so that files stay short and readable.
class ReportXmlWriter
{
public:
    static QByteArray write(const ReportTemplate &report);
};
