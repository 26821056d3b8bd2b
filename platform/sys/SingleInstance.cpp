#include "platform/sys/SingleInstance.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>

#include <memory>

namespace {

QString &folderOverride()
{
    static QString folder;
    return folder;
}

std::unique_ptr<QLockFile> &heldLock()
{
    static std::unique_ptr<QLockFile> lock;
    return lock;
}

QString heldTitle;

// A title may hold characters a file name cannot; they become "_".
QString fileNameOf(const QString &title)
{
    QString name = title;
    for (QChar &c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20)
            c = QLatin1Char('_');
    }
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        name = QStringLiteral("_") + name;
    return name + QStringLiteral(".lock");
}

} // namespace

QString SingleInstance::lockFile(const QString &title)
{
    QString folder = folderOverride();
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return folder + QLatin1Char('/') + fileNameOf(title);
}

void SingleInstance::setFolder(const QString &folder)
{
    folderOverride() = folder;
}

bool SingleInstance::acquire(const QString &title)
{
    if (heldLock() && heldTitle == title)
        return true;
    QDir().mkpath(QFileInfo(lockFile(title)).absolutePath());
    auto lock = std::make_unique<QLockFile>(lockFile(title));
    // Never stale by age: only a lock whose process has gone is taken over.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0))
        return false;
    heldLock() = std::move(lock);
    heldTitle = title;
    return true;
}

void SingleInstance::release()
{
    heldLock().reset();
    heldTitle.clear();
}
