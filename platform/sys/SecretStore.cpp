/*
 * Seals texts with libsodium's secretbox under a key read from its file for each call. protect()
 * makes the key file when there is none; tryUnprotect() only reads it, and unprotect() falls back
 * to the stored text when that fails. One mutex guards the key file within the process, another
 * the path override; between processes, the exclusive creation of the file decides whose key is
 * used.
 */
#include "platform/sys/SecretStore.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QStandardPaths>

#include <sodium.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Guards the key file's creation; the override has a lock of its own.
QMutex &keyMutex()
{
    static QMutex m;
    return m;
}

QMutex &overrideMutex()
{
    static QMutex m;
    return m;
}

QString &keyFileOverride()
{
    static QString path;
    return path;
}

bool sodiumReady()
{
    // sodium_init() gives 1 when the library was already set up, so only a negative result is a
    // failure.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

bool readKey(const QString &path, QByteArray *key)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // One byte more than the key is asked for, so that a longer file shows: a 32-byte key must
    // give 32 bytes, not 33.
    const QByteArray bytes = f.read(crypto_secretbox_KEYBYTES + 1);
    if (bytes.size() != int(crypto_secretbox_KEYBYTES))
        return false;
    *key = bytes;
    return true;
}

// Made with O_EXCL and mode 0600 from the first byte on, so the key is never readable by
// others, and two processes that start together agree on one key.
bool createKey(const QString &path, QByteArray *key)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0)
        return false;
    QByteArray bytes(int(crypto_secretbox_KEYBYTES), '\0');
    randombytes_buf(bytes.data(), size_t(bytes.size()));
    const ssize_t written = ::write(fd, bytes.constData(), size_t(bytes.size()));
    ::fsync(fd);
    ::close(fd);
    // A partial file must not stay: readKey() would refuse its length, and O_EXCL would keep a new
    // key from being made in its place.
    if (written != bytes.size()) {
        QFile::remove(path);
        return false;
    }
    *key = bytes;
    return true;
}

bool loadKey(QByteArray *key, bool create)
{
    if (!sodiumReady())
        return false;
    const QString path = SecretStore::keyFile();
    QMutexLocker lock(&keyMutex());
    if (readKey(path, key))
        return true;
    // Opening a value makes no key, since a new one could not open what an earlier key sealed.
    if (!create)
        return false;
    if (createKey(path, key))
        return true;
    return readKey(path, key); // another process made it meanwhile
}

} // namespace

QString SecretStore::keyFile()
{
    {
        QMutexLocker lock(&overrideMutex());
        if (!keyFileOverride().isEmpty())
            return keyFileOverride();
    }
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/delivery-client/secret.key");
}

void SecretStore::setKeyFile(const QString &path)
{
    QMutexLocker lock(&overrideMutex());
    keyFileOverride() = path;
}

QString SecretStore::protect(const QString &plain)
{
    if (plain.isEmpty())
        return QString();
    QByteArray key;
    if (!loadKey(&key, true))
        return QString();
    const QByteArray message = plain.toUtf8();
    // The layout is nonce (24 bytes), then authentication tag (16) and encrypted text: 5 bytes of
    // UTF-8 give 45 bytes, which are 60 characters of Base64.
    QByteArray sealed(int(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) + message.size(), '\0');
    auto *nonce = reinterpret_cast<unsigned char *>(sealed.data());
    // Each call draws a new nonce, as secretbox must not use one twice with the same key; the same
    // text therefore seals to a different value each time. The nonce is no secret and is stored
    // for opening.
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char *>(message.constData()),
                          static_cast<unsigned long long>(message.size()), nonce,
                          reinterpret_cast<const unsigned char *>(key.constData()));
    sodium_memzero(key.data(), size_t(key.size()));
    return QString::fromLatin1(sealed.toBase64());
}

bool SecretStore::tryUnprotect(const QString &stored, QString *plain)
{
    const QByteArray text = stored.trimmed().toLatin1();
    // Characters outside Latin-1 are lost in the conversion, so the way back differs; such a text
    // cannot be Base64 and is refused.
    if (text.isEmpty() || stored.trimmed() != QString::fromLatin1(text))
        return false;
    const auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return false;
    const QByteArray &sealed = *decoded;
    const int overhead = int(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES);
    // Anything shorter than nonce and tag would make the message size below negative; exactly 40
    // bytes leave an empty message.
    if (sealed.size() < overhead)
        return false;
    QByteArray key;
    if (!loadKey(&key, false))
        return false;
    QByteArray message(sealed.size() - overhead, '\0');
    const auto *nonce = reinterpret_cast<const unsigned char *>(sealed.constData());
    const int rc = crypto_secretbox_open_easy(
        reinterpret_cast<unsigned char *>(message.data()), nonce + crypto_secretbox_NONCEBYTES,
        static_cast<unsigned long long>(sealed.size()) - crypto_secretbox_NONCEBYTES, nonce,
        reinterpret_cast<const unsigned char *>(key.constData()));
    sodium_memzero(key.data(), size_t(key.size()));
    // The tag did not match: another key, altered bytes, or a plain value that happens to be valid
    // Base64.
    if (rc != 0)
        return false;
    if (plain)
        *plain = QString::fromUtf8(message);
    return true;
}

QString SecretStore::unprotect(const QString &stored)
{
    QString plain;
    if (tryUnprotect(stored, &plain))
        return plain;
    // Given back as it was, untrimmed, also when the key file cannot be read; a caller that must
    // tell these cases from an opened value uses tryUnprotect().
    return stored;
}
