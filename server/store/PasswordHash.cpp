/*
 * Makes and checks password hashes with libsodium. Both methods start with sodiumReady; without
 * the library make returns an empty text and verify false. As verify refuses an empty hash, the
 * result of a failed make matches no password.
 */
#include "server/store/PasswordHash.h"

#include <sodium.h>

namespace {
bool sodiumReady()
{
    // sodium_init gives 1 when the library was already set up, so only a negative result is
    // failure. The static keeps the first answer.
    static const bool ready = sodium_init() >= 0;
    return ready;
}
} // namespace

QString PasswordHash::make(const QString &password, Cost cost)
{
    if (!sodiumReady())
        return {};
    const QByteArray bytes = password.toUtf8();
    const bool interactive = cost == Cost::Interactive;
    const unsigned long long ops =
        interactive ? crypto_pwhash_OPSLIMIT_INTERACTIVE : crypto_pwhash_OPSLIMIT_MIN;
    const size_t memory = interactive ? crypto_pwhash_MEMLIMIT_INTERACTIVE : crypto_pwhash_MEMLIMIT_MIN;
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, bytes.constData(), quint64(bytes.size()), ops, memory) != 0)
        return {};
    return QString::fromLatin1(out);
}

bool PasswordHash::verify(const QString &hash, const QString &password)
{
    if (!sodiumReady())
        return false;
    const QByteArray text = hash.toLatin1();
    // crypto_pwhash_STRBYTES counts the closing NUL, so a text of that length is already too long.
    if (text.isEmpty() || text.size() >= crypto_pwhash_STRBYTES)
        return false;
    const QByteArray bytes = password.toUtf8();
    return crypto_pwhash_str_verify(text.constData(), bytes.constData(), quint64(bytes.size())) == 0;
}
