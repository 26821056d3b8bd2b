/*
 * Checks how ServerReply finds and reads the result in a response body. The result is the first
 * object in the array held by the body's first member; any other shape gives a reply that is not
 * ok. Values are then read key by key, and a failed read makes the later ones fail too, so callers
 * must read in the order they depend on. The last tests cover long strings and Base64, copied out
 * or seen through a view.
 */
#include "core/protocol/ServerReply.h"
#include "platform/net/Base64.h"

#include <gtest/gtest.h>

namespace {

struct ShapeCase
{
    const char *name;
    QByteArray body;
    bool hasResult;
    // Null means the read must fail; an empty string is a value that must be read successfully.
    const char *msg; // expected msg when it can be read
};

// Builds the same small reply as UTF-16: the byte order mark first, then two bytes for each code
// unit, with the high byte first for big endian.
QByteArray utf16(bool bigEndian)
{
    const QString text = QString::fromUtf16(u"{\"r\":[{\"msg\":\"名\"}]}");
    QByteArray out = bigEndian ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE");
    for (QChar c : text) {
        const char hi = char(c.unicode() >> 8), lo = char(c.unicode() & 0xFF);
        out.append(bigEndian ? hi : lo).append(bigEndian ? lo : hi);
    }
    return out;
}

class ReplyShape : public ::testing::TestWithParam<ShapeCase>
{
};

TEST_P(ReplyShape, FindsTheResultObjectOrFails)
{
    const ShapeCase &c = GetParam();
    ServerReply reply = ServerReply::fromBody(c.body);
    EXPECT_EQ(reply.ok(), c.hasResult);
    // A failed read must leave the caller's variable alone, so it starts with a value that no case
    // contains.
    QString msg = QStringLiteral("default");
    const bool read = reply.readText(QStringLiteral("msg"), msg);
    if (c.msg) {
        EXPECT_TRUE(read);
        EXPECT_EQ(msg, QString::fromUtf8(c.msg));
    } else {
        EXPECT_FALSE(read);
        EXPECT_EQ(msg, QStringLiteral("default"));
    }
}

// The bytes C3 FB are 名 in GBK but not valid UTF-8, so without a mark the reader has to fall back
// to GBK. With a UTF-8 mark the same character arrives as E5 90 8D. FirstMemberNoArray shows that
// the search does not go on to a second member, even one of the right shape.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReplyShape,
    ::testing::Values(
        ShapeCase{"AnyFirstMemberName", R"({"whatever":[{"msg":""}],"later":1})", true, ""},
        ShapeCase{"LaterElementsIgnored", R"({"r":[{"msg":"a"},{"msg":"b"}]})", true, "a"},
        ShapeCase{"EmptyArray", R"({"x":[]})", false, nullptr},
        ShapeCase{"BareArray", R"([{"msg":""}])", false, nullptr},
        ShapeCase{"NotJson", "not json at all", false, nullptr},
        ShapeCase{"HtmlErrorPage", "<html><body><h1>500 Internal Server Error</h1></body></html>", false,
                  nullptr},
        ShapeCase{"FirstMemberNoArray", R"({"x":{"msg":""},"y":[{"msg":""}]})", false, nullptr},
        ShapeCase{"ElementNoObject", R"({"x":["msg"]})", false, nullptr},
        ShapeCase{"EmptyObject", "{}", false, nullptr},
        ShapeCase{"EscapedChinese", R"({"result":[{"msg":"\u540D\u79F0\u91CD\u590D"}]})", true, "名称重复"},
        ShapeCase{"Utf8Bom", "\xEF\xBB\xBF{\"r\":[{\"msg\":\"\xE5\x90\x8D\"}]}", true, "名"},
        ShapeCase{"Utf16LeBom", utf16(false), true, "名"},
        ShapeCase{"Utf16BeBom", utf16(true), true, "名"},
        ShapeCase{"GbkWithoutBom", "{\"r\":[{\"msg\":\"\xC3\xFB\"}]}", true, "名"}),
    [](const auto &info) { return std::string(info.param.name); });

