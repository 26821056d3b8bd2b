#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// Word and RTF documents as PDF, converted by LibreOffice when it is installed. Runs the
// converter headless in a private temporary folder and profile, so that a running
// LibreOffice of the operator is not disturbed; blocks until it ends, times out or is
// cancelled.
class OfficeConverter
{
public:
    // The LibreOffice program found on the search path; empty when it is not installed.
    static QString program();
    static bool available() { return !program().isEmpty(); }

    enum class Outcome
    {
        Converted,
        NotInstalled,
        Failed, // the document could not be read, or the converter did not finish
        Cancelled,
    };
    // `extension` names the document's format, with its dot (".docx"). `cancelled` is asked
    // while the converter runs; when it says yes, the converter is ended.
    static Outcome toPdf(const QByteArray &document, const QString &extension, QByteArray *pdf,
                         int timeoutMs = 120000, const std::function<bool()> &cancelled = {});
};
