#pragma once

#include "platform/sheet/ZipArchive.h"

#include <QIODevice>

// The open entry of a ZipArchive as a sequential device.
class ZipEntryDevice : public QIODevice
{
    Q_OBJECT
public:
    explicit ZipEntryDevice(ZipArchive &archive, QObject *parent = nullptr)
        : QIODevice(parent), m_archive(archive)
    {
    }

    bool isSequential() const override { return true; }
    bool atEnd() const override;

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    ZipArchive &m_archive;
};
