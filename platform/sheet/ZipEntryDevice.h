#pragma once

#include "platform/sheet/ZipArchive.h"

class SheetReadProgress;

#include <QIODevice>

// The open entry of a ZipArchive as a sequential device. With a progress, each chunk read
// is told to it, and a stop it answers ends the reading as a failed read.
class ZipEntryDevice : public QIODevice
{
    Q_OBJECT
public:
    explicit ZipEntryDevice(ZipArchive &archive, QObject *parent = nullptr)
        : QIODevice(parent), m_archive(archive)
    {
    }

    void setProgress(SheetReadProgress *progress, qint64 total)
    {
        m_progress = progress;
        m_total = total;
    }

    bool isSequential() const override { return true; }
    bool atEnd() const override;

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    ZipArchive &m_archive;
    SheetReadProgress *m_progress = nullptr;
    qint64 m_total = 0;
    qint64 m_done = 0;
};
