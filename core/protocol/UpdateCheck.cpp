/*
 * Compares the site's update descriptor with the running client and starts a downloaded update
 * program once its signature verifies. FetchUpdateInfo gets the descriptor and ReadUpdateInfo
 * stores its texts in the session before comparing versions. RunUpgrader is a separate step that
 * works from the session's UpgraderPath: it verifies the file first and only then passes it to the
 * launcher, or to QProcess if none is set. The launcher is shared between threads and guarded by
 * g_launcherMutex.
 */
#include "core/protocol/UpdateCheck.h"

#include "core/session/ErrorLog.h"
#include "core/runtime/MessageSink.h"
#include "core/protocol/ServerReply.h"
#include "core/session/Session.h"
#include "core/session/SiteLookups.h"
#include "core/UpdateKeyBuilt.h"
#include "platform/json/JsonReader.h"
#include "platform/net/Base64.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QProcess>

#include <sodium.h>

#include <mutex>

namespace {
QMutex g_launcherMutex;
UpgraderLauncher g_launcher;

bool sodiumReady()
{
    static std::once_flag once;
    static bool ready = false;
    // sodium_init returns 1 when the library was already initialised, which is success too; only a
    // negative value is failure. The outcome is kept for the life of the process.
    std::call_once(once, [] { ready = sodium_init() >= 0; });
    return ready;
}

// The member as text (a string's characters, a number's digits), or an error.
bool memberText(const JsonValue &object, const char *key, QString &out, QString &error)
{
    const JsonValue *v = object.find(QLatin1String(key));
    if (!v) {
        error = QStringLiteral("update descriptor has no \"%1\"").arg(QLatin1String(key));
        return false;
    }
    if (!v->isString() && !v->isNumber()) {
        error = QStringLiteral("update descriptor: \"%1\" is no text").arg(QLatin1String(key));
        return false;
    }
    out = v->text();
    return true;
}

// Every obstacle counts as a failed check: a missing file, a key or signature of the wrong size,
// or a read error.
bool verifySignature(const QString &programPath, const QString &signaturePath)
{
    if (!sodiumReady())
        return false;
    const QByteArray key = Base64::decode(QStringView(session().UpdatePublicKey));
    if (key.size() != crypto_sign_PUBLICKEYBYTES)
        return false;
    QFile sigFile(signaturePath);
    if (!sigFile.open(QIODevice::ReadOnly))
        return false;
    // One byte more than a signature is asked for, so a file that is too long shows up as a wrong
    // size instead of being cut to fit.
    const QByteArray signature = sigFile.read(crypto_sign_BYTES + 1);
    if (signature.size() != crypto_sign_BYTES)
        return false;
    QFile program(programPath);
    if (!program.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = program.readAll();
    // readAll reports no failure itself and may return only part of the file, so the error state
    // is checked before the bytes are used.
    if (program.error() != QFileDevice::NoError)
        return false;
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char *>(signature.constData()),
                                       reinterpret_cast<const unsigned char *>(bytes.constData()),
                                       static_cast<unsigned long long>(bytes.size()),
                                       reinterpret_cast<const unsigned char *>(key.constData())) == 0;
}
} // namespace

int ReadUpdateInfo(const QString &descriptor)
{
    if (!descriptor.contains(QLatin1String("version")))
        return int(UpdateInfo::Unreadable);
    auto fail = [](const QString &error) {
        WriteErrorLog(0, -1, 0, ErrorCode::UpdateCheck, error);
        return int(UpdateInfo::Unreadable);
    };
    QString error;
    const std::optional<JsonValue> json = JsonReader::parse(descriptor, &error);
    // A text that parses but is, say, an array leaves no parser error, hence the message of its
    // own.
    if (!json || !json->isObject())
        return fail(error.isEmpty() ? QStringLiteral("update descriptor is no JSON object") : error);

    Session &s = session();
    QString text;
    if (!memberText(*json, "version", text, error))
        return fail(error);
    // Stored at once: if "title" turns out to be missing, the session already holds the new
    // version text.
    s.UpdateVersion = text;
    if (!memberText(*json, "title", text, error))
        return fail(error);
    s.UpdateTitle = text;
    if (!memberText(*json, "content", text, error))
        return fail(error);
    s.UpdateContent = text;

    const std::optional<qint64> version = ServerReply::toWhole(s.UpdateVersion);
    if (!version)
        return fail(QStringLiteral("'%1' is not a valid integer value").arg(s.UpdateVersion));
    // Compared as numbers: version "12" against serial 9 is newer, although as text "12" sorts
    // before "9". An equal version is up to date.
    return int(*version > s.UpdateSerial ? UpdateInfo::NewerExists : UpdateInfo::UpToDate);
}

int FetchUpdateInfo()
{
    return ReadUpdateInfo(HttpGetText(session().UpdateIniUrl));
}

QString BuiltInUpdatePublicKey()
{
    return QStringLiteral(DELIVERY_UPDATE_PUBLIC_KEY_TEXT);
}

QString UpdateSignaturePath(const QString &programPath)
{
    return programPath + QStringLiteral(".sig");
}

bool VerifyUpdateProgram(const QString &programPath, const QString &signaturePath)
{
    if (verifySignature(programPath, signaturePath))
        return true;
    // Deleted before the message, which waits for the user, so the files do not lie there while
    // the box is open.
    QFile::remove(programPath);
    QFile::remove(signaturePath);
    MessageSink::instance().information(
        QStringLiteral("更新程序的数字签名校验失败，已删除该文件，请重新下载更新！"));
    return false;
}

void SetUpgraderLauncher(UpgraderLauncher launcher)
{
    QMutexLocker lock(&g_launcherMutex);
    g_launcher = std::move(launcher);
}

void RunUpgrader()
{
    const Session &s = session();
    // isFile is false for a missing path and for a directory, so neither reaches the check below,
    // which would delete and report.
    if (s.SkipUpgrader || s.UpgraderPath.isEmpty() || !QFileInfo(s.UpgraderPath).isFile())
        return;
    if (!VerifyUpdateProgram(s.UpgraderPath, UpdateSignaturePath(s.UpgraderPath)))
        return;
    UpgraderLauncher launcher;
    {
        // Copied under the lock but called after it is released, so a launcher may itself call
        // SetUpgraderLauncher without deadlocking.
        QMutexLocker lock(&g_launcherMutex);
        launcher = g_launcher;
    }
    if (launcher)
        launcher(s.UpgraderPath);
    else
        QProcess::startDetached(s.UpgraderPath, {});
}
