#pragma once

#include <QString>

// A zip package opened for reading through minizip, the zip library libxlsxwriter already
// brings into the process (QuaZip exports the same zip* and unz* names and would take
// libxlsxwriter's calls). One entry is open at a time; reading it unpacks as it goes.
class ZipArchive
{
public:
    ZipArchive() = default;
    ~ZipArchive();
    ZipArchive(const ZipArchive &) = delete;
    ZipArchive &operator=(const ZipArchive &) = delete;

    // False when the file is no zip package or its directory cannot be read, or when it
    // holds more entries than maxEntries.
    bool open(const QString &path, qint64 maxEntries);
    void close();
    bool isOpen() const { return m_zip != nullptr; }

    // Opens the entry of that name (case-insensitive), closing the one before.
    bool openEntry(const QString &name);
    // Up to maxSize bytes of the open entry; 0 at its end, -1 on a damaged entry.
    qint64 readEntry(char *data, qint64 maxSize);
    bool entryAtEnd() const;
    // The unpacked size the open entry claims (0 when none is open); a damaged file may lie.
    qint64 entrySize() const;
    void closeEntry();

private:
    void *m_zip = nullptr; // minizip's unzFile
    bool m_entryOpen = false;
};
