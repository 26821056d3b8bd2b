#pragma once

#include <QString>

// Login passwords as the server keeps them: libsodium's crypto_pwhash_str text (Argon2id
// with the interactive limits, salt and parameters included), never the password itself.
class PasswordHash
{
public:
    // Interactive: what the server stores. Minimal: libsodium's lowest limits, for the demo
    // data of test servers only, which would otherwise spend most of their start on it.
    enum class Cost
    {
        Interactive,
        Minimal
    };

    // The hash of a password (UTF-8); empty when libsodium cannot make one (out of
    // memory). Every call draws a new salt.
    static QString make(const QString &password, Cost cost = Cost::Interactive);
    // Whether the password is the one the hash was made from; false for an empty or
    // malformed hash.
    static bool verify(const QString &hash, const QString &password);
};
