#pragma once

#include <QString>

// config.ini in the program folder, section [Other]: the one-off permission for a second
// instance and the login remembered by "记住密码". The password is kept sealed
// (SecretStore); a plain one written by an earlier version is still read.
class ClientConfigIni
{
public:
    struct Remembered
    {
        int dbid = 0;
        QString dbname;
        int myid = 0;
        QString myname;
        QString mypwd; // plain
    };

    static QString fileName(); // AppDir + "/config.ini"

    // "MoreSoft" as an integer, 0 when absent or no integer.
    static int moreSoft();
    static void setMoreSoft(int value);

    static Remembered remembered();
    // Writes the five keys; the password sealed.
    static void setRemembered(const Remembered &login);

    // The installation's own settings, each in a section of its own: the key that update
    // programs must be signed with ([Update] PublicKey, Base64) and the network time
    // server ([Time] Server, "host" or "host:port"). Empty when not set.
    static QString updatePublicKey();
    static QString timeServer();

    // Any integer key of [Other]; the fallback when absent or no integer.
    static int readInt(const QString &key, int fallback = 0);
    static QString readText(const QString &key);
    static void writeText(const QString &key, const QString &value);
};
