/*
 * Fills a temporary folder with the files a start expects, and reports success only when both
 * configuration tools were known at build time and each exited with 0.
 */
#include "bench/StartupFolder.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#if defined(DELIVERY_GRIDCFG_TOOL) && defined(DELIVERY_PRINTCFG_TOOL)

StartupFolder::StartupFolder()
{
    const QString app = m_dir.filePath(QStringLiteral("app"));
    QDir().mkpath(app + QStringLiteral("/Print_bak"));
    QDir().mkpath(m_dir.filePath(QStringLiteral("run")));
    // Owner-only access, whatever the umask gave the new folder.
    QFile(m_dir.filePath(QStringLiteral("run")))
        .setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QFile concfg(app + QStringLiteral("/cltconcfg.mdb"));
    concfg.open(QIODevice::WriteOnly);
    const QDir samples(QStringLiteral(DELIVERY_SOURCE_DIR "/resources/Print_bak"));
    for (const QString &f : samples.entryList({QStringLiteral("*.fr3")}, QDir::Files))
        QFile::copy(samples.filePath(f), app + QStringLiteral("/Print_bak/") + f);
    // The second tool runs only after the first returned 0; a tool that cannot start gives a
    // negative code.
    m_ok = QProcess::execute(QStringLiteral(DELIVERY_GRIDCFG_TOOL),
                             {app + QStringLiteral("/cltgridcfg.mdb")}) == 0 &&
           QProcess::execute(QStringLiteral(DELIVERY_PRINTCFG_TOOL), {app}) == 0;
}

#else

// Without both tool paths nothing is made and ok() stays false.
StartupFolder::StartupFolder() = default;

#endif
