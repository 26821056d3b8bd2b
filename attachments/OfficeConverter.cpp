#include "attachments/OfficeConverter.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

QString OfficeConverter::program()
{
    for (const char *name : {"soffice", "libreoffice"}) {
        const QString path = QStandardPaths::findExecutable(QLatin1String(name));
        if (!path.isEmpty())
            return path;
    }
    return {};
}

bool OfficeConverter::lacksComponent(const QString &program)
{
    // The search path usually holds a link into the program folder.
    const QString real = QFileInfo(program).canonicalFilePath();
    if (real.isEmpty())
        return false;
    const QDir registry(QFileInfo(real).dir().filePath(QStringLiteral("../share/registry")));
    return registry.exists(QStringLiteral("main.xcd")) && !registry.exists(QStringLiteral("writer.xcd"));
}

OfficeConverter::Outcome OfficeConverter::toPdf(const QByteArray &document, const QString &extension,
                                                QByteArray *pdf, int timeoutMs,
                                                const std::function<bool()> &cancelled)
{
    const QString soffice = program();
    if (soffice.isEmpty())
        return Outcome::NotInstalled;
    if (lacksComponent(soffice))
        return Outcome::ComponentMissing;
    QTemporaryDir dir;
    if (!dir.isValid())
        return Outcome::Failed;
    // The extension tells the converter the format; only letters and digits are kept.
    QString suffix;
    for (QChar c : extension)
        if (c.isLetterOrNumber() && c.unicode() < 0x80)
            suffix.append(c.toLower());
    const QString input =
        dir.filePath(QStringLiteral("document.") + (suffix.isEmpty() ? QStringLiteral("doc") : suffix));
    {
        QFile f(input);
        if (!f.open(QIODevice::WriteOnly) || f.write(document) != document.size())
            return Outcome::Failed;
    }
    QProcess process;
    process.setProgram(soffice);
    process.setArguments({QStringLiteral("-env:UserInstallation=") +
                              QUrl::fromLocalFile(dir.filePath(QStringLiteral("profile"))).toString(),
                          QStringLiteral("--headless"), QStringLiteral("--norestore"),
                          QStringLiteral("--nolockcheck"), QStringLiteral("--convert-to"),
                          QStringLiteral("pdf"), QStringLiteral("--outdir"), dir.path(), input});
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start();
    if (!process.waitForStarted(10000))
        return Outcome::Failed;
    // Looked at in short waits, so that a cancel ends the converter soon.
    constexpr int kCancelLookMs = 100;
    QElapsedTimer running;
    running.start();
    while (process.state() != QProcess::NotRunning && !process.waitForFinished(kCancelLookMs)) {
        const bool stop = cancelled && cancelled();
        if (stop || running.hasExpired(timeoutMs)) {
            process.kill();
            process.waitForFinished(5000);
            return stop ? Outcome::Cancelled : Outcome::Failed;
        }
    }
    QFile out(dir.filePath(QStringLiteral("document.pdf")));
    if (!out.open(QIODevice::ReadOnly))
        return Outcome::Failed;
    *pdf = out.readAll();
    return pdf->startsWith("%PDF") ? Outcome::Converted : Outcome::Failed;
}
