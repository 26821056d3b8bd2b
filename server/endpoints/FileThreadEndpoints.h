#pragma once

#include "server/rules/EndpointOutcome.h"

#include <QByteArray>
#include <QString>

#include <optional>

class EndpointContext;

// The segmented download of an attachment (AA_GetFile_Thread/): with getflag "0" the
// length of the file's Base64 text (one line, no breaks), with getflag "1" the
// characters [startpos, endpos) of that text, the end clamped to its length and an empty
// range giving the empty text. Only a stored attachment name is served.
//
// A download asks for one size and then several slices of the same file at once: the
// Base64 texts of the last few files are kept in the process's Base64TextCache.
class FileThreadEndpoints
{
public:
    explicit FileThreadEndpoints(const EndpointContext &context) : m_context(context) {}
    void addTo(EndpointHandlers &handlers);

    EndpointOutcome getFileThread(const JsonValue &request);

    // Characters of the Base64 text of a file of that many bytes.
    static qint64 base64Length(qint64 bytes) { return (bytes + 2) / 3 * 4; }

private:
    struct Stamp
    {
        QString updatetime;
        qint64 bytes = -1;
    };
    std::optional<Stamp> stampOf(const QString &name) const;

    const EndpointContext &m_context;
};
