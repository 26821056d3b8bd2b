#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

// What the server is told at start: its address, its database, what it answers to the
// link test, how it pages. Defaults suit a demo run on this machine; every one can be
// changed on the command line.
struct ServerSettings
{
    QString host = QStringLiteral("127.0.0.1");
    int port = 6092; // 0: any free port
    QString databaseFile = QStringLiteral("delivery-server.sqlite");
    bool initDemo = false;           // refill the demo data at start
    QString accessCode;              // the code clients must send with the link test; empty by default
    qint64 buildNumber = 2023080701; // compared by the client with its own
    int systemDbVersion = 1;
    int accountDbVersion = 7;
    int pageSize = 100;
    // The folder of the server's files (backups); empty: "files" beside the database.
    // Names that clients send never reach outside it.
    QString fileFolder;

    // The operators of the demo data (--init-demo): an administrator and an ordinary
    // operator. Their passwords are stored only as hashes.
    QString adminName = QStringLiteral("管理员");
    QString adminPassword = QStringLiteral("admin123");
    QString operatorName = QStringLiteral("张晓明");
    QString operatorPassword = QStringLiteral("zxm123");
    // Test servers only (no option sets it): the demo operators' hashes at the lowest cost.
    bool cheapDemoHashes = false;

    // The address-lookup and update site served beside the protocol: the address
    // /testip.html gives, the one /api/getmywanip.php gives (empty: the caller's own), the
    // server addresses registered under account names for /api/getwanip.php, the update
    // descriptor clt.ini ("version" as a JSON number, or a string when asked), and the
    // update program with the file holding the Ed25519 secret key (Base64) that signs it.
    QString siteDemoAddress = QStringLiteral("127.0.0.1");
    QString siteWanAddress;
    QHash<QString, QString> siteAccounts;
    qint64 updateVersion = 18;
    bool updateVersionAsText = false;
    QString updateTitle;
    QString updateContent;
    QString updateProgramFile; // empty: no update program offered
    QString updateKeyFile;

    // Reads the program's arguments (the first is the program). Gives nothing on a bad
    // option or when help was asked for; *message then holds the text to show.
    static std::optional<ServerSettings> fromArguments(const QStringList &arguments, QString *message,
                                                       bool *helpAsked = nullptr);
};
