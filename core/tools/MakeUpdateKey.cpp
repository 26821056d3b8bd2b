#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <sodium.h>

// The Ed25519 key pair that signs this build tree's update programs, made once:
//   delivery-updatekey KEYDIR HEADER
// KEYDIR keeps update-secret.key (mode 0600) and update-public.key, Base64 each; an
// existing pair is kept. HEADER receives the public key for the client to build in; it is
// rewritten only when its text changes. The keys live in the build tree and are never
// committed; an installation of its own builds with DELIVERY_UPDATE_PUBLIC_KEY instead.
namespace {

QByteArray readKey(const QString &path, int size)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray key = QByteArray::fromBase64(f.readAll().trimmed());
    return key.size() == size ? key : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &text, QFileDevice::Permissions permissions)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    f.setPermissions(permissions);
    return f.write(text) == text.size() && f.flush();
}

} // namespace

int main(int argc, char **argv)
{
    QTextStream err(stderr);
    if (argc != 3) {
        err << "usage: delivery-updatekey KEYDIR HEADER\n";
        return 2;
    }
    if (sodium_init() < 0) {
        err << "libsodium cannot start\n";
        return 1;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    const QString header = QString::fromLocal8Bit(argv[2]);
    const QString secretPath = dir + QStringLiteral("/update-secret.key");
    const QString publicPath = dir + QStringLiteral("/update-public.key");

    QByteArray secret = readKey(secretPath, crypto_sign_SECRETKEYBYTES);
    QByteArray pub(crypto_sign_PUBLICKEYBYTES, '\0');
    if (secret.isEmpty() ||
        crypto_sign_ed25519_sk_to_pk(reinterpret_cast<unsigned char *>(pub.data()),
                                     reinterpret_cast<const unsigned char *>(secret.constData())) != 0) {
        secret = QByteArray(crypto_sign_SECRETKEYBYTES, '\0');
        crypto_sign_keypair(reinterpret_cast<unsigned char *>(pub.data()),
                            reinterpret_cast<unsigned char *>(secret.data()));
        if (!QDir().mkpath(dir) || !writeFile(secretPath, secret.toBase64() + '\n',
                                              QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
            err << "cannot write " << secretPath << "\n";
            return 1;
        }
    }
    const QByteArray pubText = pub.toBase64();
    if (readKey(publicPath, crypto_sign_PUBLICKEYBYTES) != pub &&
        !writeFile(publicPath, pubText + '\n',
                   QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                       QFileDevice::ReadOther)) {
        err << "cannot write " << publicPath << "\n";
        return 1;
    }

    const QByteArray text =
        "#pragma once\n// Written by the build: the public key of this build tree's update signer.\n"
        "#define DELIVERY_UPDATE_PUBLIC_KEY_TEXT \"" +
        pubText + "\"\n";
    QFile current(header);
    if (current.open(QIODevice::ReadOnly) && current.readAll() == text)
        return 0;
    current.close();
    QDir().mkpath(QFileInfo(header).absolutePath());
    if (!writeFile(header, text,
                   QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                       QFileDevice::ReadOther)) {
        err << "cannot write " << header << "\n";
        return 1;
    }
    return 0;
}
