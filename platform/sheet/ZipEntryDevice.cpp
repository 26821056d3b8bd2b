/*
 * Feeds a QIODevice from the archive's open entry and counts the unpacked bytes for the progress;
 * bytes still buffered keep atEnd() false.
 */
#include "platform/sheet/ZipEntryDevice.h"

#include "platform/sheet/SheetReadProgress.h"

qint64 ZipEntryDevice::readData(char *data, qint64 maxSize)
{
    const qint64 got = m_archive.readEntry(data, maxSize);
    if (got > 0 && m_progress) {
        m_done += got;
        if (!m_progress->step(m_done, m_total))
            return -1;
    }
    return got;
}

bool ZipEntryDevice::atEnd() const
{
    return QIODevice::bytesAvailable() == 0 && m_archive.entryAtEnd();
}
