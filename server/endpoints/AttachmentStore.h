#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantMap>

#include <optional>

class EndpointContext;

// The attachments' files and rows as every upload endpoint stores them (AA_PostFile/,
// AA_InputFile/), inside the request's transaction. A new file comes under the name the
// client made for it, a GUID text in braces and the file's extension; a picture also gets
// its two small copies, "l_" + name for the gallery and "s_" + name for the lists.
namespace AttachmentStore {

// The largest file taken: 51200 KB.
constexpr qint64 kMaxUploadKb = 51200;

// The name a client gives a new file: "{8-4-4-4-12 hex digits}" and "." + an extension
// of letters and digits (at most 16), or no extension at all; *why the refusal.
bool checkNewFileName(const QString &name, QString *why);

// Decodes the file's Base64 text, checks that it holds something and stays within the
// size limit, stores it and, for a picture, its small copies.
bool storeUpload(const EndpointContext &context, const QString &name, const QString &base64, bool picture,
                 QString *why);

// The aa_picfile row of a new file from the client's column and value lists (the
// translator checks them), then the server's own values: the file name, upload state 0,
// defaultflag and bm as 1 or 0, and the columns of `own` (bound). The new picfileid.
std::optional<qint64> insertRow(const EndpointContext &context, const QString &fldname,
                                const QString &fldcontent, const QString &name, const QVariantMap &own,
                                QString *why);

// checkNewFileName, storeUpload and insertRow in turn: a whole upload.
std::optional<qint64> add(const EndpointContext &context, const QString &name, const QString &base64,
                          bool picture, const QString &fldname, const QString &fldcontent,
                          const QVariantMap &own, QString *why);

// defaultflag and bm of one row back to 1 or 0, whatever a SET list wrote.
bool normaliseFlags(const EndpointContext &context, qint64 picFileId, QString *why);

// Deletes the row; the file and its copies go too when no other row names the file.
bool removeRow(const EndpointContext &context, qint64 picFileId, QString *why);

// The small copy of a picture: scaled to fit `edge` pixels, as PNG when the picture has
// transparency, else JPEG; the bytes as they are when they are no picture Qt reads or
// already fit.
QByteArray smallCopy(const QByteArray &data, int edge);

} // namespace AttachmentStore
