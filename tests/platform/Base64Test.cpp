#include "platform/net/Base64.h"

#include <QList>
#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace {

TEST(Base64, EncodeLinesBreaksAfterEvery76Characters)
{
    const QByteArray data(200, 'x');
    const QByteArray text = Base64::encodeLines(data);
    const QList<QByteArray> lines = text.split('\n');
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], QByteArray(data.toBase64().left(76) + "\r"));
    EXPECT_EQ(lines[1].size(), 77);
    EXPECT_EQ(lines[2].size(), 77);
    EXPECT_FALSE(text.endsWith("\r\n"));
    EXPECT_EQ(Base64::encodeLines(QByteArray(57, 'a')), QByteArray(57, 'a').toBase64()); // exactly 76
    EXPECT_EQ(Base64::encodeLines({}), QByteArray());
}

TEST(Base64, DecodeSkipsEverythingOutsideTheAlphabet)
{
    struct Case
    {
        const char *text;
        const char *plain;
    } cases[] = {
        {"SGVsbG8=", "Hello"},         {"SGVs\r\nbG8=", "Hello"},   {" S G V s b G 8 ", "Hello"},
        {"SGVsbG8", "Hello"},          {"SG=Vs\nbG8==\n", "Hello"}, {"", ""},
        {"\r\n\r\n", ""},              {"QQ==", "A"},               {"QUI=", "AB"},
        {"*Q!U@J#D$", "ABC"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Base64::decode(QByteArrayView(c.text)), QByteArray(c.plain)) << c.text;
}

TEST(Base64, RoundTripsBinaryOfEverySizeWithLineBreaks)
{
    QRandomGenerator rng(42);
    for (int size = 0; size < 300; ++size) {
        QByteArray data(size, Qt::Uninitialized);
        for (char &ch : data)
            ch = char(rng.bounded(256));
        EXPECT_EQ(Base64::decode(Base64::encodeLines(data)), data) << size;
    }
}

} // namespace

namespace {

TEST(Base64, DecodesTheWrittenFormOfAJsonString)
{
    QRandomGenerator rng(7);
    QByteArray data(5000, Qt::Uninitialized);
    for (char &ch : data)
        ch = char(rng.bounded(256));
    // As a server writes it: CR LF as \r\n, the solidus as \/ (or spelt \u002F).
    QByteArray written = Base64::encodeLines(data);
    written.replace("\r\n", "\\r\\n");
    QByteArray solidus = written;
    written.replace("/", "\\/");
    solidus.replace("/", "\\u002F");
    EXPECT_EQ(Base64::decodeJsonString(written), data);
    EXPECT_EQ(Base64::decodeJsonString(solidus), data);
    EXPECT_EQ(Base64::decodeJsonString(QByteArrayView("SGVs\\nbG8=\\t")), QByteArray("Hello"));
    EXPECT_EQ(Base64::decodeJsonString(QByteArrayView("")), QByteArray());
    EXPECT_EQ(Base64::decodeJsonString(QByteArrayView("QQ==\\")), QByteArray("A")); // cut escape
}

} // namespace
