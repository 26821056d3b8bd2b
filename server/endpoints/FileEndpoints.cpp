/*
 * Handles whole-file downloads, attachment changes and database backups, which addTo registers as
 * three handlers. Attachment and template bytes are rows of xt_filestore, read and written on the
 * request's own connection through stored() and store(); backups are files on disk under
 * backupFolder(). backup() copies the database over a second connection, writes a log row and
 * answers with a bare file name, which getFile() takes back as fileuid with fileflag "0". The
 * handlers report through small result objects whose msg carries the text for the user, next to a
 * success flag.
 */
#include "server/endpoints/FileEndpoints.h"

#include "platform/net/Base64.h"
#include "server/endpoints/AttachmentStore.h"
#include "server/endpoints/EndpointContext.h"
#include "server/rules/AttachmentGuard.h"
#include "server/rules/WritePolicy.h"
#include "server/sql/ServerClock.h"
#include "server/sql/SqlTranslator.h"
#include "server/store/ServerDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

#include <sqlite3.h>

namespace {
const QString kFileBadRequest = QStringLiteral("请求格式错误！");
const QString kBadName = QStringLiteral("文件名称无效：%1！");
// These two values are the fileflag column of xt_filestore. Flag 0, a backup, has no constant
// because backups are not kept in that table.
constexpr int kAttachment = 1;
constexpr int kTemplate = 2;

JsonValue fileResult(const QString &content, const QString &msg)
{
    return JsonValue::object()
        .insert(QStringLiteral("filecontent"), content)
        .insert(QStringLiteral("msg"), msg);
}

// The id goes out as text, so 42 is sent as "42". Refusals carry 0 while no record is known, and
// the requested id once the request has been read and a record is being looked up.
JsonValue postResult(const QString &msg, qint64 id)
{
    return JsonValue::object()
        .insert(QStringLiteral("msg"), msg)
        .insert(QStringLiteral("tbid"), QString::number(id));
}

EndpointOutcome backupResult(const QString &msg, const QString &file, bool ok)
{
    return {JsonValue::object().insert(QStringLiteral("msg"), msg).insert(QStringLiteral("backfile"), file),
            ok};
}

QString confidentialRefusal()
{
    return QStringLiteral("该图文为保密资料，您没有查看的权限！");
}

// The online backup: a consistent copy of the whole database, taken on a connection of
// its own, since VACUUM INTO cannot run inside the request's transaction.
bool vacuumInto(const QString &database, const QString &target, QString *why)
{
    // The copy holds what the database holds: made its owner's alone before it is written.
    {
        QFile copy(target);
        // NewOnly creates the file and fails if one is already there. It is closed while still
        // empty, because VACUUM INTO accepts a target only when it is missing or has no content.
        if (copy.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            copy.close();
        copy.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    sqlite3 *db = nullptr;
    const QByteArray file = QFile::encodeName(database);
    // Without SQLITE_OPEN_CREATE a wrong path is an error here; with it, SQLite would start a new
    // empty database and back that up.
    int rc = sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc == SQLITE_OK) {
        // Waits up to 5000 ms for a lock held by another connection before the step fails as busy.
        sqlite3_busy_timeout(db, 5000);
        sqlite3_stmt *statement = nullptr;
        rc = sqlite3_prepare_v2(db, "vacuum into ?", -1, &statement, nullptr);
        if (rc == SQLITE_OK) {
            const QByteArray name = target.toUtf8();
            // The path is bound as a value, so quotes in a folder name need no escaping.
            // SQLITE_TRANSIENT makes SQLite take its own copy of the bytes.
            sqlite3_bind_text(statement, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
            rc = sqlite3_step(statement);
            // A finished VACUUM steps to SQLITE_DONE, not SQLITE_OK. Mapping it here lets the
            // checks below treat anything but SQLITE_OK as failure.
            if (rc == SQLITE_DONE)
                rc = SQLITE_OK;
        }
        // Runs after a failed prepare too: the statement is then null, and finalizing null does
        // nothing.
        sqlite3_finalize(statement);
    }
    // The message must be fetched before the close, since it belongs to the connection. The handle
    // is null only when SQLite could not allocate one, and then the text comes from the code
    // alone.
    if (rc != SQLITE_OK && why)
        *why = QStringLiteral("备份失败：") + QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    // A failed open can still leave a handle that has to be released, so the close is not tied to
    // success.
    sqlite3_close(db);
    // Removes the empty or half-written target, so a failed backup does not stay in the folder
    // looking like a finished one.
    if (rc != SQLITE_OK)
        QFile::remove(target);
    return rc == SQLITE_OK;
}
} // namespace

// The handlers capture this, so the FileEndpoints object must outlive the table they are put into.
void FileEndpoints::addTo(EndpointHandlers &handlers)
{
    handlers.insert(QStringLiteral("AA_GetFile"),
                    EndpointHandler([this](const JsonValue &r) { return getFile(r); }).readOnly());
    handlers.insert(QStringLiteral("AA_PostFile"), [this](const JsonValue &r) { return postFile(r); });
    // A backup is the whole database, password hashes included.
    handlers.insert(QStringLiteral("XT_BakMyData"),
                    EndpointHandler([this](const JsonValue &r) { return backup(r); }).administratorOnly());
}

bool FileEndpoints::isPlainName(const QString &name)
{
    // The length limit counts UTF-16 units, not bytes. Two dots are refused anywhere in the name,
    // so "a..b.jpg" fails as well as "..", while "a.b.jpg" passes.
    if (name.trimmed().isEmpty() || name.size() > 255 || name == u"." || name.contains(QStringLiteral("..")))
        return false;
    // Both slash directions and the colon are refused on all platforms, as are control characters
    // below 0x20 such as a line break.
    for (QChar c : name)
        if (c == u'/' || c == u'\\' || c == u':' || c.unicode() < 0x20)
            return false;
    return true;
}

// A failed query and a missing row both give nothing, and the reason is dropped. A row that holds
// an empty file gives an empty array, so callers must test the optional and not the size.
std::optional<QByteArray> FileEndpoints::stored(const EndpointContext &context, int fileFlag,
                                                const QString &name)
{
    QSqlQuery q(context.database());
    if (!context.exec(q,
                      QStringLiteral("select filedata from xt_filestore where fileflag = ? and filename = ?"),
                      {fileFlag, name}, nullptr) ||
        !q.next())
        return std::nullopt;
    return q.value(0).toByteArray();
}

// Inserts the file or replaces the bytes of the one with the same kind and name. The conflict
// clause needs a unique index or key over (fileflag, filename). The time must be renewed with the
// bytes, because the segmented download uses it to tell a replaced file from the one it has
// cached.
bool FileEndpoints::store(const EndpointContext &context, int fileFlag, const QString &name,
                          const QByteArray &data, QString *why)
{
    QSqlQuery q(context.database());
    return context.exec(
        q,
        QStringLiteral("insert into xt_filestore (fileflag, filename, filedata, updatetime) values "
                       "(?, ?, ?, ?) on conflict (fileflag, filename) do update set filedata = "
                       "excluded.filedata, updatetime = excluded.updatetime"),
        {fileFlag, name, data, ServerClock::nowText()}, why);
}

// Creates the folder on demand and sets its permissions again on each call, so a folder that
// already existed is narrowed to its owner too. The execute bit is what lets the owner enter a
// directory on Unix.
QString FileEndpoints::backupFolder() const
{
    const QString folder = QDir(m_context.fileFolder()).filePath(QStringLiteral("backup"));
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return folder;
}

EndpointOutcome FileEndpoints::getFile(const JsonValue &request)
{
    const QString flag = EndpointContext::text(request, "fileflag").trimmed();
    const QString name = EndpointContext::text(request, "fileuid").trimmed();
    // Checked before the kind is looked at, because with flag "0" the name becomes part of a path.
    if (!isPlainName(name))
        return EndpointContext::refused(fileResult(QString(), kBadName.arg(name)));
    std::optional<QByteArray> data;
    // The order of the branches matters: the refusals for flags "0" and "1" come first, so the
    // branches that read data are reached only by callers who passed them.
    if (flag == u"0" && !m_context.callerIsAdministrator()) {
        return EndpointContext::refused(fileResult(QString(), EndpointContext::administratorOnly()));
    } else if (flag == u"0") {
        // A file that cannot be opened leaves data unset and is answered below like a missing one.
        QFile file(QDir(backupFolder()).filePath(name));
        if (file.open(QIODevice::ReadOnly))
            data = file.readAll();
    } else if (flag == u"1" && !AttachmentGuard::mayReadFile(m_context, name)) {
        return EndpointContext::refused(fileResult(QString(), confidentialRefusal()));
    } else if (flag == u"1" || flag == u"2") {
        data = stored(m_context, flag == u"1" ? kAttachment : kTemplate, name);
    } else {
        return EndpointContext::refused(
            fileResult(QString(), QStringLiteral("不支持的文件类型：%1！").arg(flag)));
    }
    // A picture's small copy that does not exist (the file is no picture) is no failure:
    // the gallery shows a type icon for an empty content.
    if (!data)
        return EndpointContext::done(fileResult(QString(), QStringLiteral("文件不存在：%1！").arg(name)));
    // An existing file of zero bytes also ends here, with empty content and an empty msg; a
    // missing file has the same empty content but a msg that says so.
    return EndpointContext::done(fileResult(QString::fromLatin1(Base64::encode(*data)), QString()));
}

// One endpoint for three operations chosen by editflag: 0 adds an attachment, 1 changes its
// fields, 2 deletes it. Adding returns early; the other two share the checks that the record
// exists and that the caller may know of it.
EndpointOutcome FileEndpoints::postFile(const JsonValue &request)
{
    // The fallback -1 is no valid operation, so a request without editflag is refused further down
    // and is not taken for an upload.
    const std::optional<qint64> editflag = EndpointContext::whole(request, "editflag", -1);
    const std::optional<qint64> fileflag = EndpointContext::whole(request, "fileflag", 0);
    const std::optional<qint64> tbid = EndpointContext::whole(request, "tbid", 0);
    if (!editflag || !fileflag || !tbid)
        return EndpointContext::refused(postResult(kFileBadRequest, 0));
    const QString name = EndpointContext::text(request, "filename").trimmed();
    QString why;
    if (*editflag == 0) {
        // The new record's id is the answer's tbid. On failure there is no record, so 0 is sent
        // with the reason from the store.
        const std::optional<qint64> id =
            AttachmentStore::add(m_context, name, EndpointContext::text(request, "filedata"), *fileflag == 1,
                                 EndpointContext::text(request, "fldname"),
                                 EndpointContext::text(request, "fldcontent"), {}, &why);
        if (!id)
            return EndpointContext::refused(postResult(why, 0));
        return EndpointContext::done(postResult(QString(), *id));
    }
    if (*editflag != 1 && *editflag != 2)
        return EndpointContext::refused(
            postResult(QStringLiteral("不支持的附件操作：%1！").arg(*editflag), 0));
    if (!m_context.scalar(QStringLiteral("select 1 from aa_picfile where picfileid = ?"), {*tbid}).isValid())
        return EndpointContext::refused(postResult(QStringLiteral("附件不存在，可能已被删除！"), *tbid));
    // A confidential file is changed and deleted only by holders of its right; to anyone
    // else it is not there.
    if (!AttachmentGuard::mayReadConfidential(m_context) &&
        m_context
            .scalar(QStringLiteral("select 1 from aa_picfile where picfileid = ? and coalesce(bm, 0) <> 0"),
                    {*tbid})
            .isValid())
        return EndpointContext::refused(postResult(QStringLiteral("附件不存在，可能已被删除！"), *tbid));
    if (*editflag == 1) {
        // The client's field list is turned into a set list for aa_picfile before it enters the
        // statement; the id stays a bound value.
        const std::optional<QString> set = m_context.sql().translateSetList(
            QStringLiteral("aa_picfile"), EndpointContext::text(request, "fldcontent"), &why);
        // The three steps depend on this order: translate, update, then normalise the flags of the
        // row just written. The first to fail stops the rest and leaves its reason in why.
        if (!set ||
            !m_context.execFragment(QStringLiteral("update aa_picfile set %1 where picfileid = ?").arg(*set),
                                    {*tbid}, &why) ||
            !AttachmentStore::normaliseFlags(m_context, *tbid, &why))
            return EndpointContext::refused(postResult(why, *tbid));
        return EndpointContext::done(postResult(QString(), *tbid));
    }
    // The delete of the gallery, with the right of the kind of record the file belongs to.
    const QString right =
        m_context.scalar(QStringLiteral("select referbilltype from aa_picfile where picfileid = ?"), {*tbid})
                    .toInt() == 1
            ? QStringLiteral("0100405")
            : QStringLiteral("0101005");
    if (!m_context.callerHolds(right))
        return EndpointContext::refused(postResult(WritePolicy::rightRefusal({right}), *tbid));
    if (!AttachmentStore::removeRow(m_context, *tbid, &why))
        return EndpointContext::refused(postResult(why, *tbid));
    return EndpointContext::done(postResult(QString(), *tbid));
}

EndpointOutcome FileEndpoints::backup(const JsonValue &request)
{
    // The operator is the session's, whatever the body says or leaves out.
    const std::optional<qint64> opId = m_context.caller().opId;
    const std::optional<qint64> loginFlag = EndpointContext::whole(request, "loginflag", 0);
    if (!opId || !loginFlag)
        return backupResult(kFileBadRequest, QString(), false);
    const QDir folder(backupFolder());
    const QString stamp = ServerClock::now().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    // The stamp has a resolution of one second. A second backup at 09:30:05 on 2 January 2025
    // finds delivery-20250102-093005.db taken and becomes delivery-20250102-093005-2.db.
    QString name = QStringLiteral("delivery-%1.db").arg(stamp);
    for (int n = 2; QFileInfo::exists(folder.filePath(name)); ++n)
        name = QStringLiteral("delivery-%1-%2.db").arg(stamp).arg(n);
    QString why;
    if (!vacuumInto(m_context.db().file(), folder.filePath(name), &why))
        return backupResult(why, QString(), false);
    // Logged only after the copy succeeded, so the row names a file that was really made. The copy
    // itself does not contain this row.
    if (!m_context.log(0, 0, int(*loginFlag), *opId, QString(), QStringLiteral("备份数据：") + name, &why))
        return backupResult(why, QString(), false);
    return backupResult(QString(), name, true);
}
