#pragma once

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

    // Reads the program's arguments (the first is the program). Gives nothing on a bad
    // option or when help was asked for; *message then holds the text to show.
    static std::optional<ServerSettings> fromArguments(const QStringList &arguments, QString *message,
                                                       bool *helpAsked = nullptr);
};
