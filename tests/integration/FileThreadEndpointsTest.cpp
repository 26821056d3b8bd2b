#include "core/protocol/Endpoints.h"
#include "platform/net/Base64.h"
#include "tests/integration/EndpointFixture.h"

// The segmented download's endpoint: the size of a file's Base64 text and its slices.
namespace {

const QString kDemoPicture = QStringLiteral("{1A2B3C4D-0001-4E5F-8A9B-0C1D2E3F4A01}.png");

class FileThreadSlices : public EndpointFixture
{
protected:
    ServerReply size(const QString &name)
    {
        return post(ServerRequest(Endpoint::AA_GetFile_Thread)
                        .text(QStringLiteral("fileflag"), QStringLiteral("1"))
                        .text(QStringLiteral("fileuid"), name)
                        .text(QStringLiteral("getflag"), QStringLiteral("0"))
                        .text(QStringLiteral("startpos"), QStringLiteral("0"))
                        .text(QStringLiteral("endpos"), QStringLiteral("0")));
    }
    ServerReply part(const QString &name, qint64 start, qint64 end)
    {
        return post(ServerRequest(Endpoint::AA_GetFile_Thread)
                        .text(QStringLiteral("fileflag"), QStringLiteral("1"))
                        .text(QStringLiteral("fileuid"), name)
                        .text(QStringLiteral("getflag"), QStringLiteral("1"))
                        .number(QStringLiteral("startpos"), start)
                        .number(QStringLiteral("endpos"), end));
    }
    // The slice a reply carries (long texts stay raw in the parsed reply: read, not looked up).
    static QByteArray slice(ServerReply reply)
    {
        QString text;
        reply.readText(QStringLiteral("filecontent"), text);
        return text.toLatin1();
    }
    QByteArray storedBytes(const QString &name)
    {
        return scalar(QStringLiteral("select filedata from xt_filestore where fileflag = 1 and filename = ?"),
                      {name})
            .toByteArray();
    }
};

TEST_F(FileThreadSlices, SizeIsTheLengthOfTheUnbrokenBase64Text)
{
    const QByteArray bytes = storedBytes(kDemoPicture);
    ASSERT_GT(bytes.size(), 1000);
    ServerReply r = size(kDemoPicture);
    EXPECT_EQ(keys(r), (QStringList{"filesize", "msg"}));
    EXPECT_EQ(key(r, "msg"), QString());
    EXPECT_EQ(key(r, "filesize").toLongLong(), Base64::encode(bytes).size());
    EXPECT_EQ(key(r, "filesize").toLongLong(), (bytes.size() + 2) / 3 * 4);
}

TEST_F(FileThreadSlices, ConsecutiveSlicesJoinToTheWholeText)
{
    const QByteArray text = Base64::encode(storedBytes(kDemoPicture));
    const qint64 n = text.size();
    const qint64 l = n / 4;
    QByteArray joined;
    for (int i = 0; i < 4; ++i) {
        ServerReply r = part(kDemoPicture, i * l, i == 3 ? n : (i + 1) * l);
        EXPECT_EQ(keys(r), (QStringList{"filecontent", "msg"}));
        EXPECT_EQ(key(r, "msg"), QString());
        joined += slice(r);
    }
    EXPECT_EQ(joined, text);
    EXPECT_EQ(Base64::decode(QByteArrayView(joined)), storedBytes(kDemoPicture));
}

TEST_F(FileThreadSlices, RangesAreClampedAndAnEmptyRangeGivesTheEmptyText)
{
    const QByteArray text = Base64::encode(storedBytes(kDemoPicture));
    const qint64 n = text.size();
    const struct
    {
        qint64 start, end;
        QByteArray expected;
    } cases[] = {
        {n - 10, n + 1000, text.mid(n - 10)}, // end beyond the text: cut at its end
        {5, 5, {}},                           // empty range
        {9, 4, {}},                           // reversed range
        {n, n + 8, {}},                       // starts at the end
        {n + 50, n + 90, {}},                 // beyond the end
        {0, 3, text.left(3)},                 // not on a four-character boundary
    };
    for (const auto &c : cases) {
        ServerReply r = part(kDemoPicture, c.start, c.end);
        EXPECT_EQ(key(r, "msg"), QString()) << c.start << "-" << c.end;
        EXPECT_EQ(slice(r), c.expected) << c.start << "-" << c.end;
    }
}

TEST_F(FileThreadSlices, ANameThatIsNoStoredFileIsRefused)
{
    const QStringList names = {QStringLiteral("{00000000-0000-0000-0000-000000000000}.png"),
                               QStringLiteral("../server.sqlite"), QStringLiteral("a/b.png"),
                               QStringLiteral("C:x.png"), QString()};
    for (const QString &name : names) {
        ServerReply s = size(name);
        EXPECT_EQ(key(s, "filesize"), QStringLiteral("0")) << name.toStdString();
        EXPECT_FALSE(key(s, "msg").isEmpty()) << name.toStdString();
        ServerReply p = part(name, 0, 100);
        EXPECT_EQ(key(p, "filecontent"), QString()) << name.toStdString();
        EXPECT_FALSE(key(p, "msg").isEmpty()) << name.toStdString();
    }
    // A print template is no attachment.
    ServerReply t = post(ServerRequest(Endpoint::AA_GetFile_Thread)
                             .text(QStringLiteral("fileflag"), QStringLiteral("2"))
                             .text(QStringLiteral("fileuid"), kDemoPicture)
                             .text(QStringLiteral("getflag"), QStringLiteral("0"))
                             .text(QStringLiteral("startpos"), QStringLiteral("0"))
                             .text(QStringLiteral("endpos"), QStringLiteral("0")));
    EXPECT_FALSE(key(t, "msg").isEmpty());
}

// A stored name takes only a copy of its file: other bytes under it are refused, and the
// slices stay those of the file first stored.
TEST_F(FileThreadSlices, AStoredNameKeepsItsBytes)
{
    const QString name = QStringLiteral("{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F1}.png");
    const QString fields =
        QStringLiteral("opid,opdate,referbilltype,refermasterid,referdetailid,defaultflag,bm,"
                       "username,filename,remark,filetype,filesize,filepath,upstatus,showflag");
    const QString values =
        QStringLiteral("1,'2023-08-14 10:00:00',0,2,2,0,0,'p.png','%1','','.png','1K','',0,1").arg(name);
    const auto upload = [&](const QByteArray &data) {
        return key(post(ServerRequest(Endpoint::AA_PostFile)
                            .number(QStringLiteral("editflag"), 0)
                            .number(QStringLiteral("fileflag"), 1)
                            .text(QStringLiteral("filedata"), QString::fromLatin1(Base64::encodeLines(data)))
                            .text(QStringLiteral("filename"), name)
                            .text(QStringLiteral("fldname"), fields)
                            .text(QStringLiteral("fldcontent"), values)
                            .number(QStringLiteral("tbid"), 0)),
                   "msg");
    };
    ASSERT_EQ(upload(QByteArray(300, 'a')), QString());
    EXPECT_EQ(slice(part(name, 0, 400)), Base64::encode(QByteArray(300, 'a')));
    EXPECT_EQ(upload(QByteArray(240, 'b')), QString::fromUtf16(u"文件名称已存在：") + name + u'！');
    EXPECT_EQ(key(size(name), "filesize"), QStringLiteral("400"));
    EXPECT_EQ(slice(part(name, 0, 400)), Base64::encode(QByteArray(300, 'a')));
    // The same bytes again are a copy.
    EXPECT_EQ(upload(QByteArray(300, 'a')), QString());
    EXPECT_EQ(slice(part(name, 0, 400)), Base64::encode(QByteArray(300, 'a')));
}

} // namespace
