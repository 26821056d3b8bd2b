/*
 * Answers a small set of fixed GET paths from the server settings and a few files. Control runs
 * from answer, which splits on the update folder's prefix, to lookup for plain-text address
 * replies or to download for the descriptor, notes, program and signature. Paths are matched
 * exactly past that split, and whatever matches nothing ends in a 404. Nothing is cached between
 * requests: files are read and the signature is computed each time one is asked for.
 */
#include "server/net/SitePaths.h"

#include "platform/json/JsonValue.h"
#include "platform/json/JsonWriter.h"
#include "platform/net/Base64.h"

#include <QFile>

#include <sodium.h>

#include <mutex>

namespace {
const QByteArray kText = QByteArrayLiteral("text/plain;charset=UTF-8");
const QByteArray kJson = QByteArrayLiteral("application/json;charset=UTF-8");
const QByteArray kBinary = QByteArrayLiteral("application/octet-stream");
const QString kUpdateFolder = QStringLiteral("/down/upload/soft/x86/9.2/c/");

SitePaths::Reply text(const QString &body, int status = 200)
{
    return SitePaths::Reply{body.toUtf8(), kText, status};
}

SitePaths::Reply notFound()
{
    return text(QStringLiteral("not found"), 404);
}

// A socket listening on both protocols can report an IPv4 caller as an IPv4-mapped IPv6 address.
// Such a caller is written in dotted form, and a real IPv6 address keeps its own text.
QString callerAddress(const QHostAddress &caller)
{
    bool v4 = false;
    const quint32 ip = caller.toIPv4Address(&v4);
    return v4 ? QHostAddress(ip).toString() : caller.toString();
}

bool sitePathsSodiumReady()
{
    static std::once_flag once;
    static bool ready = false;
    // sodium_init returns 0 the first time, 1 when already initialised and -1 on failure, so 1
    // counts as ready too. The outcome is kept for the process: a failure is not tried again.
    std::call_once(once, [] { ready = sodium_init() >= 0; });
    return ready;
}

// An empty file is a success with empty bytes. After a read error the result is false, though out
// may already hold part of the file.
bool readFile(const QString &path, QByteArray *out)
{
    if (path.isEmpty())
        return false;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    *out = f.readAll();
    return f.error() == QFileDevice::NoError;
}
} // namespace

// Only prefixes are tested here, so a path such as /api/other is taken on and then gets its 404
// from lookup.
bool SitePaths::handles(bool get, const QString &path)
{
    if (!get)
        return false;
    return path.startsWith(QLatin1String("/testip.html")) || path.startsWith(QLatin1String("/api/")) ||
           path.startsWith(QLatin1String("/down/"));
}

SitePaths::Reply SitePaths::answer(const QString &path, const QUrlQuery &query,
                                   const QHostAddress &caller) const
{
    // For /down/upload/soft/x86/9.2/c/clt.ini, download receives just clt.ini.
    if (path.startsWith(kUpdateFolder))
        return download(path.mid(kUpdateFolder.size()));
    return lookup(path, query, caller);
}

SitePaths::Reply SitePaths::lookup(const QString &path, const QUrlQuery &query,
                                   const QHostAddress &caller) const
{
    if (path == QLatin1String("/testip.html"))
        return text(QStringLiteral("ip:") + m_settings.siteDemoAddress);
    // A configured WAN address wins over the one the connection shows.
    if (path == QLatin1String("/api/getmywanip.php"))
        return text(QStringLiteral("ip:") + (m_settings.siteWanAddress.isEmpty()
                                                 ? callerAddress(caller)
                                                 : m_settings.siteWanAddress));
    if (path != QLatin1String("/api/getwanip.php"))
        return notFound();

    // A missing key reads as an empty string, so the checks below refuse absent and empty
    // parameters alike. The softid must parse as an integer, but its value plays no further part.
    auto value = [&query](const char *key) {
        return query.queryItemValue(QLatin1String(key), QUrl::FullyDecoded);
    };
    bool softIdOk = false;
    value("softid").toInt(&softIdOk);
    if (value("type") != QLatin1String("2") || !softIdOk || value("version").isEmpty() ||
        value("accountname").isEmpty())
        return text(QStringLiteral("error:bad query"), 400);
    const auto it = m_settings.siteAccounts.constFind(value("accountname"));
    // An account listed with an empty address counts as not registered; otherwise the reply would
    // be a bare "ip:".
    if (it == m_settings.siteAccounts.cend() || it->isEmpty())
        return text(QStringLiteral("error:account not registered"), 404);
    return text(QStringLiteral("ip:") + *it);
}

// The requested name is only compared with fixed names and never becomes part of a file path.
SitePaths::Reply SitePaths::download(const QString &file) const
{
    if (file == QLatin1String("clt.ini")) {
        JsonValue d = JsonValue::object();
        // The setting picks the JSON type of the version: 92 goes out as "92" or as 92.
        d.insert(QStringLiteral("version"), m_settings.updateVersionAsText
                                                ? JsonValue(QString::number(m_settings.updateVersion))
                                                : JsonValue::number(m_settings.updateVersion));
        d.insert(QStringLiteral("title"), m_settings.updateTitle);
        d.insert(QStringLiteral("content"), m_settings.updateContent);
        return Reply{JsonWriter::write(d), kJson, 200};
    }
    // A sample of the update notes the new client brings into its program folder.
    if (file == QLatin1String("TP_updatelog9.2.txt")) {
        QByteArray notes;
        return readFile(QStringLiteral(":/server/TP_updatelog9.2.txt"), &notes) ? Reply{notes, kText, 200}
                                                                                : notFound();
    }
    const bool program = file == QLatin1String("cltupdate.exe");
    const bool signature = file == QLatin1String("cltupdate.exe.sig");
    if (!program && !signature)
        return notFound();
    // Program and signature both start from the same file, so the signature covers the bytes on
    // disk at the time of its own request.
    QByteArray bytes;
    if (!readFile(m_settings.updateProgramFile, &bytes))
        return notFound();
    if (program)
        return Reply{bytes, kBinary, 200};

    QByteArray keyText;
    if (!readFile(m_settings.updateKeyFile, &keyText))
        return notFound();
    // The key file holds Base64 text. A key that does not decode to the right length makes sign
    // return nothing, which becomes a 404.
    const QByteArray sig = sign(bytes, Base64::decode(QByteArrayView(keyText)));
    return sig.isEmpty() ? notFound() : Reply{sig, kBinary, 200};
}

QByteArray SitePaths::sign(const QByteArray &bytes, const QByteArray &secretKey)
{
    if (!sitePathsSodiumReady() || secretKey.size() != crypto_sign_SECRETKEYBYTES)
        return QByteArray();
    // A detached signature has a fixed length, so the buffer is sized beforehand and no length is
    // asked back.
    QByteArray sig(crypto_sign_BYTES, '\0');
    if (crypto_sign_detached(reinterpret_cast<unsigned char *>(sig.data()), nullptr,
                             reinterpret_cast<const unsigned char *>(bytes.constData()),
                             static_cast<unsigned long long>(bytes.size()),
                             reinterpret_cast<const unsigned char *>(secretKey.constData())) != 0)
        return QByteArray();
    return sig;
}
