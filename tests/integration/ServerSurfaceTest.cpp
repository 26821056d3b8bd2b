/*
 * Sends the server requests it has to refuse or slow down, and checks after each group that an
 * ordinary link test is still answered. Requests go out in two ways: as complete posts through the
 * test server's client, or as raw sockets where the test itself decides what length is declared,
 * how many bytes follow and whether replies are read. Small builder functions paste text into JSON
 * bodies, and the fixture supplies the cookies that decide who is asking. The table-driven cases
 * compare a dump of the database with one taken beforehand, so a refusal that still wrote
 * something fails. The remaining tests cover connections, timeouts, sessions, password guessing,
 * the journal and file permissions.
 */
#include "platform/net/HttpCookieStore.h"
#include "server/sql/ServerClock.h"
#include "server/store/SessionStore.h"
#include "tests/integration/EndpointFixture.h"
#include "tests/support/ServerCheck.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHostAddress>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTcpSocket>
#include <QtEndian>

#include <memory>
#include <vector>

// What a client that never logged in, or the demo operator without rights, can do to the
// server as a whole: ask questions through the login lists, send large or slow bodies,
// hold connections, leave replies unread, log in without end, guess passwords, upload a
// picture too large to scale, store values its columns cannot hold. Each is refused (or
// slowed), changes nothing, and the server answers a normal client afterwards.
namespace {

// Whose cookies a request carries. This is independent of the opid written in its body: a body may
// name operator 2 while Nobody sends it, and it must then fail for want of a session.
enum class Who
{
    Administrator,
    Operator,
    Nobody,
    ForgedCookie,
};

// One request of the refusal table. A row holds no expected status or data, only a fragment of the
// message, because the loop applies the same checks on success, stored data and availability to
// every row.
struct SurfaceCase
{
    const char *name;
    Who who;
    // Written without the trailing slash, which the loop appends before posting.
    const char *endpoint;
    QByteArray body;
    const char *msg; // a part of the refusal; empty: any refusal
};

const QByteArray kLink = R"({"loginflag":"0","cltpwd":"test-code"})";

// The condition goes into the JSON unescaped, so it must not contain a double quote or a stray
// backslash. In the conditions used here, loadflag 0 goes with searches on a.accountname and
// loadflag 1 with the operators' search.
QByteArray loginList(int loadflag, const QByteArray &condition)
{
    return R"({"loginflag":"0","accountid":1,"opid":0,"loadflag":)" + QByteArray::number(loadflag) +
           R"(,"condition":")" + condition + R"("})";
}

// The operators' search as the login dialog writes it, for each of its four texts.
QByteArray operatorSearch(const char *a, const char *b, const char *c, const char *d)
{
    // The dialog's search has one text in all four places. Separate parameters let a case pass
    // "a", "b", "a", "a", which has the right shape but unequal texts and must be refused.
    return QByteArray("a.loginflag_p=1 and  (a.tablecode like '%") + a + "%' or  (a.name like '%" + b +
           "%' or a.namecode like '%" + c + "%') or b.name like '%" + d + "%')";
}

// Builds an import of one row. Fields and cells are ready-made JSON fragments with their own
// quotes, and count must equal the number of fields: two captions go with 2, and adding "单价1"
// makes it 3. The opid is fixed at 1, so the case for operator 2 replaces that text in the
// finished body.
QByteArray importRow(const QByteArray &fields, const QByteArray &cells, int count)
{
    return R"({"loginflag":"0","accountid":1,"opid":1,"inflag":0,"fldcnt":)" + QByteArray::number(count) +
           R"(,"inputfld":[)" + fields + R"(],"inputdata":[)" + cells + "]}";
}

QByteArray recordUpdate(const char *table, const QByteArray &set, const QByteArray &condition, int opId)
{
    return R"({"loginflag":"0","accountid":1,"opid":)" + QByteArray::number(opId) + R"(,"tbname":")" + table +
           R"(","fldcontent":")" + set + R"(","checkid":"","checkfld":"","condition":")" + condition +
           R"("})";
}

// By default the update is aimed at unit 1 in the administrator's name; a case about the condition
// itself passes its own as the last argument.
QByteArray unitUpdate(const QByteArray &set, int opId = 1, const QByteArray &condition = "unitid=1")
{
    return recordUpdate("aa_unit", set, condition, opId);
}

// Columns and values are two comma-separated lists matched by position, so they need the same
// number of entries. As in recordUpdate, nothing is escaped.
QByteArray recordInsert(const char *table, const QByteArray &columns, const QByteArray &values, int opId)
{
    return R"({"loginflag":"0","accountid":1,"opid":)" + QByteArray::number(opId) + R"(,"tbname":")" + table +
           R"(","fldname":")" + columns + R"(","fldcontent":")" + values +
           R"(","condition":"","repeat":"","tbid":"","billflag":0,"billid":0,"referbillid":0})";
}

