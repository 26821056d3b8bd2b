#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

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
    // The component of LibreOffice that reads Word and RTF documents, by its own name.
    static QString component() { return QStringLiteral("Writer"); }
    // Whether the LibreOffice installation of `program` lacks that component: each component
    // brings its configuration module into the installation's registry (share/registry/
    // writer.xcd beside the program folder), from which LibreOffice learns its filters. A
    // program outside that layout counts as complete; its conversion will tell.
    static bool lacksComponent(const QString &program);
    // The arguments that start `program` headless, out of the way of the operator's own
    // LibreOffice, in the profile folder given (made there, ready for a quick start).
    static QStringList headlessArguments(const QString &program, const QString &profile);

    enum class Outcome
    {
        Converted,
        NotInstalled,
        ComponentMissing, // LibreOffice is there, without component()
        Failed,           // the document could not be read, or the converter did not finish
        Cancelled,
    };
    // `extension` names the document's format, with its dot (".docx"). `cancelled` is asked
    // while the converter runs; when it says yes, the converter is ended.
    static Outcome toPdf(const QByteArray &document, const QString &extension, QByteArray *pdf,
                         int timeoutMs = 120000, const std::function<bool()> &cancelled = {});
};
