#pragma once

#include "server/EndpointOutcome.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

class EndpointContext;

// The segmented download of an attachment (AA_GetFile_Thread/): with getflag "0" the
// length of the file's Base64 text (one line, no breaks), with getflag "1" the
// characters [startpos, endpos) of that text, the end clamped to its length and an empty
// range giving the empty text. Only a stored attachment name is served.
//
// A client asks for one size and then several slices of the same file in a row, so the
// Base64 text of the last few files is kept, each checked against the stored row's time
// and length before it is used again.
class FileThreadEndpoints
{
public:
    explicit FileThreadEndpoints(const EndpointContext &context) : m_context(context) {}
    void addTo(EndpointHandlers &handlers);

    EndpointOutcome getFileThread(const JsonValue &request);

    // Characters of the Base64 text of a file of that many bytes.
    static qint64 base64Length(qint64 bytes) { return (bytes + 2) / 3 * 4; }

    static constexpr int kCachedFiles = 4;
    static constexpr qint64 kCachedBytes = 256LL * 1024 * 1024;

private:
    struct Stamp
    {
        QString updatetime;
        qint64 bytes = -1;
        bool operator==(const Stamp &) const = default;
    };
    struct Cached
    {
        QString name;
        Stamp stamp;
        QByteArray text;
    };

    std::optional<Stamp> stampOf(const QString &name) const;
    const QByteArray *base64Of(const QString &name, const Stamp &stamp);

    const EndpointContext &m_context;
    QList<Cached> m_cache; // most recently used first
};
