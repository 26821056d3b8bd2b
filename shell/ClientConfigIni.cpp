/*
 * Reads and writes config.ini through a short-lived QSettings object in each accessor, so no
 * settings are cached here between calls. The general accessors prefix keys with the [Other]
 * section, while the update key and time server come from sections of their own. The file's path
 * depends on the session's AppDir, which must be set before the first call.
 */
#include "shell/ClientConfigIni.h"

#include "core/session/Session.h"
#include "platform/sys/SecretStore.h"

#include <QSettings>

namespace {

const QString kSection = QStringLiteral("Other/");

} // namespace

QString ClientConfigIni::fileName()
{
    return session().AppDir + QStringLiteral("/config.ini");
}

// The value is parsed from its text: " 12 " gives 12, while "abc" or an empty value gives the
// fallback.
int ClientConfigIni::readInt(const QString &key, int fallback)
{
    QSettings ini(fileName(), QSettings::IniFormat);
    const QVariant value = ini.value(kSection + key);
    if (!value.isValid())
        return fallback;
    bool ok = false;
    const int n = value.toString().trimmed().toInt(&ok);
    return ok ? n : fallback;
}

QString ClientConfigIni::readText(const QString &key)
{
    QSettings ini(fileName(), QSettings::IniFormat);
    return ini.value(kSection + key).toString();
}

void ClientConfigIni::writeText(const QString &key, const QString &value)
{
    QSettings ini(fileName(), QSettings::IniFormat);
    ini.setValue(kSection + key, value);
    // Flushes the change to disk now instead of leaving it to QSettings' own timing.
    ini.sync();
}

QString ClientConfigIni::updatePublicKey()
{
    QSettings ini(fileName(), QSettings::IniFormat);
    return ini.value(QStringLiteral("Update/PublicKey")).toString().trimmed();
}

QString ClientConfigIni::timeServer()
{
    QSettings ini(fileName(), QSettings::IniFormat);
    return ini.value(QStringLiteral("Time/Server")).toString().trimmed();
}

int ClientConfigIni::moreSoft()
{
    return readInt(QStringLiteral("MoreSoft"), 0);
}

void ClientConfigIni::setMoreSoft(int value)
{
    writeText(QStringLiteral("MoreSoft"), QString::number(value));
}

ClientConfigIni::Remembered ClientConfigIni::remembered()
{
    Remembered r;
    r.dbid = readInt(QStringLiteral("dbid"), 0);
    r.dbname = readText(QStringLiteral("dbname"));
    r.myid = readInt(QStringLiteral("myid"), 0);
    r.myname = readText(QStringLiteral("myname"));
    // Must mirror setRemembered, which seals the password with protect before storing it.
    r.mypwd = SecretStore::unprotect(readText(QStringLiteral("mypwd")));
    return r;
}

// One QSettings object takes all five values, so they reach the file with a single sync.
void ClientConfigIni::setRemembered(const Remembered &login)
{
    QSettings ini(fileName(), QSettings::IniFormat);
    ini.setValue(kSection + QStringLiteral("dbid"), QString::number(login.dbid));
    ini.setValue(kSection + QStringLiteral("dbname"), login.dbname);
    ini.setValue(kSection + QStringLiteral("myid"), QString::number(login.myid));
    ini.setValue(kSection + QStringLiteral("myname"), login.myname);
    ini.setValue(kSection + QStringLiteral("mypwd"), SecretStore::protect(login.mypwd));
    ini.sync();
}
