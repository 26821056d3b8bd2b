/*
 * Serves an attachment's Base64 text in slices. getFileThread() checks the request and the
 * caller's right, then takes a Stamp of the row (its time and byte count), which is enough to
 * answer a size request without loading the file. For a slice, the stamp also forms the cache key,
 * and the bytes are read through FileEndpoints::stored() when the cache asks for them. Size and
 * slice must agree on one text length, which base64Length() gives to both.
 */
#include "server/endpoints/FileThreadEndpoints.h"

#include "server/endpoints/Base64TextCache.h"
#include "server/endpoints/EndpointContext.h"
#include "server/endpoints/FileEndpoints.h"
#include "server/rules/AttachmentGuard.h"
#include "server/store/ServerDatabase.h"

#include <QSqlQuery>

namespace {
constexpr int kFileThreadAttachment = 1;

// The size is sent as text, and a refusal carries "0".
JsonValue fileThreadSize(qint64 size, const QString &msg)
{
    return JsonValue::object()
        .insert(QStringLiteral("filesize"), QString::number(size))
        .insert(QStringLiteral("msg"), msg);
}

JsonValue fileThreadPart(const QString &content, const QString &msg)
{
    return JsonValue::object()
        .insert(QStringLiteral("filecontent"), content)
        .insert(QStringLiteral("msg"), msg);
}
} // namespace

void FileThreadEndpoints::addTo(EndpointHandlers &handlers)
{
    handlers.insert(QStringLiteral("AA_GetFile_Thread"),
                    [this](const JsonValue &r) { return getFileThread(r); });
}

// Asks SQLite for the length, so the file's bytes are not handed over. A NULL time becomes an
// empty string. A failed query looks the same as a missing row.
std::optional<FileThreadEndpoints::Stamp> FileThreadEndpoints::stampOf(const QString &name) const
{
    QSqlQuery q(m_context.database());
    if (!m_context.exec(q,
                        QStringLiteral("select coalesce(updatetime, ''), length(filedata) from xt_filestore "
                                       "where fileflag = ? and filename = ?"),
                        {kFileThreadAttachment, name}, nullptr) ||
        !q.next())
        return std::nullopt;
    return Stamp{q.value(0).toString(), q.value(1).toLongLong()};
}

EndpointOutcome FileThreadEndpoints::getFileThread(const JsonValue &request)
{
    const QString getflag = EndpointContext::text(request, "getflag").trimmed();
    const bool sizeOnly = getflag == u"0";
    // A refusal has the shape the client expects for its getflag. An unknown getflag gets the
    // slice shape.
    const auto refuse = [&](const QString &msg) {
        return EndpointContext::refused(sizeOnly ? fileThreadSize(0, msg) : fileThreadPart(QString(), msg));
    };
    if (!sizeOnly && getflag != u"1")
        return refuse(QStringLiteral("不支持的读取方式：%1！").arg(getflag));
    const QString fileflag = EndpointContext::text(request, "fileflag").trimmed();
    if (fileflag != u"1")
        return refuse(QStringLiteral("不支持的文件类型：%1！").arg(fileflag));
    const QString name = EndpointContext::text(request, "fileuid").trimmed();
    if (!FileEndpoints::isPlainName(name))
        return refuse(QStringLiteral("文件名称无效：%1！").arg(name));
    // Comes before the lookup, so a caller without the right gets this refusal before the row is
    // looked up.
    if (!AttachmentGuard::mayReadFile(m_context, name))
        return refuse(QStringLiteral("该图文为保密资料，您没有查看的权限！"));
    const std::optional<Stamp> stamp = stampOf(name);
    if (!stamp)
        return refuse(QStringLiteral("文件不存在：%1！").arg(name));
    // Base64 turns 3 bytes into 4 characters and pads the last group: 10 bytes give (10 + 2) / 3 *
    // 4 = 16.
    if (sizeOnly)
        return EndpointContext::done(fileThreadSize(base64Length(stamp->bytes), QString()));

    // A missing position counts as 0, so a request without endpos asks for an empty range and is
    // answered with empty text.
    const std::optional<qint64> start = EndpointContext::whole(request, "startpos", 0);
    const std::optional<qint64> end = EndpointContext::whole(request, "endpos", 0);
    if (!start || !end || *start < 0 || *end < 0)
        return refuse(QStringLiteral("读取范围无效！"));
    const qint64 length = base64Length(stamp->bytes);
    // Both ends are clamped. With a length of 16, the range 8 to 100 becomes 8 to 16, and a start
    // of 20 becomes 16, which leaves nothing to send.
    const qint64 from = std::min(*start, length);
    const qint64 to = std::min(*end, length);
    if (to <= from)
        return EndpointContext::done(fileThreadPart(QString(), QString()));
    // The cache belongs to the whole process, so the database file is part of the key. A changed
    // time or size gives a new key, and the old text is no longer matched.
    const Base64TextCache::Key key{m_context.db().file(), name, stamp->updatetime, stamp->bytes};
    // The loader captures this request's context and name by reference, so it may run only during
    // this call.
    const std::optional<QByteArray> text = Base64TextCache::instance().text(
        key, [&] { return FileEndpoints::stored(m_context, kFileThreadAttachment, name); });
    if (!text)
        return refuse(QStringLiteral("文件不存在：%1！").arg(name));
    // Base64 is one byte per character, so character positions serve as byte offsets. The range
    // was clamped to the computed length, not to this text, so the cached text must be exactly
    // that long: padded and without line breaks.
    return EndpointContext::done(
        fileThreadPart(QString::fromLatin1(text->constData() + from, qsizetype(to - from)), QString()));
}
