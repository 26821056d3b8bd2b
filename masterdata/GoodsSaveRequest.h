#pragma once

#include "masterdata/RecordSaveLists.h"

#include <QString>

class ServerRequest;

// The goods save's keys of AA_EditMulit/ after the envelope, updateflag to referbillid, for
// an insert (saveMode 0 or 1: the column and value lists, the code's duplicate test, billflag
// 1 when the server numbers the record) or an update (saveMode 2: the SET list of the
// record recordId, its code tested only when it changed). The customer prices' change set
// follows them.
class GoodsSaveRequest
{
public:
    static void AddRecordKeys(ServerRequest &request, int saveMode, qint64 recordId,
                              const RecordSaveLists::Insert &insert, const QString &set, bool codeChanged,
                              const QString &code);
};
