/*
 * Walks the rows once and, for a row whose name passes IsPlainFileName, posts one request and
 * writes the decoded bytes into its picture cell. The requests run one after another on the
 * caller's thread, over the one client passed in.
 */
#include "masterdata/LoadGoodsThumbnails.h"

#include "core/protocol/BillRequests.h"
#include "core/protocol/Endpoints.h"
#include "core/protocol/ServerReply.h"
#include "core/protocol/ServerRequest.h"
#include "platform/data/MemTable.h"

void LoadGoodsThumbnails(MemTable &rows, HttpClient &client)
{
    const int picture = rows.fieldIndex(QStringLiteral("picfile"));
    const int fileName = rows.fieldIndex(QStringLiteral("by_filename"));
    // A negative index means that the table lacks the column.
    if (!rows.isActive() || picture < 0 || fileName < 0)
        return;
    for (int r = 0; r < rows.rowCount(); ++r) {
        const QString name = rows.value(r, fileName).toString().trimmed();
        if (!IsPlainFileName(name))
            continue;
        try {
            // A by_filename of " a.jpg " is trimmed above and asked for as "s_a.jpg".
            ServerRequest request(Endpoint::AA_GetFile);
            request.text(QStringLiteral("fileflag"), QStringLiteral("1"))
                .text(QStringLiteral("fileuid"), QStringLiteral("s_") + name);
            ServerReply reply = request.post(client);
            QByteArray bytes;
            if (reply.readBase64(QStringLiteral("filecontent"), bytes) && !bytes.isEmpty())
                rows.setValue(r, picture, bytes);
        } catch (...) {
            // One picture that fails leaves its row without one.
        }
    }
    rows.commitChanges();
    rows.first();
}
