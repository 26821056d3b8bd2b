/*
 * Holds a minizip handle and, apart from it, the mark that an entry is open. After open(),
 * openEntry() picks an entry, and readEntry(), entryAtEnd() and entrySize() answer for it, or with
 * a fixed value when none is open.
 */
#include "platform/sheet/ZipArchive.h"

#include <QFile>

#include <limits>

#include <unzip.h>

ZipArchive::~ZipArchive()
{
    close();
}

bool ZipArchive::open(const QString &path, qint64 maxEntries)
{
    close();
    m_zip = unzOpen64(QFile::encodeName(path).constData());
    if (!m_zip)
        return false;
    unz_global_info64 info{};
    if (unzGetGlobalInfo64(m_zip, &info) != UNZ_OK || qint64(info.number_entry) > maxEntries) {
        close();
        return false;
    }
    return true;
}

void ZipArchive::close()
{
    if (!m_zip)
        return;
    // The entry goes first: closing it needs the archive's handle.
    closeEntry();
    unzClose(m_zip);
    m_zip = nullptr;
}

bool ZipArchive::openEntry(const QString &name)
{
    closeEntry();
    if (!m_zip || unzLocateFile(m_zip, name.toUtf8().constData(), 2) != UNZ_OK ||
        unzOpenCurrentFile(m_zip) != UNZ_OK)
        return false;
    m_entryOpen = true;
    return true;
}

qint64 ZipArchive::readEntry(char *data, qint64 maxSize)
{
    if (!m_entryOpen)
        return -1;
    // At most 1 MiB (1 << 20) per call, which fits minizip's unsigned length and int result; a
    // larger request gets a short read and the caller asks again.
    const int got = unzReadCurrentFile(m_zip, data, unsigned(qMin<qint64>(maxSize, 1 << 20)));
    return got < 0 ? -1 : got;
}

bool ZipArchive::entryAtEnd() const
{
    return !m_entryOpen || unzeof(m_zip) == 1;
}

qint64 ZipArchive::entrySize() const
{
    unz_file_info64 info{};
    if (!m_entryOpen || unzGetCurrentFileInfo64(m_zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        return 0;
    return qint64(qMin<quint64>(info.uncompressed_size, quint64(std::numeric_limits<qint64>::max())));
}

void ZipArchive::closeEntry()
{
    if (m_entryOpen)
        unzCloseCurrentFile(m_zip);
    m_entryOpen = false;
}
