#include "platform/sys/SingleInstance.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString &folderOverride()
{
    static QString folder;
    return folder;
}

// The open lock file while this process holds it, and the path it was taken at.
int heldFd = -1;
QString heldTitle;
QByteArray heldPath;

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

bool sameFile(int fd, const QByteArray &path)
{
    struct stat held;
    struct stat named;
    return ::fstat(fd, &held) == 0 && ::stat(path.constData(), &named) == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino;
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
    if (heldFd >= 0 && heldTitle == title)
        return true;
    const QString file = lockFile(title);
    QDir().mkpath(QFileInfo(file).absolutePath());
    const QByteArray path = QFile::encodeName(file);
    // The kernel's lock on the open file goes with the process however it ends, as a named
    // mutex does: a file left by a process that died is simply locked again, and nothing
    // has to reach the disk.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            return false;
        }
        // A holder that let go removed the file after it was opened here: lock the one now
        // at that path instead.
        if (!sameFile(fd, path)) {
            ::close(fd);
            continue;
        }
        // The holder's process id and program, for whoever looks at the file; the lock holds
        // without them. Written over the last holder's note, and cut only where that was
        // longer: emptying the file first would free its block and take a new one each start.
        const QByteArray who = QByteArray::number(qint64(::getpid())) + '\n' +
                               QFile::encodeName(QCoreApplication::applicationFilePath()) + '\n';
        struct stat note;
        [[maybe_unused]] const bool noted =
            ::pwrite(fd, who.constData(), size_t(who.size()), 0) == who.size() && ::fstat(fd, &note) == 0 &&
            (note.st_size <= who.size() || ::ftruncate(fd, who.size()) == 0);
        if (heldFd >= 0)
            release();
        heldFd = fd;
        heldTitle = title;
        heldPath = path;
        return true;
    }
    return false;
}

void SingleInstance::release()
{
    if (heldFd >= 0) {
        // Removed while still locked, so that no one locks a file that is about to go.
        ::unlink(heldPath.constData());
        ::close(heldFd);
    }
    heldFd = -1;
    heldTitle.clear();
    heldPath.clear();
}
