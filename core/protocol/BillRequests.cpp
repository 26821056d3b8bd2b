/*
 * Sends bill, report, file and login requests to the server and turns each reply into a simple
 * result. Each function fills a ServerRequest with named fields and posts it through the caller's
 * HttpClient; the login functions also read the operator from the shared session. Errors take two
 * ways: SrvYesNoDelBill and SrvLoginPWD hand back a message and let exceptions through, while
 * SrvReport, SrvGetFile and SrvLoginUser catch everything and leave a closed table, false or no
 * sign at all.
 */
#include "core/protocol/BillRequests.h"

#include "core/protocol/Endpoints.h"
#include "core/protocol/RecordRequests.h"
#include "core/protocol/ServerRequest.h"
#include "core/runtime/BillChangeNotice.h"
#include "core/session/Session.h"
#include "platform/data/MemTable.h"

#include <QDir>
#include <QSaveFile>

// Any number outside 0 to 3, such as 4 or -1, gets the text for a failed deletion.
QString YesNoDelBillFailureText(int proflag)
{
    switch (proflag) {
    case 0: return QStringLiteral("审核失败！");
    case 1: return QStringLiteral("反审核失败！");
    case 2: return QStringLiteral("作废失败！");
    case 3: return QStringLiteral("反作废失败！");
    default: return QStringLiteral("删除失败！");
    }
}

// The same text goes into message and the return value, and an empty one means success. If the
// post throws, message keeps its former content and no notice is sent.
QString SrvYesNoDelBill(QString &message, HttpClient &client, int modalflag, int proflag, int billflag, int tbid)
{
    ServerRequest request(Endpoint::AA_YesNoDelBill);
    request.number(QStringLiteral("modalflag"), modalflag)
        .number(QStringLiteral("proflag"), proflag)
        .number(QStringLiteral("billflag"), billflag)
        .number(QStringLiteral("tbid"), tbid);
    message = request.postForMessage(client, YesNoDelBillFailureText(proflag));
    // Listeners are told only after the server has accepted the change, so a refused one causes no
    // notice.
    if (message.isEmpty())
        BillChangeNotice::notify();
    return message;
}

void SrvReport(MemTable &table, HttpClient &client, int modalflag, int reportflag, int dateflag,
               const QString &startdate, const QString &enddate, const QString &condition1,
               const QString &condition2, const QString &condition3, const QString &sort)
{
    // Closed before the request, so a reply without "datacontent" does not leave the previous
    // report in the table.
    table.close();
    try {
        ServerRequest request(Endpoint::RE_Report);
        request.number(QStringLiteral("modalflag"), modalflag)
            .number(QStringLiteral("reportflag"), reportflag)
            .number(QStringLiteral("dateflag"), dateflag)
            .text(QStringLiteral("startdate"), startdate)
            .text(QStringLiteral("enddate"), enddate)
            .text(QStringLiteral("condition1"), condition1)
            .text(QStringLiteral("condition2"), condition2)
            .text(QStringLiteral("condition3"), condition3)
            .text(QStringLiteral("sort"), sort);
        ServerReply reply = request.post(client);
        QByteArray content;
        if (reply.readBase64(QStringLiteral("datacontent"), content))
            LoadDataContent(table, content);
    } catch (...) {
        // The exception may come from LoadDataContent with the table already in use, so it is
        // closed again. The caller sees just a closed table and cannot tell a failed request from
        // a reply without content.
        table.close();
    }
}

// Keeps the name to a single path component, because SrvGetFile appends it to a folder. The test
// for ".." looks at the whole name, so "a..b" is refused too, while "a.b" passes.
bool IsPlainFileName(const QString &fileName)
{
    return !fileName.isEmpty() && !fileName.contains(QLatin1Char('/')) && !fileName.contains(QLatin1Char('\\')) &&
           !fileName.contains(QLatin1Char(':')) && !fileName.contains(QStringLiteral("..")) &&
           fileName != QStringLiteral(".");
}

bool SrvGetFile(HttpClient &client, const QString &fileName)
{
    // Checked before anything is sent, so a refused name costs no request and touches no folder.
    if (!IsPlainFileName(fileName))
        return false;
    try {
        ServerRequest request(Endpoint::AA_GetFile);
        request.text(QStringLiteral("fileflag"), QStringLiteral("2")).text(QStringLiteral("fileuid"), fileName);
        ServerReply reply = request.post(client);
        QByteArray bytes;
        if (!reply.readBase64(QStringLiteral("filecontent"), bytes))
            return false;
        // An empty file counts as a failure, and a copy saved earlier stays in place.
        if (bytes.isEmpty())
            return false;
        const QString folder = session().AppDir + QStringLiteral("/Print");
        // The result is not looked at: if the folder cannot be made, open() below fails and the
        // function returns false.
        QDir().mkpath(folder);
        // QSaveFile writes to a temporary file and replaces the target only in commit(). Returning
        // early, after a short write for instance, drops the temporary file and keeps the old
        // target.
        QSaveFile file(folder + QLatin1Char('/') + fileName);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return false;
        return file.commit();
    } catch (...) {
        return false;
    }
}

// Both the old and the new operator are the current one. The reply is ignored and exceptions end
// here, so the caller never learns whether the request arrived.
void SrvLoginUser(HttpClient &client)
{
    try {
        const Session &s = session();
        ServerRequest request(Endpoint::XT_LoginUser, ServerRequest::Envelope::Operator);
        request.text(QStringLiteral("loginguid"), s.LoginGuid)
            .text(QStringLiteral("loginstatus"), QStringLiteral("-1"))
            .number(QStringLiteral("oldopid"), s.OpID)
            .number(QStringLiteral("newopid"), s.OpID)
            .text(QStringLiteral("pwd"), QString())
            .text(QStringLiteral("loginclt"), s.LoginClt)
            .text(QStringLiteral("loginmachine"), s.LoginMachine);
        request.post(client);
    } catch (...) {
    }
}

// The old operator is the one in the session, the new one comes from the caller. An editflag of 0
// or 1 selects the failure text for a reset password, any other value the one for a changed
// password.
QString SrvLoginPWD(QString &message, HttpClient &client, int editflag, const QString &oldPwd,
                    const QString &newPwd, int newopid)
{
    const Session &s = session();
    ServerRequest request(Endpoint::XT_LoginPWD, ServerRequest::Envelope::Operator);
    request.number(QStringLiteral("editflag"), editflag)
        .text(QStringLiteral("oldpwd"), oldPwd)
        .text(QStringLiteral("newpwd"), newPwd)
        .number(QStringLiteral("oldopid"), s.OpID)
        .number(QStringLiteral("newopid"), newopid)
        .text(QStringLiteral("op"), s.OpName);
    message = request.postForMessage(client, (editflag == 0 || editflag == 1) ? QStringLiteral("重置密码失败！")
                                                                               : QStringLiteral("修改密码失败！"));
    return message;
}
