/*
 * Sends hand-built table requests to the reference server and checks both the answer text and the
 * rows left behind. The fixture picks one notice, one private note and one shared note while the
 * starting session is active, and every test then switches to the operator through asOperator() at
 * some point. The static builders only assemble requests; msgOf() and noteIds() post them and read
 * the reply. An empty msg stands for success throughout, so a refusal is checked either by its
 * exact text or by msg not being empty.
 */
#include "core/protocol/Endpoints.h"
#include "core/protocol/RecordRequests.h"
#include "core/protocol/ServerRequest.h"
#include "server/store/DemoData.h"
#include "tests/staff/StaffFixture.h"

// What the reference server lets operators do with notices, notes and the operation log:
// only the writer changes or deletes, anyone counts a view, private notes stay private,
// and log rows go one by one, for administrators only.
namespace {

class OfficeServer : public StaffFixture
{
protected:
    void SetUp() override
    {
        StaffFixture::SetUp();
        // The operator holds the notice and note windows' rights: the writer-only rule, not
        // his rights, is what stops him below.
        grant(DemoData::kOperatorId,
              {QStringLiteral("0102303"), QStringLiteral("0102304"), QStringLiteral("0102305"),
               QStringLiteral("0102203"), QStringLiteral("0102204"), QStringLiteral("0102205")});
        notice = scalar(QStringLiteral("select callboardid from oa_callboard order by callboardid limit 1"))
                     .toLongLong();
        // In oa_note flag=1 marks a private note, flag=0 a shared one, and opid is the writer. The
        // private note is taken from writer 1 and the shared one from writer 2, so the two differ
        // in owner as well as in kind.
        privateNote =
            scalar(QStringLiteral("select noteid from oa_note where flag=1 and opid=1")).toLongLong();
        sharedNote =
            scalar(QStringLiteral("select noteid from oa_note where flag=0 and opid=2")).toLongLong();
        // An id of 0 would turn the conditions below into ones like callboardid=0, and several
        // tests could then pass without touching a row.
        ASSERT_GT(notice, 0);
        ASSERT_GT(privateNote, 0);
        ASSERT_GT(sharedNote, 0);
    }
    void asOperator() { actAs(DemoData::kOperatorId, server.settings().operatorName); }
    QString msgOf(const ServerRequest &r) { return key(post(r), "msg"); }

    static ServerRequest update(const QString &table, const QString &set, const QString &condition)
    {
        ServerRequest r(Endpoint::AA_Update1);
        // The condition goes out twice, as checkid and as condition. The checkfld 1=0 is true of
        // no row, so the duplicate test finds nothing and a refusal must come from another rule.
        r.text(QStringLiteral("tbname"), table)
            .text(QStringLiteral("fldcontent"), set)
            .text(QStringLiteral("checkid"), condition)
            .text(QStringLiteral("checkfld"), QStringLiteral("1=0"))
            .text(QStringLiteral("condition"), condition);
        return r;
    }
    static ServerRequest remove(const QString &table, const QString &condition)
    {
        ServerRequest r(Endpoint::AA_Delete1);
        r.text(QStringLiteral("tbname"), table).text(QStringLiteral("condition"), condition);
        return r;
    }
    static ServerRequest insert(const QString &table, const QString &fields, const QString &values,
                                const QString &condition)
    {
        ServerRequest r(Endpoint::AA_Insert1);
        // Here the condition describes the rows that would count as duplicates, and repeat is the
        // label that opens the refusal: 标题 gives 标题已存在，请重新输入！
        r.text(QStringLiteral("tbname"), table)
            .text(QStringLiteral("fldname"), fields)
            .text(QStringLiteral("fldcontent"), values)
            .text(QStringLiteral("condition"), condition)
            .text(QStringLiteral("repeat"), QStringLiteral("标题"))
            .text(QStringLiteral("tbid"), QString())
            .number(QStringLiteral("billflag"), 0)
            .number(QStringLiteral("billid"), 0)
            .number(QStringLiteral("referbillid"), 0);
        return r;
    }
    // The ids a read of the notes gives the session's operator.
    QStringList noteIds(const QString &table, const QString &condition, QString *msg = nullptr)
    {
        MemTable t;
        ServerRequest r(Endpoint::AA_GetPackData);
        r.number(QStringLiteral("flag"), 0)
            .text(QStringLiteral("tablename"), table)
            .text(QStringLiteral("fldname"), QStringLiteral("*"))
            .text(QStringLiteral("sort"), QStringLiteral("noteid asc"))
            .number(QStringLiteral("curpage"), 1)
            .text(QStringLiteral("condition"), condition);
        // The request is posted once, and msg and rows are both read from that one reply.
        ServerReply reply = post(r);
        if (msg)
            *msg = key(reply, "msg");
        // The parameter hides the fixture method of the same name, hence the qualified call.
        t = table.isEmpty() ? MemTable() : EndpointFixture::table(reply);
        QStringList ids;
        // Without a noteid column the index is negative and the loop never starts. An empty list
        // can therefore mean a refusal or just another table, which is why msg has to be looked at
        // too.
        const int c = t.fieldIndex(QStringLiteral("noteid"));
        for (int i = 0; c >= 0 && i < t.rowCount(); ++i)
            ids.append(t.value(i, c).toString());
        return ids;
    }

