#pragma once

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QString>

#include <functional>
#include <optional>

// The Base64 texts of the last few files a segmented download asked for, shared by every
// request of the process: the parts of one download ask for slices of the same text, often
// at the same time. An entry is used again only for the same database, name and stored
// version (the row's time and length); the newest entry always stays, the older ones go past
// a count and a total size.
class Base64TextCache
{
public:
    struct Key
    {
        QString database;
        QString name;
        QString updatetime;
        qint64 bytes = -1;
        bool operator==(const Key &) const = default;
    };
    using Loader = std::function<std::optional<QByteArray>()>; // the file's bytes

    static Base64TextCache &instance();

    // The text of the file, made from the loader's bytes when it is not kept; nothing when the
    // loader finds no file.
    std::optional<QByteArray> text(const Key &key, const Loader &load);

    static constexpr int kFiles = 4;
    static constexpr qint64 kBytes = 256LL * 1024 * 1024;

private:
    struct Entry
    {
        Key key;
        QByteArray text;
    };
    QMutex m_mutex;
    QList<Entry> m_entries; // most recently used first
};
