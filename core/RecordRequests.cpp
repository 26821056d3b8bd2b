/*
 * Fetches rows from the server into a memory table and records the paging figures in the session.
 * The request's reply carries the rows as Base64 text, which LoadDataContent() decodes and loads.
 */
#include "core/RecordRequests.h"

#include "core/Endpoints.h"
#include "core/ServerRequest.h"
#include "core/Session.h"
#include "platform/data/MemTable.h"
#include "platform/data/PayloadReader.h"
#include "platform/net/Base64.h"

bool LoadDataContent(MemTable &table, const QString &datacontent, QString *error)
{
    table.close();
    const QByteArray stream = Base64::decode(datacontent.toLatin1());
    // An empty result returns before the reader runs, so error is left untouched.
    if (stream.isEmpty())
        return false;
    if (!PayloadReader::load(table, stream, error)) {
        table.close();
        return false;
    }
    table.first();
    return true;
}

void SrvGetPackData(MemTable &table, HttpClient &client, int flag, const QString &tablename,
                    const QString &fldname, const QString &sort, int curpage, const QString &condition)
{
    Session &s = session();
    table.close();
    // Cleared before the request, so a failed read does not leave the figures of an earlier one.
    s.DataPage = 0;
    s.DataCount = 0;
    try {
        ServerRequest request(Endpoint::AA_GetPackData);
        request.number(QStringLiteral("flag"), flag)
            .text(QStringLiteral("tablename"), tablename)
            .text(QStringLiteral("fldname"), fldname)
            .text(QStringLiteral("sort"), sort)
            .number(QStringLiteral("curpage"), curpage)
            .text(QStringLiteral("condition"), condition);
        ServerReply reply = request.post(client);
        QString content;
        if (!reply.readText(QStringLiteral("datacontent"), content))
            return;
        if (!LoadDataContent(table, content))
            return;
        int page = 0;
        int count = 0;
        // A failed read stops the reply: without a usable datapage, datacount is not read either
        // and both stay 0.
        if (reply.readInt(QStringLiteral("datapage"), page))
            s.DataPage = page;
        if (reply.readInt(QStringLiteral("datacount"), count))
            s.DataCount = count;
    } catch (...) {
        // Exceptions end here; the caller sees a closed table.
        table.close();
    }
}
