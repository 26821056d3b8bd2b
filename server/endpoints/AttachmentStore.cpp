/*
 * Checks, stores and removes uploaded files together with their aa_picfile rows. An upload passes
 * through the name check, the confidentiality check, decoding and the size limits; then the file
 * and, for a picture, two scaled copies are stored, and the row is written last. Removal goes the
 * other way: the row first, then the file and its copies once no row names them. The store flag
 * and the two prefixes are shared by both directions and have to stay the same in each.
 */
#include "server/endpoints/AttachmentStore.h"

#include "server/rules/AttachmentGuard.h"

#include "platform/net/Base64.h"
#include "server/endpoints/EndpointContext.h"
#include "server/endpoints/FileEndpoints.h"
#include "server/sql/ServerClock.h"
#include "server/sql/SqlTranslator.h"
#include "server/store/ServerSettings.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QRegularExpression>
#include <QSqlQuery>

namespace {
// Files are stored under this flag and removeRow deletes by it; a different value in either place
// would leave files behind.
constexpr int kStoreAttachment = 1;
constexpr int kGalleryEdge = 256;
constexpr int kListEdge = 100;

const QString &storeGalleryPrefix()
{
    static const QString prefix = QStringLiteral("l_");
    return prefix;
}

const QString &storeListPrefix()
{
    static const QString prefix = QStringLiteral("s_");
    return prefix;
}
} // namespace

bool AttachmentStore::checkNewFileName(const QString &name, QString *why)
{
    // Anchored at both ends, so nothing may stand before the brace or follow the extension.
    // Underscore and hyphen are accepted in the extension as well, and the name must also pass
    // isPlainName.
    static const QRegularExpression pattern(
        QStringLiteral("^\\{[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}\\}"
                       "(\\.[\\p{L}\\p{N}_-]{1,16})?$"));
    if (pattern.match(name).hasMatch() && FileEndpoints::isPlainName(name))
        return true;
    if (why)
        *why = QStringLiteral("文件名称无效：%1！").arg(name);
    return false;
}

