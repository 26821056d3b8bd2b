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

    // What one request may cost: the time every statement of a request may run in all,
    // the rows and bytes of a reply, the size of a request body (enough for the largest
    // attachment in its Base64 form), and how long a request may take to arrive. A small
    // pool of worker threads, each with its own connection, answers the requests, so one
    // slow request does not hold up the others.
    int workerThreads = 4;
    int timeBudgetMs = 10000;
    qint64 maxResultRows = 200000;
    qint64 maxReplyBytes = 96LL * 1024 * 1024;
    // An attachment of 51200 KB arrives as about 72 MB of Base64 text with its line breaks.
    qint64 maxBodyBytes = 80LL * 1024 * 1024;
    int requestTimeoutMs = 30000; // an incomplete request, and an idle connection
    int maxConnections = 256;
    // What one client may hold of the server: connections from one peer address (an idle
    // one makes room for a new one at either cap), the body of a request before a login,
    // the time a large body may add to the time-out, the replies waiting on one
    // connection and the bytes it has not taken yet, the sessions open for one operator
    // (the oldest ends), and the pixels of a picture the server scales.
    int maxConnectionsPerPeer = 128;
    qint64 anonymousBodyBytes = 8 * 1024;
    int maxBodyExtraMs = 60000;
    int maxQueuedReplies = 4;
    qint64 maxUnsentBytes = 16LL * 1024 * 1024;
    int sessionsPerOperator = 32;
    qint64 maxPicturePixels = 50'000'000;
    int sessionIdleMinutes = 24 * 60; // a login session unused this long ends
    int journalEntries = 1000;        // the recent requests kept for tests
    qint64 journalBytes = 32LL * 1024 * 1024;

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
    // UDP port of the SNTP answer on `host` (0 picks one); -1: no time service.
    int sntpPort = -1;

    // Reads the program's arguments (the first is the program). Gives nothing on a bad
    // option or when help was asked for; *message then holds the text to show.
    static std::optional<ServerSettings> fromArguments(const QStringList &arguments, QString *message,
                                                       bool *helpAsked = nullptr);
};
