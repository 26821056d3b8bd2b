/*
 * Turns one goods save into the record keys of a server request. The save mode is settled first,
 * and the condition, the duplicate test and the chained keys all follow from it.
 */
#include "masterdata/GoodsSaveRequest.h"

#include "core/protocol/ServerRequest.h"
#include "core/session/SharedUtils.h"

void GoodsSaveRequest::AddRecordKeys(ServerRequest &request, int saveMode, qint64 recordId,
                                     const RecordSaveLists::Insert &insert, const QString &set,
                                     bool codeChanged, const QString &code)
{
    const bool inserting = saveMode != 2;
    // A new record has no id yet, so it is addressed by its code; an update uses its id, so
    // recordId 57 gives goodsid=57.
    const QString condition = inserting ? QStringLiteral("tablecode=") + QuotedText(code)
                                        : QStringLiteral("goodsid=") + QString::number(recordId);
    // An update with an unchanged code sends goodsid<0, which no positive id meets, so the record
    // does not count as a duplicate of itself.
    const QString checkfld = inserting     ? QString()
                             : codeChanged ? QStringLiteral("tablecode=") + QuotedText(code)
                                           : QStringLiteral("goodsid<0");
    // The column list goes only with an insert; for an update fldcontent carries the whole SET
    // list.
    request.text(QStringLiteral("updateflag"), inserting ? QStringLiteral("1") : QStringLiteral("2"))
        .number(QStringLiteral("tbcnt"), 1)
        .text(QStringLiteral("tbname"), QStringLiteral("aa_goods"))
        .text(QStringLiteral("fldname"), inserting ? insert.fldname : QString())
        .text(QStringLiteral("fldcontent"), inserting ? insert.fldcontent : set)
        .text(QStringLiteral("condition"), condition)
        .text(QStringLiteral("repeat"), QStringLiteral("产品编号"))
        .text(QStringLiteral("tbid"), QStringLiteral("goodsid"))
        .text(QStringLiteral("checkid"), condition)
        .text(QStringLiteral("checkfld"), checkfld)
        .number(QStringLiteral("m_tbid"), inserting ? 0 : recordId)
        .number(QStringLiteral("billflag"), inserting && code.isEmpty() ? 1 : 0)
        .text(QStringLiteral("billid"), QStringLiteral("1"))
        .text(QStringLiteral("referbillid"), QStringLiteral("0"));
}
