#pragma once

#include <QString>

class HttpClient;
class MemTable;

// Brings the local print styles in line with the server's list (the payload of PR_Warn/):
// a server style whose PrintFile no local style has is downloaded and appended; one whose
// local copy was never uploaded or is older is downloaded and its local row updated; a
// newer local copy is kept. clearAll non-zero empties the local table first (the template
// files stay). A server PrintFile that is not a plain file name is never used.
//
// A local template that was never uploaded is kept beside the new one as PrintFile + ".bak",
// the one backup of that template (an older backup is replaced), when the server's
// template has replaced it.
//
// Empty on success, otherwise "同步失败！详细信息：" and the reason: the local table could not
// be read or written, or some templates could not be downloaded (named in the text; the
// others are synchronised all the same).
QString SyncPrintStyles(int clearAll, const MemTable &serverList, HttpClient &client);

// "同步失败！详细信息："
extern const QString SyncFailedText;
