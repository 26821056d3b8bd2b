/*
 * Exercises the file endpoints: attachments with their database rows and small copies, refused
 * names and rows, and backups of the server's database. The helpers build the requests, and
 * results are checked both in the reply and directly in the tables or on disk. One stored file may
 * serve several aa_picfile rows, so the delete test follows it until its last row is gone. The
 * final test starts its own server, because the file folder has to be set before the server is
 * constructed.
 */
#include "core/protocol/Endpoints.h"
#include "platform/net/Base64.h"
#include "tests/integration/EndpointFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

// Attachments up and down, templates down, and the backup with its download.
namespace {

// Fifteen names. A value list sent with them for a new row must hold fifteen values in this order.
const QString kPicFields =
    QStringLiteral("opid,opdate,referbilltype,refermasterid,referdetailid,defaultflag,bm,"
                   "username,filename,remark,filetype,filesize,filepath,upstatus,showflag");

class FileEndpointsTest : public EndpointFixture
{
protected:
    ServerReply getFile(const QString &flag, const QString &name)
    {
        return post(ServerRequest(Endpoint::AA_GetFile)
                        .text(QStringLiteral("fileflag"), flag)
                        .text(QStringLiteral("fileuid"), name));
    }
    // Takes the reply by value because reading from it needs a modifiable object. The result stays
    // empty when the key holds nothing to decode.
    static QByteArray content(ServerReply reply)
    {
        QByteArray bytes;
        reply.readBase64(QStringLiteral("filecontent"), bytes);
        return bytes;
    }
    // As used here, editflag 0 adds a row, 1 edits it and 2 deletes it, with id 0 for a new row.
    // For an add, values is a plain list matching fields; for an edit it holds name=value pairs.
    ServerReply postFile(int editflag, int fileflag, const QByteArray &data, const QString &name,
                         const QString &fields, const QString &values, qint64 id)
    {
        return post(ServerRequest(Endpoint::AA_PostFile)
                        .number(QStringLiteral("editflag"), editflag)
                        .number(QStringLiteral("fileflag"), fileflag)
                        .text(QStringLiteral("filedata"), QString::fromLatin1(Base64::encodeLines(data)))
                        .text(QStringLiteral("filename"), name)
                        .text(QStringLiteral("fldname"), fields)
                        .text(QStringLiteral("fldcontent"), values)
                        .number(QStringLiteral("tbid"), id));
    }
    qint64 addPicture(const QString &name, const QByteArray &data, int goodsId = 1)
    {
        // %1 appears twice, so the goods id lands in both refermasterid and referdetailid. With
        // the default of 1 the list starts 1,'2023-08-14 10:00:00',0,1,1.
        const QString values = QString::fromUtf16(u"1,'2023-08-14 10:00:00',0,%1,%1,-1,0,'图片.png','%2','',"
                                                  u"'.png','1K','D:/p.png',0,1")
                                   .arg(goodsId)
                                   .arg(name);
        ServerReply r = postFile(0, 1, data, name, kPicFields, values, 0);
        // Compares the key order too: msg comes before tbid.
        EXPECT_EQ(keys(r), (QStringList{"msg", "tbid"}));
        EXPECT_EQ(key(r, "msg"), QString());
        return key(r, "tbid").toLongLong();
    }
    qint64 stored(const QString &name)
    {
        return count(QStringLiteral("select count(*) from xt_filestore where filename = ?"), {name});
    }
};

// The explicit length 8 covers the PNG signature, and 300 filler bytes bring the total to 308. It
// is not a picture that could be decoded.
const QByteArray kPicture = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(300, '\x7f');
const QString kName = QStringLiteral("{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}.png");

TEST_F(FileEndpointsTest, PictureUploadStoresItsSmallCopiesAndItsRow)
{
    const qint64 id = addPicture(kName, kPicture);
    ASSERT_GT(id, 0);
    EXPECT_EQ(
        rows(QStringLiteral("select refermasterid, filename, showflag from aa_picfile where picfileid = ?"),
             {id}),
        QStringList{QStringLiteral("1|%1|1").arg(kName)});
    for (const QString &name : {kName, QStringLiteral("l_") + kName, QStringLiteral("s_") + kName}) {
        ServerReply r = getFile(QStringLiteral("1"), name);
        // The upload was encoded with line breaks, but the answer must come back as one line.
        EXPECT_FALSE(key(r, "filecontent").contains(u'\n'));
        // For this picture the l_ and s_ copies are expected to equal the upload byte for byte.
        EXPECT_EQ(content(r), kPicture) << name.toStdString();
    }
}

TEST_F(FileEndpointsTest, ADocumentHasNoSmallCopyYetAnswersInShape)
{
    const QString doc =
        scalar(QStringLiteral("select filename from aa_picfile where showflag = 0")).toString();
    ASSERT_FALSE(doc.isEmpty());
    EXPECT_FALSE(content(getFile(QStringLiteral("1"), doc)).isEmpty());
    ServerReply thumb = getFile(QStringLiteral("1"), QStringLiteral("l_") + doc);
    // A missing small copy is an ordinary reply with empty content, not a failed request.
    ASSERT_TRUE(thumb.ok());
    EXPECT_EQ(key(thumb, "filecontent"), QString());
}

TEST_F(FileEndpointsTest, EditAndDeleteKeepASharedFile)
{
    const qint64 first = addPicture(kName, kPicture);
    const qint64 copy = addPicture(kName, kPicture, 2); // "复制图文": a second row, the same file
    ServerReply edited =
        postFile(1, 1, {}, kName, kPicFields,
                 QString::fromUtf16(u"defaultflag=0,bm=-1,username='新名',remark='r'"), first);
    EXPECT_EQ(key(edited, "msg"), QString());
    EXPECT_EQ(key(edited, "tbid"), QString::number(first));
    EXPECT_EQ(
        rows(QStringLiteral("select defaultflag, bm, username from aa_picfile where picfileid = ?"), {first}),
        QStringList{QString::fromUtf16(u"0|1|新名")});

    EXPECT_EQ(key(postFile(2, 2, {}, kName, QString(), QString(), first), "msg"), QString());
    EXPECT_EQ(count(QStringLiteral("select count(*) from aa_picfile where picfileid = ?"), {first}), 0);
    // The first row is gone, but the file stays because the copied row still names it.
    EXPECT_EQ(stored(kName), 1);
    EXPECT_EQ(content(getFile(QStringLiteral("1"), kName)), kPicture);
    // This removes the last row that names the file, so the file and both small copies must go
    // with it.
    EXPECT_EQ(key(postFile(2, 2, {}, kName, QString(), QString(), copy), "msg"), QString());
    for (const QString &name : {kName, QStringLiteral("l_") + kName, QStringLiteral("s_") + kName})
        EXPECT_EQ(stored(name), 0) << name.toStdString();
    // Deleting the same row again has to be reported and must not pass as a success.
    EXPECT_EQ(key(postFile(2, 2, {}, kName, QString(), QString(), copy), "msg"),
              QString::fromUtf16(u"附件不存在，可能已被删除！"));
}

TEST_F(FileEndpointsTest, NamesWithPathPartsAreRefused)
{
    // Covers parent folders, both kinds of slash, a drive prefix, two dots inside a plain name and
    // no name at all.
    const QStringList bad = {QStringLiteral("../server.sqlite"),
                             QStringLiteral("a/b.png"),
                             QStringLiteral("a\\b.png"),
                             QStringLiteral("C:x.png"),
                             QStringLiteral(".."),
                             QStringLiteral("x..png"),
                             QString()};
    const qint64 files = count(QStringLiteral("select count(*) from xt_filestore"));
    const qint64 pics = count(QStringLiteral("select count(*) from aa_picfile"));
    for (const QString &name : bad) {
        // Data and row values are well formed here, so the name is the only reason for a refusal.
        ServerReply up =
            postFile(0, 1, kPicture, name, kPicFields,
                     QStringLiteral("1,'2023-08-14',0,1,1,0,0,'u','x','','.png','1K','',0,1"), 0);
        EXPECT_FALSE(key(up, "msg").isEmpty()) << name.toStdString();
        for (const char *flag : {"0", "1", "2"}) {
            ServerReply down = getFile(QLatin1String(flag), name);
            ASSERT_TRUE(down.ok());
            EXPECT_EQ(key(down, "filecontent"), QString()) << flag << name.toStdString();
            EXPECT_FALSE(key(down, "msg").isEmpty());
        }
    }
    EXPECT_FALSE(
        key(postFile(0, 1, {}, kName, kPicFields, QStringLiteral("1"), 0), "msg").isEmpty()); // no bytes
    EXPECT_FALSE(key(getFile(QStringLiteral("9"), kName), "msg").isEmpty());
    // Compared with the counts taken before the loop, this shows that no refused upload left a
    // file entry behind.
    EXPECT_EQ(count(QStringLiteral("select count(*) from xt_filestore")), files);
    EXPECT_EQ(count(QStringLiteral("select count(*) from aa_picfile")), pics);
}

TEST_F(FileEndpointsTest, UploadWithABadRowStoresNothing)
{
    // Fields and values both grow to sixteen, so the counts still match and the refusal is due to
    // the extra column.
    ServerReply r = postFile(0, 1, kPicture, kName, kPicFields + QStringLiteral(",pwdhash"),
                             QStringLiteral("1,'2023-08-14',0,1,1,0,0,'u','x','','.png','1K','',0,1,'x'"), 0);
    EXPECT_FALSE(key(r, "msg").isEmpty());
    EXPECT_EQ(key(r, "tbid"), QStringLiteral("0"));
    // A refused row must not leave its file in the store.
    EXPECT_EQ(stored(kName), 0);
}

class BackupEndpoint : public EndpointFixture
{
};

TEST_F(BackupEndpoint, BackupLandsInTheFileFolderAndDownloads)
{
    ServerReply r = post(ServerRequest(Endpoint::XT_BakMyData).text(QStringLiteral("op"), session().OpName));
    EXPECT_EQ(keys(r), (QStringList{"msg", "backfile"}));
    EXPECT_EQ(key(r, "msg"), QString());
    const QString name = key(r, "backfile");
    EXPECT_FALSE(name.contains(u'/'));
    // By default the backup goes to files/backup beside the server's database, while the reply
    // gives only the bare name.
    const QString path =
        QFileInfo(server.databaseFile()).absoluteDir().filePath(QStringLiteral("files/backup/") + name);
    ASSERT_TRUE(QFileInfo::exists(path)) << path.toStdString();
    {
        // Opening the backup and counting its goods shows that it is a usable database. The inner
        // block closes it again before the file is read as bytes below.
        ServerDatabase copy(path);
        QString error;
        ASSERT_TRUE(copy.open(&error)) << error.toStdString();
        EXPECT_EQ(copy.scalar(QStringLiteral("select count(*) from aa_goods")).toLongLong(),
                  DemoData::kGoodsCount);
    }
    EXPECT_EQ(count(QStringLiteral("select count(*) from xt_log where opcontent = ?"),
                    {QString::fromUtf16(u"备份数据：") + name}),
              1);

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Flag 0 fetches from the backups, where the attachment tests use 1.
    ServerReply down = post(ServerRequest(Endpoint::AA_GetFile)
                                .text(QStringLiteral("fileflag"), QStringLiteral("0"))
                                .text(QStringLiteral("fileuid"), name));
    QByteArray bytes;
    ASSERT_TRUE(down.readBase64(QStringLiteral("filecontent"), bytes));
    // The download must equal the file on disk byte for byte.
    EXPECT_EQ(bytes, file.readAll());

    // Two backups in one second keep both.
    ServerReply again =
        post(ServerRequest(Endpoint::XT_BakMyData).text(QStringLiteral("op"), session().OpName));
    EXPECT_EQ(key(again, "msg"), QString());
    EXPECT_NE(key(again, "backfile"), name);
}

TEST(BackupFolder, TheFileFolderIsASetting)
{
    // Declared before the server, so the folder is removed only after the server has been
    // destroyed.
    QTemporaryDir folder;
    ServerSettings settings = TestServer::defaultSettings();
    settings.fileFolder = folder.path();
    TestServer server(settings);
    ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
    session().SrvBaseUrl = server.baseUrl();
    session().AccountID = DemoData::kAccountSetId; // backups are the administrator's
    session().OpID = DemoData::kAdminId;
    HttpClient client;
    ServerReply r =
        ServerRequest(Endpoint::XT_BakMyData).text(QStringLiteral("op"), QStringLiteral("x")).post(client);
    QString name;
    // name first receives the message, which must be empty, and is then reused for the backup's
    // file name.
    ASSERT_TRUE(r.readText(QStringLiteral("msg"), name));
    EXPECT_TRUE(name.isEmpty()) << name.toStdString();
    ASSERT_TRUE(r.readText(QStringLiteral("backfile"), name));
    EXPECT_TRUE(QFileInfo::exists(QDir(folder.path()).filePath(QStringLiteral("backup/") + name)));
}

} // namespace