// The server may send an id as 17 or as "17", and readInt has to give the same number for both.
TEST(ServerReply, NumberKeysReadAsStringOrNumberAlike)
{
    for (const char *body : {R"({"r":[{"msg":"","mytbid":17}]})", R"({"r":[{"msg":"","mytbid":"17"}]})"}) {
        ServerReply reply = ServerReply::fromBody(body);
        QString msg;
        int id = 0;
        EXPECT_TRUE(reply.readText(QStringLiteral("msg"), msg));
        EXPECT_TRUE(reply.readInt(QStringLiteral("mytbid"), id));
        EXPECT_EQ(id, 17) << body;
    }
}

// The failure lasts: once datapage is missing, datacount is refused although the body has it as
// "9". What was read before stays valid, and the variables of the failed reads keep their -1.
TEST(ServerReply, MissingKeyStopsTheKeysAfterIt)
{
    ServerReply reply = ServerReply::fromBody(R"({"r":[{"datacontent":"QQ==","datacount":"9"}]})");
    QString content;
    int page = -1;
    int count = -1;
    EXPECT_TRUE(reply.readText(QStringLiteral("datacontent"), content));
    EXPECT_FALSE(reply.readInt(QStringLiteral("datapage"), page));
    EXPECT_FALSE(reply.readInt(QStringLiteral("datacount"), count)); // present, but after the missing one
    EXPECT_EQ(content, QStringLiteral("QQ=="));
    EXPECT_EQ(page, -1);
    EXPECT_EQ(count, -1);
}

// A key that is present but malformed stops the reading just as a missing one does: "12a" is not
// cut down to 12, and the msg after it is no longer delivered.
TEST(ServerReply, BadWholeNumberStopsReading)
{
    ServerReply reply = ServerReply::fromBody(R"({"r":[{"tbid":"12a","msg":""}]})");
    int id = 0;
    QString msg = QStringLiteral("kept");
    EXPECT_FALSE(reply.readInt(QStringLiteral("tbid"), id));
    EXPECT_FALSE(reply.readText(QStringLiteral("msg"), msg));
    EXPECT_EQ(msg, QStringLiteral("kept"));
}

// A sign and a leading blank are accepted; a decimal point, an exponent, a lone sign or empty text
// is not. The twenty nines exceed what qint64 holds and give no value instead of a wrapped one.
TEST(ServerReply, WholeNumberForms)
{
    struct Case
    {
        const char *text;
        std::optional<qint64> value;
    } cases[] = {{"17", 17},         {"-3", -3},          {"+4", 4},      {"0", 0},
                 {" 5", 5},          {"", std::nullopt},  {"1.0", std::nullopt}, {"1e3", std::nullopt},
                 {"abc", std::nullopt}, {"99999999999999999999", std::nullopt}, {"-", std::nullopt}};
    for (const Case &c : cases)
        EXPECT_EQ(ServerReply::toWhole(QString::fromLatin1(c.text)), c.value) << c.text;
}

} // namespace