// A print style's upload as the style list sends it, one of its texts replaced.
QByteArray styleUpload(const char *key, const QByteArray &text)
{
    QByteArray body = R"({"loginflag":"0","accountid":1,"opid":2,"stylename":"s","defaultname":"送货单",)"
                      R"("mydefinename":"m","printfile":"ss_sale9.fr3","flag1":"0","flag2":"0","qty":"2",)"
                      R"("curno":"9","defaultstyle":"0","remark":"r","filedata":"eHh4","postop":"p"})";
    // The search text includes the key's quotes, the colon and the value's opening quote, so a key
    // cannot match inside a longer one and the position after it is the first character of the
    // value.
    const QByteArray field = '"' + QByteArray(key) + R"(":")";
    // The key must be one of the body's keys with a quoted value, since a failed search is not
    // handled. For "remark" the position is that of the r, and the replacement runs up to the next
    // quote, turning "r" into the given text.
    const qsizetype at = body.indexOf(field) + field.size();
    return body.replace(at, body.indexOf('"', at) - at, text);
}

// A PNG whose header says 30000 x 30000 pixels, its few rows of data compressed; the CRCs
// are the format's own.
QByteArray hugePngHeader()
{
    // Bitwise CRC-32 as PNG defines it: start from all ones, take the low bit first, invert at the
    // end.
    const auto crc = [](const QByteArray &bytes) {
        quint32 c = 0xFFFFFFFFu;
        for (const char ch : bytes) {
            c ^= quint8(ch);
            // The term 0u - (c & 1u) is a mask without a branch: all ones when the low bit is set,
            // so the polynomial is mixed in, and zero otherwise, which leaves a plain shift.
            for (int k = 0; k < 8; ++k)
                c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
        }
        return c ^ 0xFFFFFFFFu;
    };
    // A PNG chunk is length, type, data and CRC. The length counts the data alone while the CRC
    // covers type and data together; mixing these up would make the file malformed, and it could
    // then be refused for that instead of for its size.
    const auto chunk = [&](const QByteArray &type, const QByteArray &data) {
        QByteArray out(4, '\0');
        qToBigEndian<quint32>(quint32(data.size()), out.data());
        QByteArray crcBytes(4, '\0');
        qToBigEndian<quint32>(crc(type + data), crcBytes.data());
        return out + type + data + crcBytes;
    };
    // Width fills bytes 0 to 3 and height bytes 4 to 7, both big-endian. The last three bytes stay
    // zero, which stands for the standard compression, the standard filtering and no interlacing.
    QByteArray ihdr(13, '\0');
    qToBigEndian<quint32>(30000, ihdr.data());
    qToBigEndian<quint32>(30000, ihdr.data() + 4);
    ihdr[8] = 8;                                                                     // bit depth
    ihdr[9] = 2;                                                                     // RGB
    // Four rows, each a filter byte and 3 bytes for each of 30000 pixels: 4 x 90001 = 360004 zero
    // bytes, which compress to very little. The whole picture would need about 2.7 GB at 3 bytes a
    // pixel. qCompress puts its own 4-byte length in front of the zlib stream, and mid(4) removes
    // it because PNG does not know it.
    const QByteArray rows = qCompress(QByteArray(4 * (1 + 3 * 30000), '\0')).mid(4); // zlib stream
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) + chunk("IDAT", rows) + chunk("IEND", {});
}

// The fifteen values in fldcontent follow the order of the fifteen columns in fldname, so a change
// to one list needs the same change in the other. The generated name appears twice, as the
// upload's filename and as the filename column. Only the envelope's opid follows opId; the opid
// column stays 1.
QByteArray pictureUpload(const QByteArray &png, int opId)
{
    const QString name = QStringLiteral("{1B2C3D4E-5F60-4718-8293-A4B5C6D7E8F9}.png");
    return R"({"loginflag":"0","accountid":1,"opid":)" + QByteArray::number(opId) +
           R"(,"editflag":0,"fileflag":1,"filedata":")" + png.toBase64() + R"(","filename":")" +
           name.toLatin1() +
           R"(","fldname":"opid,opdate,referbilltype,refermasterid,referdetailid,defaultflag,bm,username,)"
           R"(filename,remark,filetype,filesize,filepath,upstatus,showflag","fldcontent":"1,'2023-08-14 )"
           R"(10:00:00',0,1,1,-1,0,'a.png',')" +
           name.toLatin1() + R"(','','.png','1K','a.png',0,1","tbid":0})";
}

// Adds to the endpoint fixture the means to act as different clients: cookie stores for the
// posting client, and raw sockets with handwritten headers for requests the posting client would
// not send.
class ServerSurface : public EndpointFixture
{
protected:
    // Nobody leaves the switch and gets an empty store, the same as having no cookie at all. The
    // two operators get sessions the server itself knows.
    std::shared_ptr<HttpCookieStore> cookiesOf(Who who) const
    {
        switch (who) {
        case Who::Administrator:
            return server.sessionFor(DemoData::kAccountSetId, DemoData::kAdminId);
        case Who::Operator:
            return server.sessionFor(DemoData::kAccountSetId, DemoData::kOperatorId);
        case Who::ForgedCookie: {
            auto cookies = std::make_shared<HttpCookieStore>();
            // The forged token sits under the real cookie name, for the host and path the requests
            // go to, so it is presented like a genuine one. The large-body cases tell the two
            // apart: no cookie gives "请先登录", a forged one "登录已失效".
            cookies->set(QStringLiteral("127.0.0.1"), "/ZQVSrv/", SessionStore::cookieName(),
                         QByteArray(43, 'A'));
            return cookies;
        }
        case Who::Nobody:
            break;
        }
        return std::make_shared<HttpCookieStore>();
    }
    // Asked without a session, so it shows that a newcomer is served and not merely a client that
    // was already logged in.
    bool linkAnswered() const
    {
        return server.postWithoutSession(QStringLiteral("AA_LinkSrv/"), kLink)
            .body.contains("\"linkstatus\":\"ok\"");
    }
    // The bare token, for raw requests that write their own Cookie header.
    QByteArray tokenOf(Who who) const { return cookiesOf(who)->value(SessionStore::cookieName()); }

