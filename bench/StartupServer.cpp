/*
 * Starts the server as a child process, reads its port from standard output and kills it on
 * destruction.
 */
#include "bench/StartupServer.h"

#include <QByteArray>

StartupServer::StartupServer()
{
#ifdef DELIVERY_SERVER_PROGRAM
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral(DELIVERY_SERVER_PROGRAM),
                    {QStringLiteral("--host"), QStringLiteral("127.0.0.1"), QStringLiteral("--port"),
                     QStringLiteral("0"), QStringLiteral("--db"), m_dir.filePath(QStringLiteral("server.db")),
                     QStringLiteral("--init-demo")});
    // It names its port once it listens.
    QByteArray line;
    while (m_process.waitForReadyRead(60000)) {
        line += m_process.readAllStandardOutput();
        const qsizetype colon = line.lastIndexOf(':');
        if (line.startsWith("listening on ") && line.endsWith('\n') && colon > 0) {
            m_port = line.mid(colon + 1).trimmed().toInt();
            break;
        }
    }
#endif
}

StartupServer::~StartupServer()
{
    // The process must end before m_dir, destroyed after m_process, removes the database.
    m_process.kill();
    m_process.waitForFinished(5000);
}
