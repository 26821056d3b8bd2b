#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

#include <optional>

// The streams of a compound document, the container of .xls workbooks, read from the
// file's bytes. Every sector chain is checked against the file (sector numbers inside it,
// no loops, long enough for the stream's size), so a damaged file gives a message and
// never a read outside the file.
class CompoundFile
{
public:
    // False, with the reason, when the bytes are no compound document or its tables are
    // damaged.
    bool open(const QByteArray &bytes, QString *error);

    bool hasStream(const QString &name) const; // by name, case-insensitive
    std::optional<QByteArray> stream(const QString &name, QString *error) const;

    static bool hasSignature(const QByteArray &head);

private:
    struct Entry
    {
        QString name;
        int type = 0; // 1 storage, 2 stream, 5 root
        quint32 start = 0;
        quint64 size = 0;
    };

    // The bytes of a chain of sectors: size of them, or all up to the chain's end.
    std::optional<QByteArray> chain(quint32 start, quint64 size, bool mini, QString *error,
                                    bool toEnd = false) const;
    const Entry *find(const QString &name) const;

    QByteArray m_bytes;
    int m_sectorSize = 512;
    quint32 m_sectorCount = 0;
    quint32 m_miniCutoff = 4096;
    QVector<quint32> m_fat;
    QVector<quint32> m_miniFat;
    QByteArray m_miniStream;
    QVector<Entry> m_entries;
};
