/*
 * Sends attachment uploads, edits and downloads as the client would and checks both the reply and
 * the rows left in the database. An upload carries the file itself plus a column list and a
 * matching value list for its aa_picfile row, so the file name travels twice and both must agree.
 * Files are read back under their own name, or under that name with l_ or s_ in front for the
 * scaled copies. The confidential test starts with the fixture's user, goes on as the operator and
 * then grants him a right, so its steps depend on their order.
 */
#include "core/protocol/Endpoints.h"
#include "platform/net/Base64.h"
#include "tests/integration/EndpointFixture.h"

#include <QBuffer>
#include <QImage>

// The attachments' upload rules and the confidential flag, as the server applies them.
namespace {

// The fifteen columns pair by position with the fifteen values that values() writes; a column
// added or moved here needs the same change there.
const QString kAttachFields =
    QStringLiteral("opid,opdate,referbilltype,refermasterid,referdetailid,defaultflag,bm,"
                   "username,filename,remark,filetype,filesize,filepath,upstatus,showflag");
// The braces belong to the name: mid(1, 36) below cuts them off to make a name that is refused.
// The start "{9C2D" is also what the clean-up delete between name cases looks for.
const QString kGuid = QStringLiteral("{9C2D4E6F-1A3B-4C5D-8E9F-0A1B2C3D4E5F}");

class AttachmentEndpoints : public EndpointFixture
{
protected:
    // With editflag 0 and tbid 0 the server adds a new row. The showflag given here goes out as
    // fileflag only; the showflag column comes from the values string, so callers pass the same
    // number to both.
    ServerReply upload(const QString &name, const QByteArray &data, int showflag, const QString &values)
    {
        return post(ServerRequest(Endpoint::AA_PostFile)
                        .number(QStringLiteral("editflag"), 0)
                        .number(QStringLiteral("fileflag"), showflag)
                        .text(QStringLiteral("filedata"), QString::fromLatin1(Base64::encodeLines(data)))
                        .text(QStringLiteral("filename"), name)
                        .text(QStringLiteral("fldname"), kAttachFields)
                        .text(QStringLiteral("fldcontent"), values)
                        .number(QStringLiteral("tbid"), 0));
    }
    // Sends defaultflag as -1, and bm as -1 where a caller asks for it, which lets the flags test
    // see that the server stores them as 1. The user-visible name is 'a.png' for each upload; the
    // stored file name is the one given.
    static QString values(const QString &name, int showflag, int bm = 0)
    {
        return QStringLiteral("1,'2023-08-14 10:00:00',0,1,1,-1,%3,'a.png','%1','','.png','1K','a.png',0,%2")
            .arg(name)
            .arg(showflag)
            .arg(bm);
    }
    // Asks for the original or, with "l_" or "s_" before the name, for one of its scaled copies.
    ServerReply getFile(const QString &name)
    {
        return post(ServerRequest(Endpoint::AA_GetFile)
                        .text(QStringLiteral("fileflag"), QStringLiteral("1"))
                        .text(QStringLiteral("fileuid"), name));
    }
    // The result of readBase64 is not looked at: a refused file is expected to come out as an
    // empty array, and the tests check msg separately for the reason.
    static QByteArray content(ServerReply reply)
    {
        QByteArray bytes;
        reply.readBase64(QStringLiteral("filecontent"), bytes);
        return bytes;
    }
    // Reads the gallery view through the client, so the list depends on who is logged on. The
    // default picture comes first and the others follow by id, which makes two lists comparable
    // item by item.
    QStringList galleryNames()
    {
        MemTable t;
        SrvGetPackData(t, client, 0, QStringLiteral("v_aa_picfilelist a"), QStringLiteral("*"),
                       QStringLiteral("defaultflag desc,picfileid asc"), 1,
                       QStringLiteral("referbilltype=0 and refermasterid=1 and referdetailid=1"));
        QStringList out;
        for (int r = 0; r < t.rowCount(); ++r)
            out.append(t.value(r, t.fieldIndex(QStringLiteral("username"))).toString());
        return out;
    }
    // A confidential attachment of goods 1 with its file and small copies.
    QString addConfidential()
    {
        const QString name = QStringLiteral("{5E5E5E5E-0000-4000-8000-00000000B0B0}.jpg");
        // EXPECT and not ASSERT, because a fatal assertion can only be used in a function
        // returning void.
        EXPECT_EQ(key(upload(name, picture(40, 30), 1, values(name, 1, -1)), "msg"), QString());
        // The upload always names the row 'a.png', so it is renamed directly in the database; the
        // tests then find the confidential row by this name.
        db->database().exec(
            QStringLiteral("update aa_picfile set username = '保密图' where filename = '%1'").arg(name));
        return name;
    }
    // With alpha the picture is a half-transparent PNG, otherwise an opaque JPEG, so the extension
    // in the uploaded name should be chosen to match.
    static QByteArray picture(int w, int h, bool alpha = false)
    {
        QImage image(w, h, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        image.fill(alpha ? QColor(10, 200, 30, 100) : QColor(200, 30, 10));
        QByteArray out;
        QBuffer buffer(&out);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, alpha ? "PNG" : "JPEG");
        return out;
    }
    // Adds the right directly to the table. A failed assertion leaves only this helper; the
    // calling test goes on.
    void grant(int staffId, const QString &code)
    {
        QSqlQuery q(db->database());
        q.prepare(QStringLiteral("insert into xt_authoritydetail (staffid, tablecode) values (?, ?)"));
        q.addBindValue(staffId);
        q.addBindValue(code);
        ASSERT_TRUE(q.exec());
    }
};

TEST_F(AttachmentEndpoints, TheNewFileNameMustBeAGuidWithAnExtension)
{
    struct Case
    {
        QString name;
        bool taken;
    };
    // The refused names break the pattern in one way each: no GUID, no braces, a path after the
    // extension, a backslash, a colon, two extensions, and the prefix that marks a scaled copy.
    const Case cases[] = {
        {kGuid + QStringLiteral(".jpg"), true},
        {kGuid + QStringLiteral(".png_old"), true},
        {kGuid, true}, // a file without extension
        {kGuid.toLower() + QStringLiteral(".pdf"), true},
        {QStringLiteral("photo.jpg"), false},
        {kGuid.mid(1, 36) + QStringLiteral(".jpg"), false},
        {kGuid + QStringLiteral(".jpg/../x"), false},
        {kGuid + QStringLiteral("\\x.jpg"), false},
        {kGuid + QStringLiteral(".j:g"), false},
        {kGuid + QStringLiteral(".tar.gz"), false},
        {QStringLiteral("l_") + kGuid + QStringLiteral(".jpg"), false},
    };
    for (const Case &c : cases) {
        ServerReply r = upload(c.name, QByteArray("data"), 0, values(c.name, 0));
        EXPECT_EQ(key(r, "msg").isEmpty(), c.taken) << c.name.toStdString() << key(r, "msg").toStdString();
        // A refused upload answers with tbid "0", so the id and the message must tell the same
        // story.
        EXPECT_EQ(key(r, "tbid") != u"0", c.taken) << c.name.toStdString();
        EXPECT_EQ(count(QStringLiteral("select count(*) from xt_filestore where filename = ?"), {c.name}),
                  c.taken ? 1 : 0)
            << c.name.toStdString();
        // Removes the rows of this case from aa_picfile before the next one. Each case has its own
        // file name, so the count above cannot pick up a file stored for another.
        db->database().exec(QStringLiteral("delete from aa_picfile where filename like '{9C2D%'"));
    }
}

TEST_F(AttachmentEndpoints, FlagsAreKeptAsOneAndZeroAndTheNewIdComesBack)
{
    const QString name = kGuid + QStringLiteral(".png");
    ServerReply r = upload(name, picture(10, 10, true), 1, values(name, 1, -1));
    ASSERT_EQ(key(r, "msg"), QString());
    const qint64 id = key(r, "tbid").toLongLong();
    // The id in the reply must be that of the row just added, which is the highest one.
    EXPECT_EQ(id, count(QStringLiteral("select max(picfileid) from aa_picfile")));
    EXPECT_EQ(
        rows(QStringLiteral("select defaultflag, bm, upstatus, filename from aa_picfile where picfileid = ?"),
             {id}),
        QStringList{QStringLiteral("1|1|0|") + name});
    // An edit sends assignments in fldcontent in place of a value list, and tbid picks the row.
    // The quote in the name is doubled as in SQL and must be stored as a single one.
    ServerReply edited =
        post(ServerRequest(Endpoint::AA_PostFile)
                 .number(QStringLiteral("editflag"), 1)
                 .number(QStringLiteral("fileflag"), 1)
                 .text(QStringLiteral("filedata"), QString())
                 .text(QStringLiteral("filename"), name)
                 .text(QStringLiteral("fldname"), kAttachFields)
                 .text(QStringLiteral("fldcontent"),
                       QString::fromUtf16(u"defaultflag=0,bm=-1,username='men''s shoes',remark=''"))
                 .number(QStringLiteral("tbid"), id));
    EXPECT_EQ(key(edited, "msg"), QString());
    EXPECT_EQ(
        rows(QStringLiteral("select defaultflag, bm, username from aa_picfile where picfileid = ?"), {id}),
        QStringList{QStringLiteral("0|1|men's shoes")});
}

TEST_F(AttachmentEndpoints, APictureGetsScaledCopiesForTheGalleryAndTheLists)
{
    const QString name = kGuid + QStringLiteral(".jpg");
    const QByteArray big = picture(1200, 600);
    ASSERT_EQ(key(upload(name, big, 1, values(name, 1)), "msg"), QString());
    EXPECT_EQ(content(getFile(name)), big);
    const QImage large = QImage::fromData(content(getFile(QStringLiteral("l_") + name)));
    const QImage small = QImage::fromData(content(getFile(QStringLiteral("s_") + name)));
    // The longer side is brought to 256 and the ratio kept: 1200×600 becomes 256×128, and with 100
    // for the small copy 100×50.
    EXPECT_EQ(large.size(), QSize(256, 128));
    EXPECT_EQ(small.size(), QSize(100, 50));
    // A picture already small keeps its bytes; a picture Qt cannot read too.
    const QString tiny = QStringLiteral("{9C2D4E6F-1A3B-4C5D-8E9F-0A1B2C3D4E60}.png");
    // At 40×40 the picture already fits within 256, so the large copy must be byte for byte the
    // upload, transparency included.
    const QByteArray alpha = picture(40, 40, true);
    ASSERT_EQ(key(upload(tiny, alpha, 1, values(tiny, 1)), "msg"), QString());
    EXPECT_EQ(content(getFile(QStringLiteral("l_") + tiny)), alpha);
    // Another file has no copies.
    const QString doc = QStringLiteral("{9C2D4E6F-1A3B-4C5D-8E9F-0A1B2C3D4E61}.txt");
    ASSERT_EQ(key(upload(doc, "text", 0, values(doc, 0)), "msg"), QString());
    // The leading % would also match names with l_ or s_ in front, so a count of 1 means that only
    // the original was stored.
    EXPECT_EQ(count(QStringLiteral("select count(*) from xt_filestore where filename like ?"),
                    {QStringLiteral("%") + doc}),
              1);
}

// The limit counts whole kilobytes, rounded down. 51200 × 1024 + 1023 bytes still count as 51200
// KB and pass; one byte more makes 51201 KB and is refused.
TEST_F(AttachmentEndpoints, TheSizeLimitIs51200KB)
{
    const QString name = kGuid + QStringLiteral(".bin");
    ServerReply over = upload(name, QByteArray(51201 * 1024, 'x'), 0, values(name, 0));
    EXPECT_FALSE(key(over, "msg").isEmpty());
    EXPECT_EQ(count(QStringLiteral("select count(*) from xt_filestore where filename = ?"), {name}), 0);
    ServerReply at = upload(name, QByteArray(51200 * 1024 + 1023, 'x'), 0, values(name, 0));
    EXPECT_EQ(key(at, "msg"), QString());
    EXPECT_EQ(count(QStringLiteral("select length(filedata) from xt_filestore where filename = ?"), {name}),
              51200 * 1024 + 1023);
}

TEST_F(AttachmentEndpoints, ConfidentialRowsAndFilesOnlyForTheRightOrTheAdministrator)
{
    const QString name = addConfidential();
    const QStringList all = galleryNames();
    // Without this row in the first list, the comparisons for the operator below would pass
    // without testing anything.
    ASSERT_TRUE(all.contains(QStringLiteral("保密图")));
    EXPECT_FALSE(content(getFile(name)).isEmpty());

    actAs(DemoData::kOperatorId, QStringLiteral("operator"));
    QStringList open = all;
    // Taking out just this name keeps the order of the rest, so the next check also shows that no
    // open picture is hidden from the operator.
    open.removeAll(QStringLiteral("保密图"));
    EXPECT_EQ(galleryNames(), open);
    // The scaled copies show the same picture, so they must be refused along with the original.
    for (const QString &n : {name, QStringLiteral("l_") + name, QStringLiteral("s_") + name}) {
        ServerReply r = getFile(n);
        EXPECT_EQ(content(r), QByteArray()) << n.toStdString();
        EXPECT_FALSE(key(r, "msg").isEmpty());
    }
    // The same file asked for in parts: the size must be given as 0, so that not even the length
    // is told.
    ServerReply part = post(ServerRequest(Endpoint::AA_GetFile_Thread)
                                .text(QStringLiteral("fileflag"), QStringLiteral("1"))
                                .text(QStringLiteral("fileuid"), name)
                                .text(QStringLiteral("getflag"), QStringLiteral("0"))
                                .text(QStringLiteral("startpos"), QStringLiteral("0"))
                                .text(QStringLiteral("endpos"), QStringLiteral("0")));
    EXPECT_EQ(key(part, "filesize"), QStringLiteral("0"));
    // The raw table and fragments that name it elsewhere do not get round it.
    MemTable raw;
    SrvGetPackData(raw, client, 0, QStringLiteral("aa_picfile"), QStringLiteral("*"),
                   QStringLiteral("picfileid"), 1, QStringLiteral("bm<>0"));
    EXPECT_EQ(raw.rowCount(), 0);
    // Posted by hand to read the reply's msg: the table asked for is an open one, and only the
    // condition mentions the attachments.
    ServerReply sneaky = post(ServerRequest(Endpoint::AA_GetPackData)
                                  .number(QStringLiteral("flag"), 0)
                                  .text(QStringLiteral("tablename"), QStringLiteral("aa_goods a"))
                                  .text(QStringLiteral("fldname"), QStringLiteral("*"))
                                  .text(QStringLiteral("sort"), QStringLiteral("goodsid"))
                                  .number(QStringLiteral("curpage"), 1)
                                  .text(QStringLiteral("condition"),
                                        QStringLiteral("exists (select 1 from aa_picfile p where p.bm<>0)")));
    EXPECT_FALSE(key(sneaky, "msg").isEmpty());
    // An open file stays open to him.
    const QString openFile =
        scalar(QStringLiteral("select filename from aa_picfile where bm = 0 and showflag = 1")).toString();
    EXPECT_FALSE(content(getFile(QStringLiteral("l_") + openFile)).isEmpty());

    // The operator does not log on again after the grant, so the right must take effect with the
    // next request.
    grant(DemoData::kOperatorId, QStringLiteral("0102702"));
    EXPECT_EQ(galleryNames(), all);
    EXPECT_FALSE(content(getFile(name)).isEmpty());
}

} // namespace
