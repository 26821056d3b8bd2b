#pragma once

#include <QString>
#include <QStringList>

// What an export filter did: written, failed with a reason, or not available in this build.
struct ReportExportResult
{
    enum class Status
    {
        Ok,
        Failed,
        NotAvailable
    };

    Status status = Status::Ok;
    QString message;
    QStringList files; // what was written

    bool ok() const { return status == Status::Ok; }
    static ReportExportResult failed(const QString &why) { return {Status::Failed, why, {}}; }
};