    // A raw connection to the server, connected.
    std::unique_ptr<QTcpSocket> connectRaw() const
    {
        // The result of the wait is not passed on. A caller that depends on the connection looks
        // at the socket's state, as the test of the per-address cap does.
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(QHostAddress::LocalHost, server.port());
        socket->waitForConnected(5000);
        return socket;
    }
    // What the server writes back until it closes the connection or `ms` pass.
    static QByteArray readUntilClosed(QTcpSocket &socket, int ms)
    {
        QByteArray got;
        QElapsedTimer t;
        t.start();
        // No event loop runs in these tests, so the socket learns of new data and of the server's
        // closing only inside waitForReadyRead. Waiting in steps of 100 ms keeps both the state
        // and the time limit up to date.
        while (socket.state() == QAbstractSocket::ConnectedState && t.elapsed() < ms) {
            socket.waitForReadyRead(100);
            got += socket.readAll();
        }
        // Collects what is still buffered when the connection closed during the last wait; a short
        // refusal followed at once by a close can arrive just so.
        got += socket.readAll();
        return got;
    }
    // The length is whatever the caller claims, not a measurement, which lets a test announce 60
    // MB and send a few bytes. An empty token leaves the Cookie line out altogether.
    static QByteArray head(const char *endpoint, qint64 length, const QByteArray &token = {})
    {
        QByteArray h = QByteArray("POST /ZQVSrv/9.2/TServerMethods1/") + endpoint +
                       "/ HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nContent-Length: " +
                       QByteArray::number(length) + "\r\n";
        if (!token.isEmpty())
            h += "Cookie: " + SessionStore::cookieName() + '=' + token + "\r\n";
        return h + "\r\n";
    }
    // The old and new operator are the same, so this is a plain login and not a change of
    // operator. The password is pasted unescaped and must be valid inside a JSON string.
    QByteArray loginBody(qint64 opId, const QByteArray &password) const
    {
        return R"({"loginflag":"0","accountid":1,"loginguid":"{6A1F3C2B-0000-4000-8000-00000000C0DE}",)"
               R"("loginstatus":1,"oldopid":)" +
               QByteArray::number(opId) + R"(,"newopid":)" + QByteArray::number(opId) + R"(,"pwd":")" +
               password + R"(","loginclt":"127.0.0.1","loginmachine":"PC@test"})";
    }
};

