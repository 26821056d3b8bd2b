/*
 * Sends a bill's header and lines to the server in one request. forBill derives the table and key
 * names from the bill flag and leaves the header fields, values, pass flag and bill number to be
 * set before post. An empty message from post counts as success.
 */
#include "documents/BillEditRequest.h"

#include "core/protocol/DeltaPack.h"
#include "core/protocol/Endpoints.h"
#include "core/protocol/ServerRequest.h"
#include "core/runtime/BillChangeNotice.h"
#include "platform/data/MemTable.h"

BillEditRequest BillEditRequest::forBill(int billflag, bool isNew, int tbid)
{
    // Flag 0 selects the sale tables; every other value selects the charge tables.
    const bool note = billflag == 0;
    BillEditRequest r;
    r.billflag = billflag;
    r.isNew = isNew;
    r.tbid = tbid;
    r.masterpk = note ? QStringLiteral("saleid") : QStringLiteral("chargeid");
    r.detailTable = note ? QStringLiteral("ss_saledetail") : QStringLiteral("ss_chargedetail");
    r.detailKey = note ? QStringLiteral("saledetailid") : QStringLiteral("chargedetailid");
    return r;
}

QString BillEditRequest::post(HttpClient &client, const MemTable &lines, int &newId) const
{
    // Chosen up front so that each failure exit below gives the same wording.
    const QString failure = passflag == 1 ? QStringLiteral("审核失败！") : QStringLiteral("保存失败！");
    try {
        ServerRequest request(Endpoint::AA_EditBill);
        // updateflag is 1 for a new bill, even with no values, 0 for an existing bill without
        // header values and 2 for one with them.
        request.text(QStringLiteral("modalflag"), QStringLiteral("1"))
            .text(QStringLiteral("billflag"), QString::number(billflag))
            .text(QStringLiteral("updateflag"), isNew              ? QStringLiteral("1")
                                                : values.isEmpty() ? QStringLiteral("0")
                                                                   : QStringLiteral("2"))
            .number(QStringLiteral("tbid"), tbid)
            .text(QStringLiteral("masterpk"), masterpk)
            .text(QStringLiteral("masterfldname"), fields)
            .text(QStringLiteral("masterfldcontent"), values)
            .number(QStringLiteral("passflag"), passflag)
            .text(QStringLiteral("tbcnt"), QStringLiteral("1"))
            .text(QStringLiteral("picfilecnt"), QStringLiteral("0"))
            .text(QStringLiteral("billid"), billid);
        DeltaPack pack;
        // The lines are packed into the same request, so this must come before post; if it fails,
        // nothing is sent.
        if (!pack.PackDeltaJson(lines, request, 0, detailTable, detailKey))
            return failure;
        ServerReply reply = request.post(client);
        QString msg;
        if (!reply.readText(QStringLiteral("msg"), msg))
            return failure;
        // Other windows' notice goes out only when the server raised no objection.
        if (msg.isEmpty())
            BillChangeNotice::notify();
        // newId is set only for a new bill and keeps the caller's value otherwise. A missing or
        // non-numeric id gives 0.
        if (isNew) {
            QString id;
            reply.readText(QStringLiteral("tbid"), id);
            newId = id.trimmed().toInt();
        }
        return msg;
    } catch (...) {
        // No exception leaves this function; the caller gets the failure text instead.
        return failure;
    }
}
