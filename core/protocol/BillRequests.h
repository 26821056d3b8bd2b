#pragma once

#include <QString>

class HttpClient;
class MemTable;

// Changes a bill's state: proflag 0 audit, 1 undo audit, 2 void, 3 undo void, 4 delete.
// Returns msg, or the operation's failure text when the request failed.
QString SrvYesNoDelBill(QString &message, HttpClient &client, int modalflag, int proflag, int billflag, int tbid);
QString YesNoDelBillFailureText(int proflag);

// Reads a statistics report into the table; closed when the reply holds no rows.
void SrvReport(MemTable &table, HttpClient &client, int modalflag, int reportflag, int dateflag,
               const QString &startdate, const QString &enddate, const QString &condition1,
               const QString &condition2, const QString &condition3, const QString &sort);

// Downloads a print template into AppDir/Print/. Only a plain file name is accepted; the
// old file stays when the download holds nothing or the write fails.
bool SrvGetFile(HttpClient &client, const QString &fileName);
bool IsPlainFileName(const QString &fileName);

// Logs the operator out; the reply is not read.
void SrvLoginUser(HttpClient &client);

// Changes the operator's own password, or with editflag 1 resets another operator's.
QString SrvLoginPWD(QString &message, HttpClient &client, int editflag, const QString &oldPwd,
                    const QString &newPwd, int newopid);
