/*
 * Starts the delivery server and, unless it is turned off, a time responder beside it, then runs
 * the event loop. The exit code is 0 for requested help, 2 for unusable arguments and 1 when
 * either service fails to start.
 */
#include "server/DeliveryServer.h"
#include "server/net/SntpResponder.h"
#include "server/store/ServerSettings.h"

#include <QCoreApplication>

#include <cstdio>

// delivery-server: the reference server for the delivery-note client.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("delivery-server"));

    QString message;
    bool helpAsked = false;
    const std::optional<ServerSettings> settings =
        ServerSettings::fromArguments(QCoreApplication::arguments(), &message, &helpAsked);
    if (!settings) {
        std::fputs(qPrintable(message + u'\n'), helpAsked ? stdout : stderr);
        return helpAsked ? 0 : 2;
    }

    DeliveryServer server(*settings);
    QString error;
    if (!server.start(&error)) {
        std::fprintf(stderr, "delivery-server: %s\n", qPrintable(error));
        return 1;
    }
    SntpResponder sntp;
    QHostAddress sntpAddress(settings->host);
    // A host that is not a literal IP address, such as a name, gives a null address, and the
    // responder then uses the loopback address.
    if (sntpAddress.isNull())
        sntpAddress = QHostAddress::LocalHost;
    // A negative port leaves the time responder off.
    if (settings->sntpPort >= 0 && !sntp.start(sntpAddress, quint16(settings->sntpPort), &error)) {
        std::fprintf(stderr, "delivery-server: %s\n", qPrintable(error));
        return 1;
    }
    // Scripts and tests wait for this line to learn the port.
    std::printf("listening on %s:%u\n", qPrintable(settings->host), unsigned(server.port()));
    // Output to a pipe is buffered, so without the flush a waiting script might not see the line
    // while the event loop runs.
    std::fflush(stdout);
    return app.exec();
}