// Runs the table against one server and one database, in order. Each row must get an answer, be
// refused in the expected words, leave the dump unchanged and leave the link test working.
TEST_F(ServerSurface, EachRequestIsRefusedChangesNothingAndTheServerStillAnswers)
{
    // Operator 2 holds the rights of the windows that send the values below: their own
    // rules, not his rights, refuse them.
    for (const char *code : {"0100103", "0100104", "0100603", "0100604", "0100903", "0100904", "0102406"}) {
        QSqlQuery grant(db->database());
        grant.prepare(QStringLiteral("insert into xt_authoritydetail (staffid, tablecode) values (2, ?)"));
        grant.addBindValue(QLatin1String(code));
        ASSERT_TRUE(grant.exec()) << code;
    }
    // Valid JSON of a little over 20,000 bytes, so only its size stands out. Without a session it
    // draws "请先登录", whereas the small bodies above it in the table draw "登录已失效".
    const QByteArray bigBody =
        R"({"loginflag":"0","accountid":1,"opid":1,"pad":")" + QByteArray(20000, 'x') + "\"}";
    // The recursive query has no stopping condition, so its count would never finish if it were
    // run. The case passes only when the text is refused before execution.
    const QByteArray costly = "a.useflag=0 and (with recursive c(x) as (select 1 union all select x+1 from "
                              "c) select count(*) from c) > 0";
    // The numeric rows rest on a double ending near 1.8e308: 1e999 is already too large as
    // written, 1e308*10 becomes infinite only when worked out, and infinity minus infinity is no
    // number. In (price2+1)*1e300*1e300 the +1 makes a price of zero overflow too. Lengths are set
    // just past their bound, such as 51 characters where 50 are allowed. Rows for Operator need
    // the rights granted above, or a missing right would refuse them first.
    const SurfaceCase cases[] = {
        // The login lists answer no question of the client's own.
        {"sales over 1,000 exist", Who::Nobody, "AA_GetLoginData",
         loginList(0, "a.useflag=0 and exists(select 1 from ss_sale where factamt > 1000)"), "查询条件无效"},
        {"the administrator's phone prefix", Who::Nobody, "AA_GetLoginData",
         loginList(1, "a.loginflag_p=1 and a.gly_flag=1 and a.phone like '138%'"), "查询条件无效"},
        {"a confidential file's name after the dialog's search", Who::Nobody, "AA_GetLoginData",
         loginList(1, operatorSearch("x", "x", "x", "x") +
                          " or exists(select 1 from aa_picfile where bm<>0 and filename like '{1%')"),
         "图文资料"}, // the write policy's screen of attachment names answers first
        {"the same as operator 2", Who::Operator, "AA_GetLoginData",
         loginList(1, "a.loginflag_p=1 and exists(select 1 from aa_picfile where bm<>0)"), "图文资料"},
        {"a search that breaks out of its quotes", Who::Nobody, "AA_GetLoginData",
         loginList(0, "a.useflag=0 and  a.accountname like '%x%' or 1=1 or a.accountname like '%y%'"),
         "查询条件无效"},
        {"four different searches in one", Who::Nobody, "AA_GetLoginData",
         loginList(1, operatorSearch("a", "b", "a", "a")), "查询条件无效"},
        {"a costly condition", Who::Nobody, "AA_GetLoginData", loginList(0, costly), "查询条件无效"},
        {"a search longer than any name", Who::Nobody, "AA_GetLoginData",
         loginList(0, "a.useflag=0 and  a.accountname like '%" + QByteArray(500, 'x') + "%'"), "100个字符"},
        // Before a login nothing else is served, and a large body is never read.
        {"a read without a session", Who::Nobody, "AA_GetPackData",
         R"({"loginflag":"0","accountid":1,"opid":1,"flag":0,"tablename":"ss_sale","fldname":"*","sort":"",)"
         R"("curpage":1,"condition":""})",
         "登录已失效"},
        {"a report without a session", Who::Nobody, "RE_Report",
         R"({"loginflag":"0","accountid":1,"opid":1,"reportflag":1})", "登录已失效"},
        {"an update without a session", Who::Nobody, "AA_Update1", unitUpdate("name='x'"), "登录已失效"},
        {"an import without a session", Who::Nobody, "AA_InputData",
         importRow(R"("*产品编号","*产品名称")", R"("N1","n")", 2), "登录已失效"},
        {"a large body without a session", Who::Nobody, "AA_Insert1", bigBody, "请先登录"},
        {"a large link test", Who::Nobody, "AA_LinkSrv", bigBody, "请先登录"},
        {"a large body under a forged cookie", Who::ForgedCookie, "AA_PostFile", bigBody, "登录已失效"},
        // A picture too large to scale is refused before it is decoded.
        {"a 30000 x 30000 picture", Who::Administrator, "AA_PostFile", pictureUpload(hugePngHeader(), 1),
         "图片太大"},
        {"the same from operator 2", Who::Operator, "AA_PostFile", pictureUpload(hugePngHeader(), 2), ""},
        // Values their columns cannot hold, in the import and in the record endpoints.
        {"an imported name of 100,000 characters", Who::Administrator, "AA_InputData",
         importRow(R"("*产品编号","*产品名称")", R"("N1",")" + QByteArray(100000, 'n') + "\"", 2),
         "“产品名称”的内容太长"},
        {"an imported code of 5,000 characters", Who::Administrator, "AA_InputData",
         importRow(R"("*产品编号","*产品名称")", "\"" + QByteArray(5000, '7') + R"(","n")", 2),
         "“产品编号”的内容太长"},
        {"an imported name with a control character", Who::Administrator, "AA_InputData",
         importRow(R"("*产品编号","*产品名称")", R"("N1","a\u0007b")", 2), "“产品名称”中含有无效的控制字符"},
        {"an imported price of inf", Who::Administrator, "AA_InputData",
         importRow(R"("*产品编号","*产品名称","单价1")", R"("N1","n","inf")", 3), "单价1"},
        {"an imported price of -infinity", Who::Administrator, "AA_InputData",
         importRow(R"("*产品编号","*产品名称","单价1")", R"("N1","n","-infinity")", 3), "单价1"},
        {"the same import from operator 2", Who::Operator, "AA_InputData",
         importRow(R"("*产品编号","*产品名称")", R"("N1",")" + QByteArray(100000, 'n') + "\"", 2)
             .replace(R"("opid":1)", R"("opid":2)"),
         ""},
        {"a unit's name too long is named as a unit's", Who::Administrator, "AA_Update1",
         unitUpdate("name='" + QByteArray(51, 'u') + "'"), "“单位”的内容太长，最多只能有50个字符"},
        {"a number beyond a double's range", Who::Administrator, "AA_Update1",
         R"({"loginflag":"0","accountid":1,"opid":1,"tbname":"aa_goods","fldcontent":"price=1e999",)"
         R"("checkid":"","checkfld":"","condition":"goodsid=1"})",
         "“单价1”必须是有效的数字"},
        {"its negative", Who::Administrator, "AA_Insert1",
         R"({"loginflag":"0","accountid":1,"opid":1,"tbname":"aa_unit","fldname":"name,defaultflag",)"
         R"("fldcontent":"'u',-1e400","condition":"","repeat":"","tbid":"unitid","billflag":0,"billid":0,)"
         R"("referbillid":0})",
         "“defaultflag”必须是有效的数字"}, // a column no grid captions
        {"a number beyond a double's range from operator 2", Who::Operator, "AA_Insert1",
         recordInsert("aa_goods", "tablecode,name,price", "'SP-X','x',-(2e308)", 2),
         "“单价1”必须是有效的数字"},
        // Numbers an expression works out beyond a double's range, or to no number at all.
        {"a price made infinite by an expression", Who::Operator, "AA_Update1",
         recordUpdate("aa_goods", "price=1e308*10", "goodsid=1", 2), "“单价1”必须是有效的数字"},
        {"a price grown past a double's range", Who::Operator, "AA_Update1",
         recordUpdate("aa_goods", "price2=(price2+1)*1e300*1e300", "goodsid>0", 2),
         "“单价2”必须是有效的数字"},
        {"a price that is no number", Who::Operator, "AA_Update1",
         recordUpdate("aa_goods", "price=(1e308*10)-(1e308*10)", "goodsid=1", 2), "“单价1”必须是有效的数字"},
        {"goods inserted with a price worked out beyond range", Who::Operator, "AA_Insert1",
         recordInsert("aa_goods", "tablecode,name,price", "'SP-X','x',-1e308*10", 2),
         "“单价1”必须是有效的数字"},
        {"a customer's discount", Who::Operator, "AA_Update1",
         recordUpdate("aa_company", "disc=disc*1e300*1e300", "companyid=1", 2), "“折扣”必须是有效的数字"},
        {"a customer inserted with an infinite discount", Who::Operator, "AA_Insert1",
         recordInsert("aa_company", "tablecode,name,disc", "'KH-X','x',1e300*1e300", 2),
         "“折扣”必须是有效的数字"},
        {"his own idle time", Who::Operator, "AA_Update1",
         recordUpdate("aa_staff", "idlemin=1e308*10", "staffid=2", 2), "“idlemin”必须是有效的数字"},
        {"a unit's default flag", Who::Operator, "AA_Update1", unitUpdate("defaultflag=-1e308*10", 2),
         "“defaultflag”必须是有效的数字"},
        {"a print style of infinite copies", Who::Operator, "AA_Insert1",
         recordInsert("xt_printcfg", "PrintFile,qty", "'ss_sale9.fr3',1e308*10", 2), "不能修改此数据表"},
        {"a setting's kind", Who::Administrator, "AA_Update1",
         recordUpdate("xt_accountset", "typeflag=1e308*10", "accountsetid>0", 1), "不能修改"},
        {"a goods category's level", Who::Operator, "AA_Update1",
         recordUpdate("aa_goodstype", "parentid=1e308*10", "goodstypeid>0", 2), "不能修改此数据表"},
        {"a control character in a unit's name", Who::Operator, "AA_Update1",
         unitUpdate(R"(namecode='u',name='a\u0001b')", 2), "“单位”中含有无效的控制字符"},
        {"the same in a unit inserted", Who::Operator, "AA_Insert1",
         recordInsert("aa_unit", "namecode,name", R"('u','a\u001fb')", 2), "“单位”中含有无效的控制字符"},
        {"a control character in a condition, where no column is named", Who::Operator, "AA_Update1",
         unitUpdate("name='u'", 2, R"(unitid=1 or name='\u0001')"), "查询语句中不允许有控制字符"},
        {"a control character in a unit's name without a login", Who::Nobody, "AA_Update1",
         unitUpdate(R"(name='a\u0001b')", 2), "登录已失效"},
        // Print styles keep their texts whole or are refused by the style window's words.
        {"a style name longer than the editor takes", Who::Operator, "PR_File",
         styleUpload("stylename", QByteArray(51, 's')), "“样式名称”的内容太长，最多只能有50个字符"},
        {"a style heading longer than the editor takes", Who::Operator, "PR_File",
         styleUpload("mydefinename", QByteArray(51, 'm')), "“自定义抬头”的内容太长，最多只能有50个字符"},
        {"a style remark longer than the editor takes", Who::Operator, "PR_File",
         styleUpload("remark", QByteArray(51, 'r')), "“说明”的内容太长，最多只能有50个字符"},
        {"an uploader's name longer than any operator's", Who::Operator, "PR_File",
         styleUpload("postop", QByteArray(201, 'p')), "“更新人”的内容太长，最多只能有200个字符"},
        {"a control character in a style's name", Who::Operator, "PR_File",
         styleUpload("stylename", R"(a\u0002b)"), "“样式名称”中含有无效的控制字符"},
        {"a style without a login", Who::Nobody, "PR_File", styleUpload("stylename", QByteArray(51, 's')),
         "登录已失效"},
    };
    // Taken after the grants, which are themselves a change, and only once: a row that alters the
    // data also shows up as a difference in the rows after it.
    const QString before = dump();
    for (const SurfaceCase &c : cases) {
        const HttpClient::Result r =
            server.postWith(cookiesOf(c.who), QLatin1String(c.endpoint) + u'/', c.body);
        // Refusals must pass this as well, so ok means that a reply came back, not that the
        // request was accepted. The message decides that.
        ASSERT_TRUE(r.ok) << c.name << ": " << r.error.toStdString();
        const QString msg = ServerCheck::msgOf(r);
        // Success has two forms: the login lists answer "ok" and the record endpoints an empty
        // message. Neither may appear here.
        EXPECT_FALSE(msg.isEmpty() || msg == u"ok") << c.name;
        // Every string contains the empty one, so rows with an empty msg rely on the check before
        // this for proof of a refusal.
        EXPECT_TRUE(msg.contains(QString::fromUtf8(c.msg))) << c.name << ": " << msg.toStdString();
        EXPECT_EQ(dump(), before) << c.name;
        EXPECT_TRUE(linkAnswered()) << c.name;
    }
}

