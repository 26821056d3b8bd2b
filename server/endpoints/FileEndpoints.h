#pragma once

#include "server/rules/EndpointOutcome.h"

#include <QByteArray>
#include <QString>

#include <optional>

class EndpointContext;

// Files: downloads (AA_GetFile/: fileflag "0" a backup, "1" an attachment or one of its
// small copies "l_" / "s_" + name, "2" a print template), attachment uploads, changes
// and deletes (AA_PostFile/) and the backup (XT_BakMyData/).
//
// Attachments and templates live in the database (xt_filestore), so that they come and
// go with the request's transaction. Backups are files in the backup folder of the
// server's file folder, made by SQLite's own VACUUM INTO. A name a client sends is only
// ever a plain file name: one with a path separator, a drive colon or ".." is refused,
// so no name reaches outside the folder.
class FileEndpoints
{
public:
    explicit FileEndpoints(const EndpointContext &context) : m_context(context) {}
    void addTo(EndpointHandlers &handlers);

    EndpointOutcome getFile(const JsonValue &request);
    EndpointOutcome postFile(const JsonValue &request);
    EndpointOutcome backup(const JsonValue &request);

    static bool isPlainName(const QString &name);
    // The stored bytes of a file of a kind (1 attachment, 2 template); nothing when absent.
    static std::optional<QByteArray> stored(const EndpointContext &context, int fileFlag,
                                            const QString &name);
    static bool store(const EndpointContext &context, int fileFlag, const QString &name,
                      const QByteArray &data, QString *why);
    QString backupFolder() const;

private:
    const EndpointContext &m_context;
};
