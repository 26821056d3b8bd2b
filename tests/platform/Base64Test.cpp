#include "platform/json/JsonValue.h"
#include "platform/json/JsonWriter.h"
#include "platform/net/Base64.h"
#include "platform/net/Base64JsonText.h"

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

namespace {

// Character by character, as the decoder is defined: alphabet characters carry six bits,
// every other character is skipped.
QByteArray base64Reference(QByteArrayView text)
{
    static const QByteArray alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    QByteArray out;
    quint32 acc = 0;
    int bits = 0;
    for (char c : text) {
        const qsizetype v = alphabet.indexOf(c);
        if (v < 0)
            continue;
        acc = acc << 6 | quint32(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += char(acc >> bits & 0xFF);
        }
    }
    return out;
}

// Long runs are decoded in blocks: a character outside the alphabet at any place of a
// block, and every alphabet character at every place, must read as they do one by one.
TEST(Base64, LongRunsReadAsCharacterByCharacter)
{
    static const QByteArray alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    QRandomGenerator rng(11);
    QByteArray run(160, Qt::Uninitialized);
    for (qsizetype i = 0; i < run.size(); ++i)
        run[i] = alphabet[(i * 7 + 3) % 64]; // each character at many offsets of a block
    const char foreign[] = {'=', '\r', ' ',    '-',    '.',    '*',    '@', '[',
                            '`', '{',  '\x7F', '\x80', '\xC2', '\xFF', '\0'};
    for (qsizetype at = 0; at < run.size(); ++at) {
        for (char f : foreign) {
            QByteArray text = run;
            text[at] = f;
            const QByteArray expected = base64Reference(text);
            ASSERT_EQ(Base64::decode(QByteArrayView(text)), expected) << at << int(f);
            ASSERT_EQ(Base64::decodeJsonString(text), expected) << at << int(f);
            // In place, as a reply decodes its payload.
            QByteArray inPlace = text;
            const qsizetype n = Base64::decodeJsonStringTo(inPlace, inPlace.data());
            ASSERT_EQ(inPlace.left(n), expected) << at << int(f);
        }
    }
    // Lines as a server writes them: a foreign character anywhere in a line.
    const QByteArray lines = run.left(76) + "\\r\\n" + run.mid(76, 76) + "\\r\\n" + run.left(40);
    for (qsizetype at = 0; at < lines.size(); ++at) {
        if (lines[at] == '\\' || (at > 0 && lines[at - 1] == '\\'))
            continue; // the escapes stay
        for (char f : foreign) {
            QByteArray text = lines;
            text[at] = f;
            const QByteArray expected = base64Reference(QByteArray(text).replace("\\r\\n", ""));
            ASSERT_EQ(Base64::decodeJsonString(text), expected) << at << int(f);
            QByteArray inPlace = text;
            const qsizetype n = Base64::decodeJsonStringTo(inPlace, inPlace.data());
            ASSERT_EQ(inPlace.left(n), expected) << at << int(f);
        }
    }
    // Random text with the written line breaks, long enough for many blocks per line.
    QByteArray data(4000, Qt::Uninitialized);
    for (char &ch : data)
        ch = char(rng.bounded(256));
    QByteArray written = Base64::encodeLines(data);
    written.replace("\r\n", "\\r\\n");
    QByteArray inPlace = written;
    const qsizetype n = Base64::decodeJsonStringTo(inPlace, inPlace.data());
    EXPECT_EQ(inPlace.left(n), data);
    EXPECT_EQ(Base64::decode(QByteArrayView(Base64::encode(data))), data);
}

} // namespace

// Base64 written for a JSON string is the Base64 of the bytes with each solidus escaped,
// however the bytes are cut into pieces; as a JSON value it writes and reads as that text.
// A text that grows past the size from which it moves to blocks of its own keeps every
// character it had, fed in the pieces a payload comes in.
TEST(Base64JsonText, AManyMegabyteTextIsWholeAcrossItsGrowth)
{
    QRandomGenerator random(7);
    QByteArray data(7 * 1024 * 1024 + 1, Qt::Uninitialized);
    for (char &c : data)
        c = char(random.bounded(256));
    Base64JsonText text;
    for (qsizetype at = 0; at < data.size(); at += 65537)
        text.add(data.constData() + at, std::min<qsizetype>(65537, data.size() - at));
    EXPECT_EQ(text.finish(), Base64::encode(data).replace("/", "\\/"));
}

TEST(Base64JsonText, IsTheBase64WithTheSolidusEscapedHoweverTheBytesArePieced)
{
    QRandomGenerator random(42);
    for (int size : {0, 1, 2, 3, 4, 5, 47, 48, 49, 1000, 4099}) {
        QByteArray data(size, Qt::Uninitialized);
        for (char &c : data)
            c = char(random.bounded(256));
        // Bytes 0xFF make solidi wherever they stand.
        if (size > 10)
            data.replace(3, 6, QByteArray(6, '\xFF'));
        const QByteArray plain = Base64::encode(data);
        const QByteArray expected = QByteArray(plain).replace("/", "\\/");
        EXPECT_EQ(Base64JsonText::of(data), expected) << size;
        for (int cut : {1, 2, 4, 7}) {
            Base64JsonText text;
            for (qsizetype at = 0; at < data.size(); at += cut)
                text.add(data.constData() + at, std::min<qsizetype>(cut, data.size() - at));
            text.add(data.constData(), 0);
            EXPECT_EQ(text.finish(), expected) << size << " in pieces of " << cut;
        }
        const JsonValue value = JsonValue::writtenAscii(expected);
        EXPECT_EQ(value.text(), QString::fromLatin1(plain));
        EXPECT_EQ(JsonWriter::write(value), JsonWriter::write(JsonValue(QString::fromLatin1(plain))));
    }
}
