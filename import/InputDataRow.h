#pragma once

#include "import/ImportMapping.h"

#include <QString>

class HttpClient;
struct SheetRows;

// The import of one goods or customer row: the mapped keys and the row's cells side by
// side in one AA_InputData/ request; the server does the rest and answers with msg.
class InputDataRow
{
public:
    struct Outcome
    {
        bool failed = false;
        QString message; // the server's msg or the transport's error; empty on success
    };

    static Outcome send(HttpClient &client, int inflag, int rowindex,
                        const QList<ImportMapping::Row> &mapping, const SheetRows &sheet, int sheetRow);
};
