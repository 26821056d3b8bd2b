/*
 * Fetches one slice of a file's text on a thread and a client of its own. The range goes out as
 * startpos and endpos, and the filecontent of a good reply is put in the caller's slot. The
 * progress handler and the cancel check both hang on the client, so either can end the transfer.
 */
#include "attachments/TDownloadThread.h"

#include "core/protocol/Endpoints.h"
#include "core/protocol/ServerRequest.h"
#include "platform/net/HttpClient.h"

TDownloadThread::TDownloadThread(int partIndex, qint64 startPos, qint64 endPos, const QString &fileUid,
                                 QByteArray *partText)
    : PartIndex(partIndex), StartPos(startPos), EndPos(endPos), FileUid(fileUid), m_partText(partText)
{
}

void TDownloadThread::run()
{
    try {
        HttpClient client;
        client.setTimeouts(HttpClient::kConnectMs, HttpClient::kResponseMs);
        client.setProgress([this](qint64 received, qint64 total) {
            // The check is asked first, so the handler hears nothing more once an abort is wanted.
            bool abort = Aborted && Aborted();
            if (!abort && OnProgress)
                OnProgress(PartIndex, total, received, &abort);
            return !abort;
        });
        if (Aborted)
            client.setCancel(Aborted);
        ServerReply reply = ServerRequest(Endpoint::AA_GetFile_Thread)
                                .text(QStringLiteral("fileflag"), QStringLiteral("1"))
                                .text(QStringLiteral("fileuid"), FileUid)
                                .text(QStringLiteral("getflag"), QStringLiteral("1"))
                                .number(QStringLiteral("startpos"), StartPos)
                                .number(QStringLiteral("endpos"), EndPos)
                                .post(client);
        QString content;
        // Base64 text is plain ASCII, so the Latin-1 conversion loses nothing.
        if (reply.ok() && reply.readText(QStringLiteral("filecontent"), content) && !content.isEmpty())
            *m_partText = content.toLatin1();
    } catch (...) {
        // A part that fails stays empty; the coordinator sees it.
    }
}