// Asks the reader for the size first and lets it scale while decoding, so a picture that already
// fits is returned without being decoded. Whatever fails on the way (no readable size, a failed
// read or a failed write) gives the original bytes back, never an empty result.
QByteArray AttachmentStore::smallCopy(const QByteArray &data, int edge)
{
    QBuffer source;
    source.setData(data);
    source.open(QIODevice::ReadOnly);
    QImageReader reader(&source);
    const QSize size = reader.size();
    if (!size.isValid() || (size.width() <= edge && size.height() <= edge))
        return data;
    // Keeps the proportions: 4000×3000 with edge 256 becomes 256×192. A very flat picture such as
    // 10000×10 would come to 256×0, so each side is raised to at least 1.
    reader.setScaledSize(size.scaled(edge, edge, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    const QImage image = reader.read();
    if (image.isNull())
        return data;
    QByteArray out;
    QBuffer target(&out);
    target.open(QIODevice::WriteOnly);
    // JPEG has no transparency, so a picture with an alpha channel has to go out as PNG to keep
    // it.
    const bool alpha = image.hasAlphaChannel();
    QImageWriter writer(&target, alpha ? QByteArrayLiteral("png") : QByteArrayLiteral("jpeg"));
    if (!alpha)
        writer.setQuality(85);
    if (!writer.write(image))
        return data;
    return out;
}

bool AttachmentStore::storeUpload(const EndpointContext &context, const QString &name, const QString &base64,
                                  bool picture, QString *why)
{
    // A text too long for any file within the limit (line breaks of CR LF after every 76
    // characters included) is refused before it is decoded.
    const qint64 longest = ((kMaxUploadKb + 1) * 1024 + 2) / 3 * 4 / 76 * 78 + 80;
    // With 51200 KB allowed, the bound comes to 71746118 characters. It is worked out for one KB
    // more than the limit because the exact check further down rounds down to whole KB.
    if (qint64(base64.size()) > longest) {
        if (why)
            *why = QStringLiteral("上传的文件超过%1K，不能保存！").arg(kMaxUploadKb);
        return false;
    }
    const QByteArray data = Base64::decode(QStringView(base64));
    if (data.isEmpty()) {
        if (why)
            *why = QStringLiteral("上传的文件为空！");
        return false;
    }
    // A stored name takes only a copy of its file: another record's file is never replaced.
    if (const std::optional<QByteArray> stored = FileEndpoints::stored(context, kStoreAttachment, name)) {
        // The same bytes under the same name count as success at once; the small copies are not
        // made again.
        if (*stored == data)
            return true;
        if (why)
            *why = QStringLiteral("文件名称已存在：%1！").arg(name);
        return false;
    }
    // The division drops the remainder: 52429823 bytes count as 51200 KB and pass, one byte more
    // makes 51201 and is refused.
    if (qint64(data.size()) / 1024 > kMaxUploadKb) {
        if (why)
            *why = QStringLiteral("上传的文件超过%1K，不能保存！").arg(kMaxUploadKb);
        return false;
    }
    if (picture) {
        // Its size is read from the header: a picture too large to scale is never decoded.
        QBuffer source;
        source.setData(data);
        source.open(QIODevice::ReadOnly);
        const QSize size = QImageReader(&source).size();
        const qint64 limit = context.settings().maxPicturePixels;
        // A limit of 0 or less switches the check off, and a picture whose size can't be read
        // passes it. The product is taken in 64 bits, since two int sides could overflow.
        if (size.isValid() && limit > 0 && qint64(size.width()) * size.height() > limit) {
            if (why)
                *why = QStringLiteral("图片太大（%1×%2像素），不能超过%3万像素！")
                           .arg(size.width())
                           .arg(size.height())
                           .arg(limit / 10000);
            return false;
        }
    }
    if (!FileEndpoints::store(context, kStoreAttachment, name, data, why))
        return false;
    if (!picture)
        return true;
    // Both copies are made from the original bytes, so the list copy doesn't lose quality through
    // the gallery copy. The first store that fails ends the upload with its reason.
    return FileEndpoints::store(context, kStoreAttachment, storeGalleryPrefix() + name,
                                smallCopy(data, kGalleryEdge), why) &&
           FileEndpoints::store(context, kStoreAttachment, storeListPrefix() + name,
                                smallCopy(data, kListEdge), why);
}

bool AttachmentStore::normaliseFlags(const EndpointContext &context, qint64 picFileId, QString *why)
{
    // In SQLite a comparison yields 1 or 0, so a flag of 5 becomes 1 and null becomes 0.
    QSqlQuery q(context.database());
    return context.exec(q,
                        QStringLiteral("update aa_picfile set defaultflag = (coalesce(defaultflag, 0) <> 0), "
                                       "bm = (coalesce(bm, 0) <> 0) where picfileid = ?"),
                        {picFileId}, why);
}

std::optional<qint64> AttachmentStore::insertRow(const EndpointContext &context, const QString &fldname,
                                                 const QString &fldcontent, const QString &name,
                                                 const QVariantMap &own, QString *why)
{
    const std::optional<QString> sql =
        context.sql().insertStatement(QStringLiteral("aa_picfile"), fldname, fldcontent, why);
    qint64 id = 0;
    // The new id is needed for the update below, so an insert that yields none counts as failed.
    if (!sql || !context.execFragment(*sql, {}, why, &id) || id <= 0)
        return std::nullopt;
    // The row names the file that was stored and the session's operator as its uploader,
    // whatever its value list said.
    QString set = QStringLiteral("filename = ?, upstatus = 0, opid = ?, opdate = ?");
    // The values stand in the order of the placeholders: three fixed ones, then those of own in
    // key order, then the id for the where clause. One own column makes five values.
    QVariantList values = {name, context.caller().opId, ServerClock::nowText()};
    for (auto it = own.cbegin(); it != own.cend(); ++it) {
        set += QStringLiteral(", ") + SqlTranslator::quoteName(it.key()) + QStringLiteral(" = ?");
        values.append(it.value());
    }
    values.append(id);
    QSqlQuery q(context.database());
    if (!context.exec(q, QStringLiteral("update aa_picfile set %1 where picfileid = ?").arg(set), values,
                      why) ||
        !normaliseFlags(context, id, why))
        return std::nullopt;
    return id;
}

std::optional<qint64> AttachmentStore::add(const EndpointContext &context, const QString &name,
                                           const QString &base64, bool picture, const QString &fldname,
                                           const QString &fldcontent, const QVariantMap &own, QString *why)
{
    if (!checkNewFileName(name, why))
        return std::nullopt;
    // A copy stores its source's file again under the same name; a confidential row's file
    // is stored again only by those who may see it.
    if (!AttachmentGuard::mayReadConfidential(context) &&
        context
            .scalar(QStringLiteral("select 1 from aa_picfile where filename = ? and coalesce(bm, 0) <> 0"),
                    {name})
            .isValid()) {
        // The same text that storeUpload gives for a taken name, so the message itself doesn't
        // mention a confidential row.
        if (why)
            *why = QStringLiteral("文件名称已存在：%1！").arg(name);
        return std::nullopt;
    }
    if (!storeUpload(context, name, base64, picture, why))
        return std::nullopt;
    // The row comes last, so it is written only for a file that is already stored.
    return insertRow(context, fldname, fldcontent, name, own, why);
}

bool AttachmentStore::removeRow(const EndpointContext &context, qint64 picFileId, QString *why)
{
    // Read before the delete, because afterwards nothing links the id to its file name.
    const QString storedName =
        context.scalar(QStringLiteral("select filename from aa_picfile where picfileid = ?"), {picFileId})
            .toString();
    QSqlQuery q(context.database());
    if (!context.exec(q, QStringLiteral("delete from aa_picfile where picfileid = ?"), {picFileId}, why))
        return false;
    // A copied row shares its source's file: the file stays while any row names it.
    if (storedName.isEmpty() ||
        context.scalar(QStringLiteral("select 1 from aa_picfile where filename = ?"), {storedName}).isValid())
        return true;
    // Copies exist only for pictures; for other files those two deletes match no row and still
    // succeed.
    for (const QString &n : {storedName, storeGalleryPrefix() + storedName, storeListPrefix() + storedName})
        if (!context.exec(q, QStringLiteral("delete from xt_filestore where fileflag = ? and filename = ?"),
                          {kStoreAttachment, n}, why))
            return false;
    return true;
}
