#pragma once

#include "server/store/ServerSettings.h"

#include <QByteArray>
#include <QHostAddress>
#include <QString>
#include <QUrlQuery>

// The address-lookup and update site, served over plain HTTP GET beside the protocol:
//   /testip.html                        "ip:" + the demonstration server's address
//   /api/getmywanip.php                 "ip:" + the caller's public address
//   /api/getwanip.php?type=2&softid=&version=&accountname=
//                                       "ip:" + the address registered for the account
//   /down/upload/soft/x86/9.2/c/clt.ini the update descriptor {"version","title","content"}
//   .../c/cltupdate.exe                 the update program's bytes
//   .../c/cltupdate.exe.sig             its detached Ed25519 signature (64 bytes)
//   .../c/TP_updatelog9.2.txt           a sample of the update notes (UTF-8 with its BOM)
// A lookup that finds nothing answers without "ip:".
class SitePaths
{
public:
    struct Reply
    {
        QByteArray body;
        QByteArray contentType;
        int status = 200;
    };

    explicit SitePaths(const ServerSettings &settings) : m_settings(settings) {}

    // A GET whose path starts with "/testip.html", "/api/" or "/down/".
    static bool handles(bool get, const QString &path);

    Reply answer(const QString &path, const QUrlQuery &query, const QHostAddress &caller) const;

    // The detached signature of the bytes by a 64-byte Ed25519 secret key; empty on failure.
    static QByteArray sign(const QByteArray &bytes, const QByteArray &secretKey);

private:
    Reply lookup(const QString &path, const QUrlQuery &query, const QHostAddress &caller) const;
    Reply download(const QString &file) const;

    const ServerSettings &m_settings;
};
