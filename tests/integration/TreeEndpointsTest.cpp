/*
 * Sends requests to the category tree endpoint of a test server, then reads the tables back to see
 * what was kept. The request's treeflag picks the work: 0 inserts, 1 updates or moves, 2 empties a
 * tree. An empty msg in the reply means success, and a refusal carries its text there. Level codes
 * take three digits a level and begin with the parent's code, so the tests count the siblings
 * before a request and work out the expected code from that count.
 */
#include "core/protocol/Endpoints.h"
#include "tests/integration/EndpointFixture.h"

// The category editor's requests: insert under a parent with the server's level code and
// code, update with the quoted-code duplicate test, delete all.
namespace {

// Holds the request builders and the two lookups by name that the tests share; posting and
// querying come from EndpointFixture.
class TreeEndpointsTest : public EndpointFixture
{
protected:
    // Takes the values as ready SQL literals, in the tests name, name code and parent id. The
    // parent is therefore given twice, in the values and as parentid, and the two must agree.
    ServerReply insert(const QString &table, const QString &values, const QString &code, qint64 parent)
    {
        // The code ends up inside a quoted SQL literal, so its quotes are doubled: J'1 is sent as
        // J''1, and the condition reads tablecode='J''1'. An empty code sends the sentinel in the
        // condition and an empty tbcode.
        const QString quoted = QString(code).replace(u'\'', QStringLiteral("''"));
        return post(ServerRequest(Endpoint::AA_Tree1)
                        .text(QStringLiteral("treeflag"), QStringLiteral("0"))
                        .text(QStringLiteral("tbname"), table)
                        .text(QStringLiteral("fldcontent"), values)
                        .text(QStringLiteral("condition"), code.isEmpty()
                                                               ? QStringLiteral("tablecode='zqv2020'")
                                                               : QStringLiteral("tablecode='%1'").arg(quoted))
                        .text(QStringLiteral("keyid"), QStringLiteral("goodstypeid"))
                        .number(QStringLiteral("parentid"), parent)
                        .text(QStringLiteral("tbcode"), quoted));
    }
    // Takes a SET list, the quoted code for the duplicate test, and the parent the category is to
    // have afterwards. Passing its present parent leaves it in place, and -1 moves it to the top.
    ServerReply update(qint64 id, const QString &set, const QString &checkfld, qint64 parent)
    {
        return post(ServerRequest(Endpoint::AA_Tree1)
                        .text(QStringLiteral("treeflag"), QStringLiteral("1"))
                        .text(QStringLiteral("updateflag"), QStringLiteral("0"))
                        .text(QStringLiteral("tbname"), QStringLiteral("aa_goodstype"))
                        .text(QStringLiteral("fldcontent"), set)
                        .text(QStringLiteral("checkfld"), checkfld)
                        .text(QStringLiteral("keyid"), QStringLiteral("goodstypeid"))
                        .number(QStringLiteral("tbid"), id)
                        .number(QStringLiteral("parentid"), parent));
    }
    // Gives parent, level code and own code joined by bars, such as 5|001002|001002. No row gives
    // an empty text, which then fails the comparison. Only the first match is used, so a test
    // needs a name that occurs once.
    QString node(const QString &name)
    {
        const QStringList r = rows(
            QStringLiteral("select parentid, levelcode, tablecode from aa_goodstype where name = ?"), {name});
        return r.isEmpty() ? QString() : r.first();
    }
    qint64 idOf(const QString &name)
    {
        return scalar(QStringLiteral("select goodstypeid from aa_goodstype where name = ?"), {name})
            .toLongLong();
    }
};

TEST_F(TreeEndpointsTest, InsertKeepsTheLevelCodeAndNumbersCodelessCategories)
{
    // Demo: 001 饮料 with 001001..001003 under it, 002 食品, ...
    const qint64 drinks =
        scalar(QStringLiteral("select goodstypeid from aa_goodstype where levelcode = '001'")).toLongLong();
    // Counted before the insert, because the next level code comes from the number of children
    // already there.
    const QString children =
        scalar(QStringLiteral("select count(*) from aa_goodstype where parentid = ?"), {drinks}).toString();
    EXPECT_EQ(key(insert(QStringLiteral("aa_goodstype"), QStringLiteral("'果汁','GZ',%1").arg(drinks),
                         QString(), drinks),
                  "msg"),
              QString());
    // Pads the next number to three digits: with three children under 001 the new one gets 004,
    // hence 001004.
    const QString level = QStringLiteral("001%1").arg(children.toInt() + 1, 3, 10, QChar(u'0'));
    // The level code is expected twice, since a category sent without a code takes its level code
    // as its own.
    EXPECT_EQ(node(QString::fromUtf16(u"果汁")), QStringLiteral("%1|%2|%2").arg(drinks).arg(level));

    // Under the new one, with a code of its own typed in, quote and all.
    const qint64 juice = idOf(QString::fromUtf16(u"果汁"));
    // The parent was just made and has no children, so this one ends in 001. The stored code must
    // have its single quote back.
    EXPECT_EQ(key(insert(QStringLiteral("aa_goodstype"), QStringLiteral("'橙汁','CZ',%1").arg(juice),
                         QStringLiteral("J'1"), juice),
                  "msg"),
              QString());
    EXPECT_EQ(node(QString::fromUtf16(u"橙汁")), QStringLiteral("%1|%2|J'1").arg(juice).arg(level + "001"));

    // At the top.
    const qint64 tops = count(QStringLiteral("select count(*) from aa_goodstype where parentid = -1"));
    // A parent of -1 means the top level, where the level code is the padded number alone: eight
    // top categories make the new one 009.
    EXPECT_EQ(
        key(insert(QStringLiteral("aa_goodstype"), QStringLiteral("'顶层','DC',-1"), QString(), -1), "msg"),
        QString());
    EXPECT_EQ(node(QString::fromUtf16(u"顶层")),
              QStringLiteral("-1|%1|%1").arg(tops + 1, 3, 10, QChar(u'0')));
}

TEST_F(TreeEndpointsTest, InsertRefusals)
{
    // Compared once at the end, so that none of the four refused inserts may leave a row.
    const qint64 before = count(QStringLiteral("select count(*) from aa_goodstype"));
    const QString taken = scalar(QStringLiteral("select tablecode from aa_goodstype limit 1")).toString();
    EXPECT_EQ(key(insert(QStringLiteral("aa_goodstype"), QStringLiteral("'A','A',-1"), taken, -1), "msg"),
              QString::fromUtf16(u"编号已存在，请重新输入！"));
    // The parent id 9999 stands in both the values and parentid, so the request agrees with itself
    // and fails for the absent parent.
    EXPECT_EQ(
        key(insert(QStringLiteral("aa_goodstype"), QStringLiteral("'A','A',9999"), QString(), 9999), "msg"),
        QString::fromUtf16(u"上级分类不存在，请刷新后重试！"));
    // A table that is no category tree, and then a value list that closes its bracket and adds a
    // statement. Just the presence of a refusal is tested here, not its wording.
    EXPECT_FALSE(key(insert(QStringLiteral("aa_goods"), QStringLiteral("'A','A',-1"), QString(), -1), "msg")
                     .isEmpty());
    EXPECT_FALSE(key(insert(QStringLiteral("aa_goodstype"),
                            QStringLiteral("'A','A',-1); delete from aa_goods"), QString(), -1),
                     "msg")
                     .isEmpty());
    EXPECT_EQ(count(QStringLiteral("select count(*) from aa_goodstype")), before);
}

TEST_F(TreeEndpointsTest, UpdateChecksTheQuotedCodeAndMovesSubtrees)
{
    const qint64 drinks =
        scalar(QStringLiteral("select goodstypeid from aa_goodstype where levelcode = '001'")).toLongLong();
    const qint64 tea =
        scalar(QStringLiteral("select goodstypeid from aa_goodstype where levelcode = '001002'"))
            .toLongLong();
    // Read from the sibling 001001 before the updates, as a code that is certainly taken.
    const QString other =
        scalar(QStringLiteral("select tablecode from aa_goodstype where levelcode = '001001'")).toString();
    // Only the name: the unchanged code goes along with the sentinel.
    EXPECT_EQ(key(update(tea, QString::fromUtf16(u"name='茗茶',namecode='MC',tablecode='001002'"),
                         QStringLiteral("'zqv2020'"), drinks),
                  "msg"),
              QString());
    EXPECT_EQ(node(QString::fromUtf16(u"茗茶")), QStringLiteral("%1|001002|001002").arg(drinks));
    // A code another category has.
    EXPECT_EQ(key(update(tea, QStringLiteral("tablecode='%1'").arg(other), QStringLiteral("'%1'").arg(other),
                         drinks),
                  "msg"),
              QString::fromUtf16(u"编号已存在，请重新输入！"));
    // The SET list cannot take the level code.
    EXPECT_EQ(key(update(tea, QStringLiteral("levelcode='99'"), QStringLiteral("'zqv2020'"), drinks), "msg"),
              QString());
    // The reply above was a success, so the stored level code alone shows that the one in the SET
    // list had no effect.
    EXPECT_EQ(
        scalar(QStringLiteral("select levelcode from aa_goodstype where goodstypeid = ?"), {tea}).toString(),
        QStringLiteral("001002"));

    // A move to the top takes the subtree along.
    ASSERT_EQ(key(insert(QStringLiteral("aa_goodstype"), QStringLiteral("'绿茶','LC',%1").arg(tea),
                         QStringLiteral("LC1"), tea),
                  "msg"),
              QString());
    // Here the category is named as its own parent, which would cut its branch off from the tree.
    EXPECT_EQ(key(update(tea, QString::fromUtf16(u"name='茗茶'"), QStringLiteral("'zqv2020'"), tea), "msg"),
              QString::fromUtf16(u"不能把分类移到它自己或它的下级分类之下！"));
    // Has to be counted before the move, which adds a top category itself.
    const qint64 tops = count(QStringLiteral("select count(*) from aa_goodstype where parentid = -1"));
    EXPECT_EQ(key(update(tea, QString::fromUtf16(u"name='茗茶'"), QStringLiteral("'zqv2020'"), -1), "msg"),
              QString());
    const QString level = QStringLiteral("%1").arg(tops + 1, 3, 10, QChar(u'0'));
    EXPECT_EQ(
        scalar(QStringLiteral("select levelcode from aa_goodstype where goodstypeid = ?"), {tea}).toString(),
        level);
    // The child keeps its last three digits and gets the new prefix: if the moved category becomes
    // 009, the child goes from 001002001 to 009001.
    EXPECT_EQ(scalar(QStringLiteral("select levelcode from aa_goodstype where name = ?"),
                     {QString::fromUtf16(u"绿茶")})
                  .toString(),
              level + "001");
}

TEST_F(TreeEndpointsTest, DeleteAllEmptiesOneTree)
{
    // The customer categories are a second tree, counted to show that emptying the goods tree
    // leaves them alone.
    const qint64 customers = count(QStringLiteral("select count(*) from aa_companytype"));
    ASSERT_GT(count(QStringLiteral("select count(*) from aa_goodstype")), 0);
    EXPECT_EQ(key(post(ServerRequest(Endpoint::AA_Tree1)
                           .text(QStringLiteral("treeflag"), QStringLiteral("2"))
                           .text(QStringLiteral("tbname"), QStringLiteral("aa_goodstype"))),
                  "msg"),
              QString());
    EXPECT_EQ(count(QStringLiteral("select count(*) from aa_goodstype")), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from aa_companytype")), customers);
    // Neither table is a category tree, so the delete-all request has to refuse both names.
    for (const char *table : {"aa_staff", "xt_log"})
        EXPECT_FALSE(key(post(ServerRequest(Endpoint::AA_Tree1)
                                  .text(QStringLiteral("treeflag"), QStringLiteral("2"))
                                  .text(QStringLiteral("tbname"), QLatin1String(table))),
                         "msg")
                         .isEmpty());
    EXPECT_GT(count(QStringLiteral("select count(*) from aa_staff")), 0);
}

} // namespace
