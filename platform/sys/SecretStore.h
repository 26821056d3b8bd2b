#pragma once

#include <QString>

// Secrets the client keeps on disk (a remembered password, a saved access code) are
// sealed with a key that only the current user can read: libsodium secretbox, the key
// in a file of mode 0600 in the user's config folder, made at first use. The stored
// form is Base64 text of nonce and sealed bytes. A stored value that does not open with
// the key is taken as a plain value written by an earlier version.
class SecretStore
{
public:
    // Sealed Base64 text; the empty text stays empty. Empty also when no key can be
    // had (the folder cannot be written): nothing is then stored in clear.
    static QString protect(const QString &plain);
    // The plain value of a stored text, or the stored text itself when it does not open.
    static QString unprotect(const QString &stored);
    // True and the plain value when the stored text opens with the key.
    static bool tryUnprotect(const QString &stored, QString *plain);

    // Where the key lives: <config folder>/delivery-client/secret.key by default.
    static QString keyFile();
    // Tests point the store at a key file of their own; the empty text restores the default.
    static void setKeyFile(const QString &path);
};