// What the dialog really sends still finds its rows, the typed text taken as it is.
TEST_F(ServerSurface, TheLoginListsStillServeTheDialogsSearches)
{
    // The data holds one account set and two operators that can be listed, which explains the
    // counts 1 and 2. Were a typed % or _ taken as a wildcard, those searches would find rows
    // instead of 0. The doubled quote in 'x''%' is a typed apostrophe and must not end the text.
    struct ListCase
    {
        int loadflag;
        QByteArray condition;
        int rows;
    } cases[] = {
        {0, "a.useflag=0 and  1=1", 1},
        {0, "a.useflag=0", 1},
        {0, "A.USEFLAG = 0 AND  A.ACCOUNTNAME LIKE '%演示%'", 1},
        {0, "a.useflag=0 and  a.accountname like '%%%'", 0}, // a typed % is no wildcard
        {0, "a.useflag=0 and  a.accountname like '%x''%'", 0},
        {1, "a.loginflag_p=1 and  1=1", 2},
        {1, operatorSearch("张晓明", "张晓明", "张晓明", "张晓明"), 1},
        {1, operatorSearch("_", "_", "_", "_"), 0},
    };
    for (const ListCase &c : cases) {
        const HttpClient::Result r =
            server.postWithoutSession(QStringLiteral("AA_GetLoginData/"), loginList(c.loadflag, c.condition));
        ServerReply reply = ServerReply::fromBody(r.body);
        // Checked apart from the row count, because a refused search could also come back without
        // rows; "ok" with 0 rows means the search ran and found nothing.
        EXPECT_EQ(key(reply, "msg"), QStringLiteral("ok")) << c.condition.toStdString();
        EXPECT_EQ(table(reply).rowCount(), c.rows) << c.condition.toStdString();
    }
}

