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

namespace {
// The registry folder of the installation `program` belongs to; empty when it is not laid out
// as an installation. The search path usually holds a link into the program folder.
QString registryOf(const QString &program)
{
    const QString real = QFileInfo(program).canonicalFilePath();
    if (real.isEmpty())
        return {};
    const QString registry = QFileInfo(real).dir().filePath(QStringLiteral("../share/registry"));
    return QFile::exists(registry + QStringLiteral("/main.xcd")) ? registry : QString();
}

// The installation's version ("7.4") as its main registry module states it; empty when not found.
QString versionOf(const QString &registry)
{
    QFile main(registry + QStringLiteral("/main.xcd"));
    if (!main.open(QIODevice::ReadOnly))
        return {};
    const QByteArray text = main.readAll();
    const qsizetype prop = text.indexOf("<prop oor:name=\"ooSetupVersion\">");
    const qsizetype start = prop < 0 ? -1 : text.indexOf("<value>", prop);
    const qsizetype end = start < 0 ? -1 : text.indexOf("</value>", start);
    if (end < 0)
        return {};
    const QByteArray version = text.mid(start + 7, end - start - 7).trimmed();
    for (char c : version)
        if (!(c == '.' || (c >= '0' && c <= '9')))
            return {};
    return QString::fromLatin1(version);
}
} // namespace

bool OfficeConverter::lacksComponent(const QString &program)
{
    const QString registry = registryOf(program);
    return !registry.isEmpty() && !QFile::exists(registry + QStringLiteral("/writer.xcd"));
}

QStringList OfficeConverter::headlessArguments(const QString &program, const QString &profile)
{
    // At the first start of each version in a profile LibreOffice runs its graphics self-tests,
    // seconds of drawing; a headless start never records the version, so every conversion in
    // a fresh profile would pay for them. The profile is told the installed version instead.
    const QString version = versionOf(registryOf(program));
    if (!version.isEmpty() && QDir().mkpath(profile + QStringLiteral("/user"))) {
        QFile settings(profile + QStringLiteral("/user/registrymodifications.xcu"));
        if (!settings.exists() && settings.open(QIODevice::WriteOnly))
            settings.write(
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" "
                "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
                "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
                "<item oor:path=\"/org.openoffice.Setup/Product\"><prop oor:name=\"ooSetupLastVersion\" "
                "oor:op=\"fuse\"><value>" +
                version.toLatin1() + "</value></prop></item>\n</oor:items>\n");
    }
    return {QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile).toString(),
            QStringLiteral("--headless"), QStringLiteral("--norestore"), QStringLiteral("--nolockcheck")};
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
    process.setArguments(headlessArguments(soffice, dir.filePath(QStringLiteral("profile"))) +
                         QStringList{QStringLiteral("--convert-to"), QStringLiteral("pdf"),
                                     QStringLiteral("--outdir"), dir.path(), input});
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