    qint64 notice = 0;
    qint64 privateNote = 0;
    qint64 sharedNote = 0;
};

TEST_F(OfficeServer, AnotherOperatorsNoticeIsNeitherChangedNorDeleted)
{
    asOperator();
    // The snapshot takes every column of every notice, so a partial write or a change to some
    // other row would show as well.
    const QStringList before = rows(QStringLiteral("select * from oa_callboard"));
    EXPECT_EQ(msgOf(update(QStringLiteral("oa_callboard"), QStringLiteral("title='改了'"),
                           QStringLiteral("callboardid=%1").arg(notice))),
              QStringLiteral("该公告信息不是由您所新增，不能修改！"));
    EXPECT_EQ(msgOf(remove(QStringLiteral("oa_callboard"), QStringLiteral("callboardid=%1").arg(notice))),
              QStringLiteral("该公告信息不是由您所新增，不能删除！"));
    EXPECT_EQ(rows(QStringLiteral("select * from oa_callboard")), before);
}

TEST_F(OfficeServer, AnyoneCountsAViewButNoMore)
{
    asOperator();
    const qint64 before =
        scalar(QStringLiteral("select viewcnt from oa_callboard where callboardid=?"), {notice}).toLongLong();
    const QString id = QStringLiteral("callboardid=%1").arg(notice);
    // A step of exactly one passes for someone who is not the writer, and passes again when
    // repeated. From 10 the count goes to 11 and 12; the refused step of five must leave it at 12.
    EXPECT_EQ(msgOf(update(QStringLiteral("oa_callboard"), QStringLiteral("viewcnt=viewcnt+1"), id)),
              QString());
    EXPECT_EQ(msgOf(update(QStringLiteral("oa_callboard"), QStringLiteral("viewcnt=viewcnt+1"), id)),
              QString());
    EXPECT_FALSE(
        msgOf(update(QStringLiteral("oa_callboard"), QStringLiteral("viewcnt=viewcnt+5"), id)).isEmpty());
    EXPECT_EQ(
        scalar(QStringLiteral("select viewcnt from oa_callboard where callboardid=?"), {notice}).toLongLong(),
        before + 2);
}

TEST_F(OfficeServer, NothingIsWrittenInAnotherOperatorsName)
{
    asOperator();
    // The values name opid 1 while the session is the operator's, so the row would carry someone
    // else's name.
    EXPECT_FALSE(msgOf(insert(QStringLiteral("oa_note"), QStringLiteral("title,content,opid,flag"),
                              QStringLiteral("'冒名','x',1,0"), QStringLiteral("title='冒名'")))
                     .isEmpty());
    EXPECT_EQ(count(QStringLiteral("select count(*) from oa_note where title='冒名'")), 0);
    // This note already belongs to writer 2, the id under which the operator inserts in the title
    // test. What is refused here is handing it over to writer 1.
    EXPECT_EQ(msgOf(update(QStringLiteral("oa_note"), QStringLiteral("opid=1"),
                           QStringLiteral("noteid=%1").arg(sharedNote))),
              QStringLiteral("该记事信息不是由您所新增，不能修改！"));
}

TEST_F(OfficeServer, PrivateNotesNeverReachAnotherOperator)
{
    const QString own = QString::number(privateNote);
    EXPECT_TRUE(noteIds(QStringLiteral("v_oa_note"), QString()).contains(own)); // the writer sees it
    asOperator();
    // Each case names the notes another way: view or table, with and without an alias. The last
    // condition holds an "or": a restriction joined to it by a plain "and" without brackets would
    // let every row through.
    const struct
    {
        const char *table;
        const char *condition;
    } reads[] = {{"v_oa_note", ""},
                 {"v_oa_note a", "1=1"},
                 {"v_oa_note as a", "a.noteid>0"},
                 {"oa_note", "noteid>0"},
                 {"v_oa_note", "flag=1 or 1=1"}};
    for (const auto &r : reads) {
        QString msg;
        const QStringList ids = noteIds(QLatin1String(r.table), QString::fromUtf8(r.condition), &msg);
        // These reads are filtered and not refused, so msg stays empty. The shared note must be in
        // the list, or an empty result would pass the private check for the wrong reason.
        EXPECT_EQ(msg, QString()) << r.table;
        EXPECT_FALSE(ids.contains(own)) << r.table << " " << r.condition;
        EXPECT_TRUE(ids.contains(QString::number(sharedNote))) << r.table;
    }
    // Named anywhere else, the notes are refused.
    QString msg;
    EXPECT_TRUE(noteIds(QStringLiteral("aa_department"),
                        QStringLiteral("name in (select content from oa_note)"), &msg)
                    .isEmpty());
    EXPECT_FALSE(msg.isEmpty());
    // The subquery would copy the private text into a column of another table. The comparison
    // after it also catches a write that went through in spite of the message.
    EXPECT_FALSE(
        msgOf(update(QStringLiteral("aa_department"),
                     QStringLiteral("remark=(select content from oa_note where noteid=%1)").arg(privateNote),
                     QStringLiteral("departmentid=1")))
            .isEmpty());
    EXPECT_NE(scalar(QStringLiteral("select remark from aa_department where departmentid=1")).toString(),
              scalar(QStringLiteral("select content from oa_note where noteid=?"), {privateNote}).toString());
}

TEST_F(OfficeServer, ANotesTitleIsUniqueAmongItsWritersNotesOnly)
{
    const QString privateTitle =
        scalar(QStringLiteral("select title from oa_note where noteid=?"), {privateNote}).toString();
    asOperator();
    const QString condition = QStringLiteral("title='") + privateTitle + QStringLiteral("'");
    // Writer 1 already has a note with this title, yet the insert for writer 2 passes. The second
    // insert meets the row the first one left, which has the same writer, and is refused.
    EXPECT_EQ(msgOf(insert(QStringLiteral("oa_note"), QStringLiteral("title,content,opid,flag"),
                           QStringLiteral("'") + privateTitle + QStringLiteral("','我的',2,1"), condition)),
              QString());
    EXPECT_EQ(msgOf(insert(QStringLiteral("oa_note"), QStringLiteral("title,content,opid,flag"),
                           QStringLiteral("'") + privateTitle + QStringLiteral("','再来',2,1"), condition)),
              QStringLiteral("标题已存在，请重新输入！"));
}

TEST_F(OfficeServer, LogRowsGoOneByOneForAdministratorsOnly)
{
    const qint64 log = scalar(QStringLiteral("select logid from xt_log order by logid limit 1")).toLongLong();
    ASSERT_GT(log, 0);
    const qint64 all = count(QStringLiteral("select count(*) from xt_log"));
    // The starting session is refused as well: a condition has to name a single logid, and neither
    // 1=1 nor a range does.
    EXPECT_FALSE(msgOf(remove(QStringLiteral("xt_log"), QStringLiteral("1=1"))).isEmpty());
    EXPECT_FALSE(msgOf(remove(QStringLiteral("xt_log"), QStringLiteral("logid>0"))).isEmpty());
    asOperator();
    EXPECT_FALSE(msgOf(remove(QStringLiteral("xt_log"), QStringLiteral("logid=%1").arg(log))).isEmpty());
    EXPECT_EQ(count(QStringLiteral("select count(*) from xt_log")), all);
    actAs(DemoData::kAdminId, server.settings().adminName);
    // The same condition was refused to the operator a moment ago, so only the person asking makes
    // the difference.
    EXPECT_EQ(msgOf(remove(QStringLiteral("xt_log"), QStringLiteral("logid=%1").arg(log))), QString());
    EXPECT_EQ(count(QStringLiteral("select count(*) from xt_log")), all - 1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from xt_log where logid=?"), {log}), 0);
}

} // namespace