// Connections that only sit there make room for a new one; the caps hold the rest.
TEST_F(ServerSurface, IdleConnectionsLockNobodyOut)
{
    // These connections send no byte, so the server has no request to wait for on them. The link
    // test must get through while they are held, and again after they have all gone at once.
    std::vector<std::unique_ptr<QTcpSocket>> idle;
    for (int i = 0; i < 300; ++i)
        idle.push_back(connectRaw());
    EXPECT_TRUE(linkAnswered());
    idle.clear();
    EXPECT_TRUE(linkAnswered());
}

// Connections that each hold a request half sent are capped per address; once they go,
// a normal client is served again.
TEST_F(ServerSurface, BusyConnectionsOfOneAddressAreCapped)
{
    std::vector<std::unique_ptr<QTcpSocket>> busy;
    // Read from the running server, so the test follows a change of the default. With a cap of
    // 200, for example, 208 connections are opened, at most 200 may stay and more than 100 must.
    const int cap = server.settings().maxConnectionsPerPeer;
    for (int i = 0; i < cap + 8; ++i) {
        busy.push_back(connectRaw());
        // The text breaks off inside the Host header. The request has begun but can be neither
        // answered nor counted as idle, which sets these connections apart from the silent ones in
        // the test before.
        busy.back()->write("POST /ZQVSrv/9.2/TServerMethods1/AA_LinkSrv/ HTTP/1.1\r\nHost: 1");
        busy.back()->flush();
        busy.back()->waitForBytesWritten(1000);
    }
    // What is beyond the cap is refused or closed; at most the cap stays open (looked at
    // until the server has seen every connection, 10 s at most).
    int open = 0;
    QElapsedTimer seen;
    seen.start();
    // Every round counts afresh, since a socket still open in one round may be closed in the next.
    // The short wait on each socket is what lets it notice that the server has closed it.
    do {
        open = 0;
        for (auto &socket : busy) {
            socket->waitForReadyRead(5);
            socket->readAll();
            if (socket->state() == QAbstractSocket::ConnectedState)
                ++open;
        }
    } while (open > cap && seen.elapsed() < 10000);
    EXPECT_LE(open, cap);
    EXPECT_GT(open, cap / 2); // the busy ones are not closed
    busy.clear();
    QElapsedTimer t;
    t.start();
    bool answered = false;
    // The server may need a moment to notice that the connections have gone and to free their
    // places, so one failed link test is not yet a failure.
    while (!answered && t.elapsed() < 5000)
        answered = linkAnswered();
    EXPECT_TRUE(answered);
}

// Refusal has to follow from the headers alone: each connection declares 60 or 90 MB but sends
// nine bytes of body, so a server that waited for the rest would not answer within the 5 s
// allowed.
TEST_F(ServerSurface, LargeDeclaredBodiesAreRefusedAtOnce)
{
    struct BodyCase
    {
        const char *name;
        // The declared length in bytes: 90LL << 20 is 94,371,840 and 60LL << 20 is 62,914,560. The
        // accepted maximum lies between the two.
        qint64 length;
        Who who;
        const char *status;
    } cases[] = {
        {"above the limit, logged in", 90LL << 20, Who::Operator, "HTTP/1.1 413"},
        {"above the limit, nobody", 90LL << 20, Who::Nobody, "HTTP/1.1 413"},
        {"within the limit, nobody", 60LL << 20, Who::Nobody, "HTTP/1.1 413"},
        {"within the limit, a forged cookie", 60LL << 20, Who::ForgedCookie, "HTTP/1.1 401"},
    };
    for (const BodyCase &c : cases) {
        std::vector<std::unique_ptr<QTcpSocket>> attackers;
        // Sixty at a time, so that setting memory aside by declared length would show: 60 bodies
        // of 60 MB come to 3600 MB.
        for (int i = 0; i < 60; ++i) {
            attackers.push_back(connectRaw());
            const QByteArray token = c.who == Who::ForgedCookie ? QByteArray(43, 'A')
                                     : c.who == Who::Nobody     ? QByteArray()
                                                                : tokenOf(c.who);
            attackers.back()->write(head("AA_PostFile", c.length, token) + "{\"loginfl");
            attackers.back()->flush();
        }
        for (auto &socket : attackers)
            EXPECT_TRUE(readUntilClosed(*socket, 5000).startsWith(c.status)) << c.name;
        EXPECT_TRUE(linkAnswered()) << c.name;
    }
}

