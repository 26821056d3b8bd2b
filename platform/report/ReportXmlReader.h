#pragma once

#include "platform/report/ReportTemplate.h"

#include <QByteArray>
#include <QString>

#include <functional>

// Reads our XML template format. A file that is not well-formed, or not a report, gives
// an empty template and one log line; an unknown object or a bad property value is
// skipped with a log line and the rest is read. Nothing in a template is executed.
class ReportXmlReader
{
public:
    using Logger = std::function<void(const QString &)>;

    explicit ReportXmlReader(Logger log = {}) : m_log(std::move(log)) {}

    // false when the data could not be read; the template is then empty.
    bool read(const QByteArray &xml, ReportTemplate &out, const QString &sourceName = {});

private:
    void log(const QString &line) const;

    Logger m_log;
};
