/*
 * Sends pictures to AA_InputFile the way the batch import does and then looks in the database for
 * what became of them. The fixture's send builds the whole request from a condition and its bare
 * key, and its result carries the message and the id of the picture row. The tests follow a key
 * that matches, a key that matches nothing, and requests that are refused. A last test calls
 * InputFileEndpoints::matchColumn directly, without a server.
 */
#include "server/endpoints/InputFileEndpoints.h"
#include "core/protocol/Endpoints.h"
#include "core/session/SharedUtils.h"
#include "platform/net/Base64.h"
#include "tests/integration/EndpointFixture.h"

#include <QBuffer>
#include <QImage>

// The batch picture import at the server: the key matched against one of four goods
// columns, bound; a new goods record when none matches; refusals in msg.
namespace {

// The 13 names pair by position with the 13 values that send writes, so a column added or moved
// here needs the same change there.
const QString kInputFileFields = QStringLiteral("opid,opdate,referbilltype,defaultflag,bm,username,filename,"
                                                "remark,filetype,filesize,filepath,upstatus,showflag");

// The picture is encoded in memory, so the tests need no image file. It is a real PNG because the
// upload is expected to be accepted and stored under three names.
QByteArray inputFilePng()
{
    QImage image(40, 30, QImage::Format_RGB888);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    // QBuffer writes straight into bytes through the pointer, so the array is complete once save
    // returns.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class InputFileEndpointsTest : public EndpointFixture
{
protected:
    struct Sent
    {
        QString msg;
        // The id comes from the reply's tbid and is used as picfileid. A tbid that is absent or
        // not a number turns into 0, which the tests of success catch with their check for an id
        // above 0 or by joining on it.
        qint64 id = 0;
    };
    // The key travels twice: inside checkcontent as a quoted condition, and bare in checkuser.
    // Tests pass the two separately so that they can also disagree.
    Sent send(const QString &checkcontent, const QString &checkuser, int addflag = 1,
              const QString &name = QStringLiteral("{0A1B2C3D-0000-4000-8000-000000000001}.png"),
              const QByteArray &data = inputFilePng())
    {
        // The key goes through EscapeQuotes because it lands inside quoted literals. Both texts
        // are filled in by one arg call, so a percent sign and digit inside the key would not be
        // taken for a place marker.
        const QString values =
            QStringLiteral("1,'2023-08-21 09:30:05',0,-1,0,'%1.png','%2','','.png','1K','%1.png',0,1")
                .arg(EscapeQuotes(checkuser), name);
        ServerReply r =
            post(ServerRequest(Endpoint::AA_InputFile)
                     .text(QStringLiteral("editflag"), QStringLiteral("0"))
                     .number(QStringLiteral("fileflag"), 1)
                     .text(QStringLiteral("filedata"), QString::fromLatin1(Base64::encodeLines(data)))
                     .text(QStringLiteral("filename"), name)
                     .text(QStringLiteral("fldname"), kInputFileFields)
                     .text(QStringLiteral("fldcontent"), values)
                     .text(QStringLiteral("tbid"), QStringLiteral("0"))
                     .text(QStringLiteral("checkcontent"), checkcontent)
                     .number(QStringLiteral("addflag"), addflag)
                     .text(QStringLiteral("checkuser"), checkuser));
        return {key(r, "msg"), key(r, "tbid").toLongLong()};
    }
    // Values are bound in order to the question marks. A statement without a row gives an invalid
    // QVariant, which reads as 0 or as an empty string; a failed one is also recorded as a test
    // failure.
    QVariant one(const QString &sql, const QVariantList &values = {})
    {
        QSqlQuery q(db->database());
        q.prepare(sql);
        for (const QVariant &v : values)
            q.addBindValue(v);
        EXPECT_TRUE(q.exec());
        return q.next() ? q.value(0) : QVariant();
    }
    qint64 goodsCount() { return one(QStringLiteral("select count(*) from aa_goods")).toLongLong(); }
};

TEST_F(InputFileEndpointsTest, AttachesTheFileToTheGoodsRecordOfTheKey)
{
    const QVariant sp2 = one(QStringLiteral("select goodsid from aa_goods where tablecode = 'SP0002'"));
    // The barcode is read from the record itself, so both cases must lead to the same goods
    // whatever the demo data holds there.
    const QString barcode =
        one(QStringLiteral("select barcode from aa_goods where goodsid = ?"), {sp2}).toString();
    const qint64 goods = goodsCount();
    const struct Case
    {
        QString checkcontent;
        QString key;
    } cases[] = {{QStringLiteral("tablecode='SP0002'"), QStringLiteral("SP0002")},
                 {QStringLiteral("barcode='%1'").arg(barcode), barcode}};
    int n = 1;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.checkcontent.toStdString());
        // Each round gets its own file name, ending in 1 and then 2. The count of stored files
        // below goes by name, so a shared name would mix the two rounds.
        const QString name = QStringLiteral("{0A1B2C3D-0000-4000-8000-00000000000%1}.png").arg(n++);
        const Sent s = send(c.checkcontent, c.key, 1, name);
        EXPECT_EQ(s.msg, QString());
        ASSERT_GT(s.id, 0);
        QSqlQuery q(db->database());
        q.prepare(QStringLiteral("select referbilltype, refermasterid, referdetailid, filename, defaultflag, "
                                 "showflag from aa_picfile where picfileid = ?"));
        q.addBindValue(s.id);
        ASSERT_TRUE(q.exec() && q.next());
        EXPECT_EQ(q.value(0).toInt(), 0);
        EXPECT_EQ(q.value(1), sp2);
        EXPECT_EQ(q.value(2), sp2);
        EXPECT_EQ(q.value(3).toString(), name);
        // The request carried -1 as defaultflag, so the 1 found here was set by the server.
        EXPECT_EQ(q.value(4).toInt(), 1);
        EXPECT_EQ(q.value(5).toInt(), 1);
        // One upload leaves three stored entries: the name itself and the same name with l_ and s_
        // in front.
        EXPECT_EQ(one(QStringLiteral("select count(*) from xt_filestore where filename in (?, ?, ?)"),
                      {name, QStringLiteral("l_") + name, QStringLiteral("s_") + name})
                      .toInt(),
                  3);
    }
    // Both uploads had addflag 1, and still no goods record may be added when the key finds one.
    EXPECT_EQ(goodsCount(), goods);
}