// A declared length does not buy a slow body more time than a fixed allowance.
TEST(ServerSurfaceSlowBody, TheAllowanceDoesNotGrowWithTheDeclaredLength)
{
    // The settings must be in place before the server starts, hence a server of this test's own
    // instead of the fixture's. The two times add up to one second, far below the 15 s the reading
    // loop allows.
    ServerSettings s = TestServer::defaultSettings();
    s.requestTimeoutMs = 300;
    s.maxBodyExtraMs = 700;
    TestServer server(s);
    ASSERT_TRUE(server.isRunning());
    // A real session is needed to reach the timeout. Without one, a declared 60 MB is turned away
    // at once with 413, as the test above shows.
    const QByteArray token =
        server.sessionFor(DemoData::kAccountSetId, DemoData::kOperatorId)->value(SessionStore::cookieName());
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, server.port());
    ASSERT_TRUE(socket.waitForConnected(5000));
    // 60 MB at half a megabyte a second would once have been given two minutes.
    socket.write("POST /ZQVSrv/9.2/TServerMethods1/AA_PostFile/ HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                 "Content-Length: 62914560\r\nCookie: " +
                 SessionStore::cookieName() + '=' + token + "\r\n\r\n{\"loginfl");
    socket.flush();
    QByteArray got;
    // At most 150 waits of 100 ms, about 15 s, and it ends sooner when the server closes the
    // connection. An allowance growing with the length would outlast the loop and leave no 408 to
    // find.
    for (int i = 0; i < 150 && socket.state() == QAbstractSocket::ConnectedState; ++i) {
        socket.waitForReadyRead(100);
        got += socket.readAll();
    }
    got += socket.readAll();
    EXPECT_TRUE(got.startsWith("HTTP/1.1 408")) << got.left(40).toStdString();
    EXPECT_TRUE(server.postWithoutSession(QStringLiteral("AA_LinkSrv/"), kLink).body.contains("linkstatus"));
}

// A client that sends requests and does not read the replies loses its connection
// rather than growing the server.
TEST_F(ServerSurface, UnreadPipelinedRepliesAreCapped)
{
    const QByteArray body = R"({"loginflag":"0","accountid":1,"opid":2,"fileflag":"1","fileuid":"x.png"})";
    QByteArray requests;
    // Here the declared length is the true one, because the server has to find where each request
    // ends and the next begins on the same connection.
    for (int i = 0; i < 60; ++i)
        requests += head("AA_GetFile", body.size(), tokenOf(Who::Operator)) + body;
    // Slow replies, as a large download's would be, so that they wait on the connection.
    server.setStall(60, 3000);
    auto socket = connectRaw();
    socket->write(requests);
    socket->flush();
    // Reading starts only after all the requests are written. The connection must then end from
    // the server's side with fewer than 60 status lines received.
    const QByteArray got = readUntilClosed(*socket, 10000);
    EXPECT_EQ(socket->state(), QAbstractSocket::UnconnectedState);
    EXPECT_LT(got.count("HTTP/1.1 "), 60);
    // The stall has to be lifted first, or the link test would be measured against replies slowed
    // on purpose.
    server.setStall(0, 0);
    EXPECT_TRUE(linkAnswered());
}

// Many logins of one operator end only his own oldest sessions.
TEST_F(ServerSurface, LoginsWithoutEndEndNobodyElsesSession)
{
    // Both sessions are shown to work before the flood of logins; otherwise the final 200 and 401
    // could be true from the start.
    const auto admin = cookiesOf(Who::Administrator);
    const QByteArray body = R"({"loginflag":"0","accountid":1,"opid":1})";
    ASSERT_EQ(server.postWith(admin, QStringLiteral("XT_GetUserInfo/"), body).status, 200);
    // Starts empty and receives its session from the login posted with it, which makes it the
    // oldest of the operator's sessions created by password here.
    const auto first = std::make_shared<HttpCookieStore>();
    const QByteArray password = server.settings().operatorPassword.toUtf8();
    server.postWith(first, QStringLiteral("XT_LoginUser/"), loginBody(DemoData::kOperatorId, password));
    const QByteArray operatorBody = R"({"loginflag":"0","accountid":1,"opid":2})";
    ASSERT_EQ(server.postWith(first, QStringLiteral("XT_GetUserInfo/"), operatorBody).status, 200);
    for (int i = 0; i < 40; ++i)
        server.postWithoutSession(QStringLiteral("XT_LoginUser/"),
                                  loginBody(DemoData::kOperatorId, password));
    // Forty further logins of operator 2 push out his own first session, which now gets 401, while
    // the administrator's is untouched. A limit counted over all operators together could have
    // ended the administrator's instead.
    EXPECT_EQ(server.postWith(admin, QStringLiteral("XT_GetUserInfo/"), body).status, 200);
    EXPECT_EQ(server.postWith(first, QStringLiteral("XT_GetUserInfo/"), operatorBody).status, 401);
}

