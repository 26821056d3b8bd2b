/*
 * Sends the read, insert, update and delete requests for records and turns the replies into table
 * rows or a message. Reads run through ReadPackDataReply and LoadDataContent, which fill the table
 * from the reply's decoded content. Insert and update can follow up with a read that refreshes the
 * caller's table, and such a read also overwrites the session's DataPage and DataCount.
 */
#include "core/protocol/RecordRequests.h"

#include "core/protocol/Endpoints.h"
#include "core/protocol/ServerRequest.h"
#include "core/session/Session.h"
#include "platform/data/MemTable.h"
#include "platform/data/PayloadReader.h"

bool LoadDataContent(MemTable &table, QByteArrayView stream, QString *error)
{
    // Closed before the empty check, so that an empty stream cannot leave the former rows
    // standing.
    table.close();
    if (stream.isEmpty())
        return false;
    if (!PayloadReader::load(table, stream, error)) {
        // Whatever a failed load left behind is dropped.
        table.close();
        return false;
    }
    table.first();
    return true;
}

void SrvGetPackData(MemTable &table, HttpClient &client, int flag, const QString &tablename,
                    const QString &fldname, const QString &sort, int curpage, const QString &condition)
{
    // Callers of this form find the counts in the session alone.
    PackDataCounts counts;
    SrvGetPackData(table, client, flag, tablename, fldname, sort, curpage, condition, counts);
}

void SrvGetPackData(MemTable &table, HttpClient &client, int flag, const QString &tablename,
                    const QString &fldname, const QString &sort, int curpage, const QString &condition,
                    PackDataCounts &counts)
{
    Session &s = session();
    // Old rows and counts go before the request is sent, so a failure at a later step cannot pass
    // them off as the answer.
    table.close();
    s.DataPage = 0;
    s.DataCount = 0;
    counts = {};
    try {
        ServerRequest request(Endpoint::AA_GetPackData);
        request.number(QStringLiteral("flag"), flag)
            .text(QStringLiteral("tablename"), tablename)
            .text(QStringLiteral("fldname"), fldname)
            .text(QStringLiteral("sort"), sort)
            .number(QStringLiteral("curpage"), curpage)
            .text(QStringLiteral("condition"), condition);
        ServerReply reply = request.post(client);
        // A reply without a table leaves the session counts at the 0 set above.
        if (!ReadPackDataReply(table, reply, counts))
            return;
        s.DataPage = counts.pages;
        s.DataCount = counts.rows;
    } catch (...) {
        table.close();
    }
}

bool ReadPackDataReply(MemTable &table, ServerReply &reply, PackDataCounts &counts)
{
    counts = {};
    // The view owns no bytes; the buffer behind it must live until LoadDataContent returns.
    QByteArrayView content;
    if (!reply.readBase64View(QStringLiteral("datacontent"), content))
        return false;
    if (!LoadDataContent(table, content))
        return false;
    int page = 0;
    int count = 0;
    // A count that cannot be read stays 0 and does not fail the read, as the rows are already
    // loaded.
    if (reply.readInt(QStringLiteral("datapage"), page))
        counts.pages = page;
    if (reply.readInt(QStringLiteral("datacount"), count))
        counts.rows = count;
    return true;
}

QString SrvInsert1(QString &message, int reread, MemTable &table, HttpClient &client, const QString &tbname,
                   const QString &fldname, const QString &fldcontent, const QString &condition,
                   const QString &repeat, const QString &tbid, int billflag, int billid, int referbillid,
                   const QString &view)
{
    // Set first, so that an exception before msg is read still returns this text.
    message = QStringLiteral("保存失败！");
    qint64 newId = 0;
    try {
        ServerRequest request(Endpoint::AA_Insert1);
        request.text(QStringLiteral("tbname"), tbname)
            .text(QStringLiteral("fldname"), fldname)
            .text(QStringLiteral("fldcontent"), fldcontent)
            .text(QStringLiteral("condition"), condition)
            .text(QStringLiteral("repeat"), repeat)
            .text(QStringLiteral("tbid"), tbid)
            .number(QStringLiteral("billflag"), billflag)
            .number(QStringLiteral("billid"), billid)
            .number(QStringLiteral("referbillid"), referbillid);
        ServerReply reply = request.post(client);
        if (reply.readText(QStringLiteral("msg"), message))
            reply.readWhole(QStringLiteral("mytbid"), newId);
    } catch (...) {
        // No read back after an exception, even if an id had already arrived.
        newId = 0;
    }
    // With tbid "goodsid" and a new id of 57, the sort is "goodsid asc" and the condition
    // "goodsid=57". If this read fails, the table is left closed and message does not tell of it.
    if (newId > 0 && reread > 0)
        SrvGetPackData(table, client, 0, view, QStringLiteral("*"), tbid + QStringLiteral(" asc"), 1,
                       tbid + QLatin1Char('=') + QString::number(newId));
    return message;
}

QString SrvUpdate1(QString &message, int reread, MemTable &table, HttpClient &client, const QString &tbname,
                   const QString &fldcontent, const QString &checkid, const QString &checkfld,
                   const QString &condition, const QString &view, const QString &key)
{
    ServerRequest request(Endpoint::AA_Update1);
    request.text(QStringLiteral("tbname"), tbname)
        .text(QStringLiteral("fldcontent"), fldcontent)
        .text(QStringLiteral("checkid"), checkid)
        .text(QStringLiteral("checkfld"), checkfld)
        .text(QStringLiteral("condition"), condition);
    message = request.postForMessage(client, QStringLiteral("保存失败！"));
    // An empty message is the sign of success here. The same condition serves the update and the
    // read back, so it has to match the records after their values have changed too.
    if (message.isEmpty() && reread > 0)
        SrvGetPackData(table, client, 0, view, QStringLiteral("*"), key + QStringLiteral(" asc"), 1, condition);
    return message;
}

QString SrvDelete1(QString &message, HttpClient &client, const QString &tbname, const QString &condition)
{
    ServerRequest request(Endpoint::AA_Delete1);
    request.text(QStringLiteral("tbname"), tbname).text(QStringLiteral("condition"), condition);
    message = request.postForMessage(client, QStringLiteral("删除失败！"));
    return message;
}
