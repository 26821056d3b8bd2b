/*
 * Checks the exact bytes a ServerRequest serializes to, along with the quoting and address helpers
 * used around it, without any network. A request starts with the members its envelope calls for,
 * filled from the session, and then adds its fields in the order of the text() and number() calls.
 * The expected strings are compared whole, so member order, escaping and the choice between string
 * and number all count.
 */
#include "core/protocol/Endpoints.h"
#include "core/protocol/ServerRequest.h"
#include "core/session/Session.h"
#include "core/session/SharedUtils.h"

#include <gtest/gtest.h>

namespace {

// Gives the account and the operator different ids, so that swapping them, or using a default,
// changes the expected text.
class RequestBody : public ::testing::Test
{
protected:
    void SetUp() override
    {
        session().AccountID = 3;
        session().OpID = 12;
    }
};

TEST_F(RequestBody, InsertOfAChineseNameIsPureAsciiInTableOrder)
{
    const QString name = QString::fromUtf16(u"张三");
    ServerRequest r(Endpoint::AA_Insert1);
    r.text(QStringLiteral("tbname"), QStringLiteral("aa_customer"))
        .text(QStringLiteral("fldname"), QStringLiteral("name,remark"))
        .text(QStringLiteral("fldcontent"), QStringLiteral("'") + EscapeQuotes(name) + QStringLiteral("','a/b'"))
        .text(QStringLiteral("condition"), QStringLiteral("name='") + EscapeQuotes(name) + QStringLiteral("'"))
        .text(QStringLiteral("repeat"), QString::fromUtf16(u"名称"))
        .text(QStringLiteral("tbid"), QStringLiteral("customerid"))
        .number(QStringLiteral("billflag"), 0)
        .number(QStringLiteral("billid"), 0)
        .number(QStringLiteral("referbillid"), 0);
    const QByteArray body = r.serialize();
    EXPECT_EQ(body, QByteArray(R"({"loginflag":"0","accountid":3,"opid":12,"tbname":"aa_customer",)"
                               R"("fldname":"name,remark","fldcontent":"'\u5F20\u4E09','a\/b'",)"
                               R"("condition":"name='\u5F20\u4E09'","repeat":"\u540D\u79F0",)"
                               R"("tbid":"customerid","billflag":0,"billid":0,"referbillid":0})"));
    // Plain char may be signed, and then a byte of 0x80 or more would be negative and pass the
    // comparison; the cast prevents that.
    for (char c : body)
        EXPECT_LT(static_cast<unsigned char>(c), 0x80);
}

// LinkSrv and LoginOnly send loginflag alone, and Operator adds the account but no opid. Two ids
// given to the constructor take the place of the session's: 0 and 0 go out here, not 3 and 12.
TEST_F(RequestBody, EnvelopeExceptions)
{
    EXPECT_EQ(ServerRequest(Endpoint::AA_LinkSrv, ServerRequest::Envelope::LinkSrv)
                  .text(QStringLiteral("cltpwd"), QStringLiteral("x"))
                  .serialize(),
              QByteArray(R"({"loginflag":"0","cltpwd":"x"})"));
    EXPECT_EQ(ServerRequest(Endpoint::XT_GetUserInfo, ServerRequest::Envelope::LoginOnly).serialize(),
              QByteArray(R"({"loginflag":"0"})"));
    EXPECT_EQ(ServerRequest(Endpoint::XT_LoginPWD, ServerRequest::Envelope::Operator)
                  .number(QStringLiteral("editflag"), 0)
                  .serialize(),
              QByteArray(R"({"loginflag":"0","accountid":3,"editflag":0})"));
    EXPECT_EQ(ServerRequest(Endpoint::AA_GetLoginData, 0, 0).number(QStringLiteral("loadflag"), 1).serialize(),
              QByteArray(R"({"loginflag":"0","accountid":0,"opid":0,"loadflag":1})"));
}

TEST_F(RequestBody, QuoteInsideATypedValueIsDoubled)
{
    EXPECT_EQ(QStringLiteral("name='") + EscapeQuotes(QStringLiteral("O'Brien")) + QStringLiteral("'"),
              QStringLiteral("name='O''Brien'"));
    // Each quote is doubled on its own, so two become four; a pair is not taken as already
    // escaped.
    EXPECT_EQ(EscapeQuotes(QStringLiteral("''")), QStringLiteral("''''"));
}

// The version keeps one decimal, so 10.0 must not shrink to 10. The base ends in a slash, and the
// endpoint name brings its own closing one, so the two are simply joined.
TEST(SrvBaseUrl, ComposedFromHostPortAndVersion)
{
    EXPECT_EQ(ComposeSrvBaseUrl(QStringLiteral("192.0.2.1"), QStringLiteral("6092"), 9.2),
              QStringLiteral("http://192.0.2.1:6092/ZQVSrv/9.2/TServerMethods1/"));
    EXPECT_EQ(ComposeSrvBaseUrl(QStringLiteral("127.0.0.1"), QStringLiteral("80"), 10.0) +
                  Endpoint::AA_GetPackData,
              QStringLiteral("http://127.0.0.1:80/ZQVSrv/10.0/TServerMethods1/AA_GetPackData/"));
}

} // namespace
