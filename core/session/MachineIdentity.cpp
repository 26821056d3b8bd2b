/*
 * Builds the texts that describe this computer and program. GetMachineText joins the host name,
 * adapter hash, system and version into one string with "@" before each part, and
 * GetClientAddressText pairs the local address with the one the site lookup gives. The hash and
 * version rules sit in MacHashOf and FormatExeVersion, which work on their arguments alone and
 * give the same result for the same input on any machine.
 */
#include "core/session/MachineIdentity.h"

#include "core/session/Session.h"
#include "core/session/SiteLookups.h"

#include <QCryptographicHash>
#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkInterface>
#include <QSysInfo>
#include <QUuid>

#include <cerrno>

#ifndef DELIVERY_FILE_VERSION
#define DELIVERY_FILE_VERSION ""
#endif

QString GetHostNameText()
{
    return QHostInfo::localHostName();
}

QString GetLocalAddress()
{
    const QString host = GetHostNameText();
    if (host.isEmpty())
        return QString();
    // fromName blocks the calling thread until the lookup has finished.
    const QHostInfo info = QHostInfo::fromName(host);
    for (const QHostAddress &a : info.addresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol)
            return a.toString();
    return QString();
}

QString GetClientAddressText()
{
    // Without a WAN address the brackets are left out as well.
    const QString wan = GetWanAddress();
    return GetLocalAddress() + (wan.isEmpty() ? QString() : QLatin1Char('[') + wan + QLatin1Char(']'));
}

QString MacHashOf(const QStringList &hardwareAddresses)
{
    for (const QString &address : hardwareAddresses) {
        const QStringList parts = address.split(QLatin1Char(':'));
        if (parts.size() != 6)
            continue;
        QByteArray bytes;
        bool ok = true;
        for (const QString &p : parts) {
            const uint b = p.toUInt(&ok, 16);
            // toUInt also accepts a single digit, so the length is checked too. Leaving the loop
            // here keeps bytes shorter than six, which the test below rejects.
            if (!ok || p.size() != 2)
                break;
            bytes.append(char(b));
        }
        // Six zero bytes count as no address, and the next adapter is tried.
        if (!ok || bytes.size() != 6 || bytes.count('\0') == 6)
            continue;
        // The bytes are written out again in upper case with hyphens before hashing, so "1a" and
        // "1A" in the input give the same digest.
        const QString text =
            QString::asprintf("%02X-%02X-%02X-%02X-%02X-%02X", uchar(bytes[0]), uchar(bytes[1]),
                              uchar(bytes[2]), uchar(bytes[3]), uchar(bytes[4]), uchar(bytes[5]));
        return QString::fromLatin1(
            QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex().toUpper());
    }
    return QString::number(ENODEV);
}

QString GetMacHash()
{
    QStringList addresses;
    for (const QNetworkInterface &i : QNetworkInterface::allInterfaces())
        if (!i.flags().testFlag(QNetworkInterface::IsLoopBack))
            addresses << i.hardwareAddress();
    return MacHashOf(addresses);
}

QString FormatExeVersion(const QString &version)
{
    if (version.isEmpty())
        return QStringLiteral("()");
    const QStringList parts = version.split(QLatin1Char('.'));
    if (parts.size() > 4)
        return QStringLiteral("1.0.0.0");
    // Parts the text lacks stay 0: "9.2" becomes "9.2.0.0000".
    int n[4] = {0, 0, 0, 0};
    for (int i = 0; i < int(parts.size()); ++i) {
        bool ok = false;
        n[i] = parts[i].toInt(&ok);
        // Each part must fit in 16 bits; 65536 makes the whole version unreadable.
        if (!ok || n[i] < 0 || n[i] > 0xFFFF)
            return QStringLiteral("1.0.0.0");
    }
    return QString::asprintf("%d.%d.%d.%04d", n[0], n[1], n[2], n[3]);
}

QString GetExeVersionText()
{
    return FormatExeVersion(QStringLiteral(DELIVERY_FILE_VERSION));
}

QString GetMachineText()
{
    const QString system = QSysInfo::prettyProductName() + QLatin1Char(' ') + QSysInfo::kernelType() +
                           QLatin1Char(' ') + QSysInfo::kernelVersion();
    return QLatin1Char('@') + GetHostNameText() + QLatin1Char('@') + GetMacHash() + QLatin1Char('@') +
           system + QLatin1Char('@') + GetExeVersionText() + QStringLiteral("(Build") +
           QString::number(session().ClientBuild) + QLatin1Char(')');
}

QString IntText(int number)
{
    return QString::number(number);
}

QString NewGuidText()
{
    // QUuid writes its hex digits in lower case, hence toUpper.
    return QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
}
