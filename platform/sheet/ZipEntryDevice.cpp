#include "platform/sheet/ZipEntryDevice.h"

qint64 ZipEntryDevice::readData(char *data, qint64 maxSize)
{
    return m_archive.readEntry(data, maxSize);
}

bool ZipEntryDevice::atEnd() const
{
    return QIODevice::bytesAvailable() == 0 && m_archive.entryAtEnd();
}
