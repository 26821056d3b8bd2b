/*
 * Sends one sheet row as two parallel lists and turns the returned text into an outcome.
 */
#include "import/InputDataRow.h"

#include "core/protocol/Endpoints.h"
#include "core/protocol/ServerRequest.h"
#include "import/ImportRequest.h"

InputDataRow::Outcome InputDataRow::send(HttpClient &client, int inflag, int rowindex,
                                         const QList<ImportMapping::Row> &mapping, const SheetRows &sheet,
                                         int sheetRow)
{
    QStringList keys;
    QStringList cells;
    // Unmapped keys are left out of both lists, so the entries pair up by position and fldcnt fits
    // both: columns 0, -1 and 4 give two entries each.
    for (const ImportMapping::Row &r : mapping) {
        if (r.column < 0)
            continue;
        keys << r.key;
        cells << ImportMapping::cellText(sheet, sheetRow, r.column);
    }
    ServerRequest request(Endpoint::AA_InputData);
    request.number(QStringLiteral("inflag"), inflag)
        .number(QStringLiteral("fldcnt"), keys.size())
        .number(QStringLiteral("rowindex"), rowindex)
        .strings(QStringLiteral("inputfld"), keys)
        .strings(QStringLiteral("inputdata"), cells);

    Outcome out;
    out.message = ImportRequest::post(client, request);
    // Judged before the fallback text is cleared below, so such a reply still counts as failed,
    // with an empty message.
    out.failed = !out.message.isEmpty();
    // A reply without a msg ends the line after the row number.
    if (out.message == ImportRequest::failedText())
        out.message.clear();
    return out;
}