TEST_F(InputFileEndpointsTest, MakesAGoodsRecordByCodeOrByNameWhenNoneMatches)
{
    const qint64 goods = goodsCount();
    // This upload has addflag 0 and the next one 1; a goods record is made in both cases.
    const Sent byCode = send(QStringLiteral("tablecode='A1001'"), QStringLiteral("A1001"), 0);
    ASSERT_EQ(byCode.msg, QString());
    const Sent byName = send(QStringLiteral("name='men''s shoes'"), QStringLiteral("men's shoes"), 1,
                             QStringLiteral("{0A1B2C3D-0000-4000-8000-0000000000AA}.jpg"));
    ASSERT_EQ(byName.msg, QString());
    EXPECT_EQ(goodsCount(), goods + 2);
    QSqlQuery q(db->database());
    // Ordering by picfileid puts the picture sent first in the first row, which the checks below
    // rely on.
    ASSERT_TRUE(q.exec(
        QStringLiteral("select g.tablecode, g.name from aa_picfile p join aa_goods g on "
                       "g.goodsid = p.refermasterid where p.picfileid in (%1, %2) order by p.picfileid")
            .arg(byCode.id)
            .arg(byName.id)));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("A1001"));
    // A record made from a code has the code as its name too.
    EXPECT_EQ(q.value(1).toString(), QStringLiteral("A1001"));
    ASSERT_TRUE(q.next());
    // Made by name, it is numbered as a goods record saved in the goods form is.
    const QString code = q.value(0).toString();
    EXPECT_TRUE(code.startsWith(QStringLiteral("SP"))) << code.toStdString();
    EXPECT_EQ(one(QStringLiteral("select count(*) from aa_goods where tablecode = ?"), {code}).toInt(), 1);
    EXPECT_EQ(q.value(1).toString(), QStringLiteral("men's shoes"));
    // A second picture of the new goods finds it.
    const Sent again = send(QStringLiteral("name='men''s shoes'"), QStringLiteral("men's shoes"), 1,
                            QStringLiteral("{0A1B2C3D-0000-4000-8000-0000000000AB}.jpg"));
    ASSERT_EQ(again.msg, QString());
    EXPECT_EQ(goodsCount(), goods + 2);
    EXPECT_EQ(one(QStringLiteral("select count(*) from aa_goods where tablecode = ''")).toInt(), 0);
}