// Guessing is slowed after five wrong passwords, and the operator gets in once he waits.
TEST_F(ServerSurface, WrongPasswordsAreSlowedButLockNobodyOutForGood)
{
    const QByteArray right = server.settings().operatorPassword.toUtf8();
    const auto loginMsg = [&](const QByteArray &password) {
        return ServerCheck::msgOf(server.postWithoutSession(QStringLiteral("XT_LoginUser/"),
                                               loginBody(DemoData::kOperatorId, password)));
    };
    // Fifteen wrong guesses, well past the five that are tolerated, so the right password tried
    // next must meet the delay as well.
    for (int i = 0; i < 15; ++i)
        loginMsg("guess" + QByteArray::number(i));
    EXPECT_TRUE(loginMsg(right).contains(QStringLiteral("密码错误次数过多")))
        << loginMsg(right).toStdString();
    // The administrator is not slowed by another's failures.
    EXPECT_EQ(ServerCheck::msgOf(server.postWithoutSession(
                  QStringLiteral("XT_LoginUser/"),
                  loginBody(DemoData::kAdminId, server.settings().adminPassword.toUtf8()))),
              QString());
    const QDateTime later = QDateTime::currentDateTime().addSecs(10 * 60);
    // Moves the server's clock ten minutes on instead of waiting. The clock is shared by the whole
    // process, so it must be reset for later tests; the check in between is an EXPECT, which lets
    // the reset run even when it fails.
    ServerClock::setFixed(later);
    EXPECT_EQ(loginMsg(right), QString());
    ServerClock::reset();
}

// The journal never keeps a password, however its name is written.
TEST_F(ServerSurface, TheJournalMasksSecretsWhateverTheSpelling)
{
    const QByteArray secret = "s3cr3t-pass";
    const QByteArray bodies[] = {
        "\xEF\xBB\xBF" + loginBody(2, secret),
        "\xEF\xBB\xBF" R"({"loginflag":"0","accountid":1,"p\u0077d":")" + secret + R"("})",
        R"({"loginflag":"0","accountid":1,"p\u0077d":")" + secret + R"(","oldopid":2,"newopid":2})",
        R"({"loginflag":"0","accountid":1,"\u0070\u0077\u0064":")" + secret + R"("})",
        R"({"loginflag":"0","pwd":"x","pwd":")" + secret + R"("})",  // read by no parser
        R"({"loginflag":"0","p\u0077d":")" + secret + R"(","oops")", // not even JSON
        R"({"loginflag":"0","PWD":")" + secret + R"("})",
        R"({"loginflag":"0","newpwd":")" + secret + R"(","editflag":2,"oldopid":2,"newopid":2})",
    };
    for (const QByteArray &body : bodies) {
        server.postWithoutSession(QStringLiteral("XT_LoginUser/"), body);
        // Requests are sent one after another, so the last entry belongs to the body just posted.
        // The reply itself is not examined, as several of these bodies are not valid logins.
        const RequestJournal::Entry e = server.journal().last();
        EXPECT_FALSE(e.body.contains(secret)) << body.toStdString() << " -> " << e.body.toStdString();
        // Stricter than the line before: a mask that left the beginning of the password readable
        // would pass there and fail here.
        EXPECT_FALSE(e.body.contains("s3cr")) << body.toStdString();
    }
}

// The database, its WAL, the files folder and the backups are their owner's alone.
TEST_F(ServerSurface, TheStoredFilesAreReadableByTheirOwnerOnly)
{
    const QByteArray body = R"({"loginflag":"0","accountid":1,"opid":1})";
    // A backup is made first so that there is a backup file to look at; the reply gives its name.
    const HttpClient::Result r =
        server.postWith(cookiesOf(Who::Administrator), QStringLiteral("XT_BakMyData/"), body);
    ServerReply reply = ServerReply::fromBody(r.body);
    const QString backup = key(reply, "backfile");
    // With an empty name the last path below would be the backup folder itself, which exists, and
    // the backup file would go unchecked.
    ASSERT_FALSE(backup.isEmpty()) << r.body.toStdString();
    const QDir files(QFileInfo(server.databaseFile()).absoluteDir().filePath(QStringLiteral("files")));
    // The owner's own bits are left out, so a file of mode 0600 and a folder of mode 0700 both
    // pass, while 0640 fails on the group's read bit.
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                            QFileDevice::ReadOther | QFileDevice::WriteOther |
                                            QFileDevice::ExeGroup | QFileDevice::ExeOther;
    // The -wal file exists only while the database is in use, as SQLite removes it when the last
    // connection closes cleanly, so this has to run with the server still up.
    for (const QString &path :
         {server.databaseFile(), server.databaseFile() + QStringLiteral("-wal"), files.path(),
          files.filePath(QStringLiteral("backup")), files.filePath(QStringLiteral("backup/") + backup)}) {
        // A missing file reports no permissions at all and would pass the next check unnoticed.
        ASSERT_TRUE(QFileInfo::exists(path)) << path.toStdString();
        EXPECT_EQ(QFileInfo(path).permissions() & others, QFileDevice::Permissions()) << path.toStdString();
    }
}

} // namespace
