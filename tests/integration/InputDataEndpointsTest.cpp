/*
 * Posts hand-built rows to the import endpoint and compares the msg of the reply with an exact
 * text. The fixture's send builds the request, and the parameterized suite runs it once per
 * refusal with the goods and customer counts taken before and after the post. The last test takes
 * the accepted path and reads the stored row back.
 */
#include "core/protocol/Endpoints.h"
#include "tests/integration/EndpointFixture.h"

// The import's row endpoint refused as the import's own rows never are: requests out of
// shape, captions it does not know, values its columns cannot hold. Nothing of a refused
// row is kept.
namespace {

class InputDataEndpointsTest : public EndpointFixture
{
protected:
    // A negative fldcnt stands for the real number of captions; zero or more is sent as given, so
    // a case can announce 3 captions while it sends 2.
    ServerReply send(qint64 inflag, const QStringList &fields, const QStringList &cells, qint64 fldcnt = -1)
    {
        ServerRequest r(Endpoint::AA_InputData);
        r.number(QStringLiteral("inflag"), inflag)
            .number(QStringLiteral("fldcnt"), fldcnt < 0 ? fields.size() : fldcnt)
            .number(QStringLiteral("rowindex"), 2)
            .strings(QStringLiteral("inputfld"), fields)
            .strings(QStringLiteral("inputdata"), cells);
        return post(r);
    }
};

struct InputRefusal
{
    qint64 inflag;
    QStringList fields;
    QStringList cells;
    qint64 fldcnt;
    const char *msg;
};

class InputDataRefusals : public InputDataEndpointsTest, public ::testing::WithParamInterface<InputRefusal>
{
};

TEST_P(InputDataRefusals, RefuseWithTheirMessage)
{
    const InputRefusal &c = GetParam();
    const qint64 goods = count(QStringLiteral("select count(*) from aa_goods"));
    const qint64 customers = count(QStringLiteral("select count(*) from aa_company"));
    const ServerReply reply = send(c.inflag, c.fields, c.cells, c.fldcnt);
    // A refused row still comes back as a reply that is ok; the refusal itself is in msg.
    ASSERT_TRUE(reply.ok());
    EXPECT_EQ(key(reply, "msg"), QString::fromUtf8(c.msg));
    EXPECT_EQ(count(QStringLiteral("select count(*) from aa_goods")), goods);
    EXPECT_EQ(count(QStringLiteral("select count(*) from aa_company")), customers);
}

// The first two cases break the shape in different ways and get one message: two captions with one
// cell, then two of each with fldcnt 3. A code of two blanks is refused like a code caption that
// is absent.
INSTANTIATE_TEST_SUITE_P(
    Cases, InputDataRefusals,
    ::testing::Values(
        InputRefusal{0, {"*产品编号", "*产品名称"}, {"X1"}, -1, "请求格式错误！"},
        InputRefusal{0, {"*产品编号", "*产品名称"}, {"X1", "甲"}, 3, "请求格式错误！"},
        InputRefusal{5, {"*产品编号", "*产品名称"}, {"X1", "甲"}, -1, "不支持的导入类型：5！"},
        InputRefusal{
            0, {"*产品编号", "*产品名称", "价钱"}, {"X1", "甲", "1"}, -1, "无法识别的导入字段：价钱！"},
        InputRefusal{
            2, {"*客户编号", "*客户名称", "单价1"}, {"C1", "甲", "1"}, -1, "无法识别的导入字段：单价1！"},
        InputRefusal{0, {"*产品名称"}, {"甲"}, -1, "产品编号不能为空！"},
        InputRefusal{0, {"*产品编号", "*产品名称"}, {"  ", "甲"}, -1, "产品编号不能为空！"},
        InputRefusal{2, {"*客户编号"}, {"C1"}, -1, "客户名称不能为空！"},
        InputRefusal{0,
                     {"*产品编号", "*产品名称", "类别"},
                     {"X1", "甲", "没有的类别"},
                     -1,
                     "产品类别不存在：没有的类别！"},
        InputRefusal{0, {"*产品编号", "*产品名称", "单重"}, {"X1", "甲", "1,5"}, -1, "单重必须是数字：1,5！"},
        // A value that looks like SQL is a value: bound, stored as it stands.
        InputRefusal{2,
                     {"*客户编号", "*客户名称", "使用价格"},
                     {"C1", "甲", "1 or 1=1"},
                     -1,
                     "使用价格必须是0到8的整数：1 or 1=1！"}));

TEST_F(InputDataEndpointsTest, TextsAreBoundAsTheyStand)
{
    const QString hostile = QStringLiteral("x'); delete from aa_goods; --");
    const qint64 goods = count(QStringLiteral("select count(*) from aa_goods"));
    const ServerReply reply = send(0, {"*产品编号", "*产品名称", "备注"}, {"Q'1", hostile, hostile});
    EXPECT_EQ(key(reply, "msg"), QString());
    // One more row shows two things at once: the record was stored, and the delete inside its
    // texts did not run.
    EXPECT_EQ(count(QStringLiteral("select count(*) from aa_goods")), goods + 1);
    EXPECT_EQ(rows(QStringLiteral("select name, remark from aa_goods where tablecode = ?"),
                   {QStringLiteral("Q'1")}),
              QStringList{hostile + u'|' + hostile});
}

} // namespace