TEST_F(InputFileEndpointsTest, RefusesAnEmptyKeyAnotherColumnAndABadFileAndKeepsNothing)
{
    const qint64 goods = goodsCount();
    const qint64 files = one(QStringLiteral("select count(*) from aa_picfile")).toLongLong();
    const struct Case
    {
        QString checkcontent;
        QString key;
        QString name;
        // A null array means the default picture. QByteArray("") is empty but not null, so the
        // last case really sends an empty file.
        QByteArray data;
    } cases[] = {
        {QStringLiteral("tablecode=''"), QString(), {}, {}},
        {QStringLiteral("tablecode='  '"), QStringLiteral("  "), {}, {}},
        {QStringLiteral("remark='A1'"), QStringLiteral("A1"), {}, {}},
        {QStringLiteral("tablecode='A1' or 1=1"), QStringLiteral("A1"), {}, {}},
        {QStringLiteral("tablecode='A1'; delete from aa_goods"), QStringLiteral("A1"), {}, {}},
        {QStringLiteral("tablecode='B2'"), QStringLiteral("A1"), {}, {}}, // the key is not the condition's
        {QStringLiteral("tablecode='A1'"), QStringLiteral("A1"), QStringLiteral("../x.png"), {}},
        {QStringLiteral("tablecode='A1'"), QStringLiteral("A1"), {}, QByteArray("")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.checkcontent.toStdString());
        // Fills in the defaults by hand, since C++ cannot skip the name argument and still pass
        // the data after it.
        const Sent s =
            c.name.isEmpty() && c.data.isNull()
                ? send(c.checkcontent, c.key, 0)
                : send(c.checkcontent, c.key, 0,
                       c.name.isEmpty() ? QStringLiteral("{0A1B2C3D-0000-4000-8000-000000000009}.png")
                                        : c.name,
                       c.data.isNull() ? inputFilePng() : c.data);
        EXPECT_FALSE(s.msg.isEmpty());
    }
    EXPECT_EQ(goodsCount(), goods);
    EXPECT_EQ(one(QStringLiteral("select count(*) from aa_picfile")).toLongLong(), files);
}

TEST(InputFileMatchColumn, AcceptsOnlyTheFourColumnsWithTheKeyQuoted)
{
    EXPECT_EQ(InputFileEndpoints::matchColumn(QStringLiteral("tablecode='A1001'"), QStringLiteral("A1001")),
              QStringLiteral("tablecode"));
    // The quote is doubled in the condition and single in the key: '5''x' stands for 5'x.
    EXPECT_EQ(InputFileEndpoints::matchColumn(QStringLiteral("goodsmodal='5''x'"), QStringLiteral("5'x")),
              QStringLiteral("goodsmodal"));
    EXPECT_EQ(InputFileEndpoints::matchColumn(QStringLiteral("name='A'"), QStringLiteral("A")),
              QStringLiteral("name"));
    // Here the key's quote is not doubled in the condition, so the two do not agree. The next two
    // fail on a column outside the four and on a value without quotes.
    EXPECT_FALSE(InputFileEndpoints::matchColumn(QStringLiteral("name='A''"), QStringLiteral("A'")));
    EXPECT_FALSE(InputFileEndpoints::matchColumn(QStringLiteral("goodsid='1'"), QStringLiteral("1")));
    EXPECT_FALSE(InputFileEndpoints::matchColumn(QStringLiteral("name=A"), QStringLiteral("A")));
}

} // namespace