namespace {

TEST(ServerReply, LongStringsReadAlikeAsTextOrBase64)
{
    const QByteArray data(9000, 'x');
    // Encoded, the 9000 bytes become 12000 characters plus line breaks. JSON does not allow raw
    // line breaks inside a string, so they are written as escapes before the text goes into the
    // body.
    QByteArray written = Base64::encodeLines(data);
    written.replace("\r\n", "\\r\\n").replace("/", "\\/");
    // The note puts one escape behind 5000 plain characters, so the reader has to notice it at the
    // very end of a long run.
    const QByteArray body = R"({"r":[{"datacontent":")" + written + R"(","note":")" +
                            QByteArray(5000, 'a') + R"(\u540D","datacount":3}]})";
    ServerReply reply = ServerReply::fromBody(body);
    QByteArray bytes;
    QString note;
    int count = 0;
    ASSERT_TRUE(reply.readBase64(QStringLiteral("datacontent"), bytes));
    EXPECT_EQ(bytes, data);
    ASSERT_TRUE(reply.readText(QStringLiteral("note"), note));
    EXPECT_EQ(note, QString(5000, QLatin1Char('a')) + QString::fromUtf16(u"名"));
    ASSERT_TRUE(reply.readInt(QStringLiteral("datacount"), count));
    EXPECT_EQ(count, 3);

    // The same from a short string, and from a body that is not ASCII.
    ServerReply small = ServerReply::fromBody(R"({"r":[{"datacontent":"SGVs\r\nbG8="}]})");
    // The line break falls between two groups of four and has to be skipped: SGVs gives "Hel" and
    // bG8= gives "lo".
    ASSERT_TRUE(small.readBase64(QStringLiteral("datacontent"), bytes));
    EXPECT_EQ(bytes, QByteArray("Hello"));
    ServerReply gbk = ServerReply::fromBody("{\"r\":[{\"msg\":\"\xC3\xFB\",\"filecontent\":\"" + written + "\"}]}");
    ASSERT_TRUE(gbk.readText(QStringLiteral("msg"), note));
    EXPECT_EQ(note, QString::fromUtf16(u"名"));
    ASSERT_TRUE(gbk.readBase64(QStringLiteral("filecontent"), bytes));
    EXPECT_EQ(bytes, data);
}

// The view decodes where the text stood when the reply alone holds it, and apart when the
// body is shared; either way the bytes, and every later read, are those of readBase64.
TEST(ServerReply, Base64ViewGivesTheSameBytesInPlaceOrApart)
{
    QByteArray data(12000, Qt::Uninitialized);
    // Steps through the byte values by 7 and shifts by one more after every 251 bytes, so that a
    // lost or misplaced block does not match by chance.
    for (qsizetype i = 0; i < data.size(); ++i)
        data[i] = char(i * 7 + i / 251);
    QByteArray written = Base64::encodeLines(data);
    written.replace("\r\n", "\\r\\n").replace("/", "\\/");
    const QByteArray body =
        R"({"r":[{"datacontent":")" + written + R"(","datacount":3,"filecontent":")" + written + R"("}]})";
    for (bool shared : {false, true}) {
        QByteArray received = body;
        // Gives this round its own buffer; without it received would share the one behind body,
        // and the reply could never be the sole holder.
        received.detach();
        ServerReply reply = ServerReply::fromBody(received);
        // Drops the test's hold on the buffer, which leaves it to the reply. In the shared round
        // it is kept, and the decoding must then not write into it.
        if (!shared)
            received = QByteArray();
        QByteArrayView view;
        ASSERT_TRUE(reply.readBase64View(QStringLiteral("datacontent"), view)) << shared;
        EXPECT_EQ(view, data) << shared;
        // An emptied received has nothing to compare, so body takes its place; the check does its
        // work in the shared round.
        EXPECT_EQ(received.isEmpty() ? body : received, body) << "the caller's body stays as it came";
        QByteArray again;
        ASSERT_TRUE(reply.readBase64(QStringLiteral("datacontent"), again));
        EXPECT_EQ(again, data) << shared;
        QString text;
        // Asks for the text after the view was made: whatever became of the characters in place,
        // the string must still decode to the same data.
        ASSERT_TRUE(reply.readText(QStringLiteral("datacontent"), text));
        EXPECT_EQ(Base64::decode(QStringView(text)), data) << shared;
        int count = 0;
        ASSERT_TRUE(reply.readInt(QStringLiteral("datacount"), count));
        EXPECT_EQ(count, 3);
        QByteArrayView other;
        ASSERT_TRUE(reply.readBase64View(QStringLiteral("filecontent"), other));
        EXPECT_EQ(other, data) << shared;
        // Both views are alive at this point, so decoding the second field must not move or
        // overwrite the bytes behind the first.
        EXPECT_EQ(view, data) << "the first view stays";
    }
}

} // namespace
