#include "platform/json/JsonReader.h"
#include "platform/json/JsonWriter.h"

#include <gtest/gtest.h>

namespace {

struct EscapeCase
{
    const char16_t *text;
    const char *json;
};

class JsonWriterEscape : public ::testing::TestWithParam<EscapeCase>
{
};

TEST_P(JsonWriterEscape, WritesAsciiOnly)
{
    const EscapeCase &c = GetParam();
    const QByteArray out = JsonWriter::write(JsonValue(QString::fromUtf16(c.text)));
    EXPECT_EQ(out, QByteArray(c.json));
    for (char ch : out)
        EXPECT_LT(static_cast<unsigned char>(ch), 0x80);
}

INSTANTIATE_TEST_SUITE_P(Cases, JsonWriterEscape,
                         ::testing::Values(EscapeCase{u"abc", "\"abc\""}, EscapeCase{u"a/b", "\"a\\/b\""},
                                           EscapeCase{u"q\"b\\", "\"q\\\"b\\\\\""},
                                           EscapeCase{u"\b\t\n\f\r", "\"\\b\\t\\n\\f\\r\""},
                                           EscapeCase{u"\x01\x1f", "\"\\u0001\\u001F\""},
                                           EscapeCase{u"\x7f", "\"\x7f\""},
                                           EscapeCase{u"\x80\xff", "\"\\u0080\\u00FF\""},
                                           EscapeCase{u"张三", "\"\\u5F20\\u4E09\""},
                                           EscapeCase{u"😀", "\"\\uD83D\\uDE00\""}, EscapeCase{u"", "\"\""}));

// A string held as bytes is written as the string of their Latin-1 characters: every byte
// alone, at the start, inside and at the end of a run, and a Base64 text of solidi.
TEST(JsonWriter, ByteStringsAreWrittenAsTheirLatin1Text)
{
    QList<QByteArray> cases = {QByteArray(), QByteArray("AB+/cd/=/"), QByteArray(3000, '/')};
    for (int c = 0; c < 256; ++c) {
        const char b = char(c);
        cases << QByteArray(1, b) << QByteArray(1, b) + "xy"
              << "xy" + QByteArray(1, b) + "z"
              << "xy" + QByteArray(1, b) << QByteArray(1, b) + QByteArray(1, b);
    }
    for (const QByteArray &bytes : cases) {
        QByteArray expected;
        JsonWriter::writeString(expected, QString::fromLatin1(bytes));
        EXPECT_EQ(JsonWriter::write(JsonValue::asciiString(bytes)), expected) << bytes.toHex().constData();
    }
}

TEST(JsonWriter, ObjectKeepsInsertionOrderAndIsCompact)
{
    JsonValue o = JsonValue::object();
    o.insert(QStringLiteral("z"), JsonValue("1"));
    o.insert(QStringLiteral("a"), JsonValue::number(2));
    JsonValue arr = JsonValue::array();
    arr.append(JsonValue("x")).append(JsonValue());
    o.insert(QStringLiteral("m"), arr);
    o.insert(QStringLiteral("b"), JsonValue::boolean(false));
    o.insert(QStringLiteral("z"), JsonValue("3")); // replaced in place
    EXPECT_EQ(JsonWriter::write(o), QByteArray(R"({"z":"3","a":2,"m":["x",null],"b":false})"));
}

// Written around the largest written-ASCII member, the text is the one write() gives between
// the two ends, wherever that member stands and whatever else the object holds; a copy of its
// bytes held elsewhere is left as it was.
TEST(JsonWriter, AnObjectWrittenAroundItsLargestPayloadIsItsUsualText)
{
    const QByteArray big = QByteArray("AB\\/cd") + QByteArray(5000, 'x') + "==";
    const auto object = [](std::initializer_list<std::pair<const char *, JsonValue>> members) {
        JsonValue o = JsonValue::object();
        for (const auto &[key, value] : members)
            o.insert(QString::fromLatin1(key), value);
        return o;
    };
    const JsonValue cases[] = {
        object({{"datacontent", JsonValue::writtenAscii(big)}, {"msg", JsonValue("")}}),
        object({{"msg", JsonValue("说明/")},
                {"datacontent", JsonValue::writtenAscii(big)},
                {"n", JsonValue::number(3)}}),
        object({{"a", JsonValue::array().append(JsonValue("x"))},
                {"filecontent", JsonValue::writtenAscii(big)}}),
        object({{"small", JsonValue::writtenAscii("QQ==")}, {"datacontent", JsonValue::writtenAscii(big)}}),
        object({{"msg", JsonValue("无数据")}, {"datacontent", JsonValue::writtenAscii(QByteArray())}}),
        object({}),
        JsonValue("not an object"),
    };
    for (const JsonValue &c : cases) {
        const QByteArray expected = "<" + JsonWriter::write(c) + ">";
        JsonValue taken = c; // shares the bytes of the case, which must stay whole
        EXPECT_EQ(JsonWriter::writeAroundLargest(taken, "<", ">"), expected);
        EXPECT_EQ("<" + JsonWriter::write(c) + ">", expected);
    }
    // The largest is taken and its member left empty; the smaller one stays.
    JsonValue two = cases[3];
    JsonWriter::writeAroundLargest(two, {}, {});
    EXPECT_EQ(JsonWriter::write(two), QByteArray(R"({"small":"QQ==","datacontent":""})"));
}

TEST(JsonReader, KeepsOrderAndNumberText)
{
    const auto v = JsonReader::parse(uR"( {"b": 1.50, "a" : -0, "c":[1e5, "x\u00e9\/"], "d":{}} )");
    ASSERT_TRUE(v);
    ASSERT_EQ(v->members().size(), 4u);
    EXPECT_EQ(v->members()[0].key, QStringLiteral("b"));
    EXPECT_EQ(v->members()[0].value.text(), QStringLiteral("1.50"));
    EXPECT_EQ(v->members()[1].value.text(), QStringLiteral("-0"));
    EXPECT_EQ(v->find(QStringLiteral("c"))->at(0).text(), QStringLiteral("1e5"));
    EXPECT_EQ(v->find(QStringLiteral("c"))->at(1).text(), QString::fromUtf16(u"xé/"));
    EXPECT_TRUE(v->find(QStringLiteral("d"))->isObject());
}

TEST(JsonReader, JoinsSurrogatePairs)
{
    const auto v = JsonReader::parse(uR"("\uD83D\uDE00")");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->text(), QString::fromUtf16(u"😀"));
}

TEST(JsonReader, RoundTripsWriterOutput)
{
    JsonValue o = JsonValue::object();
    o.insert(QStringLiteral("名"), JsonValue(QString::fromUtf16(u"O'Brien \"张\" \n/\\ 😀")));
    o.insert(QStringLiteral("n"), JsonValue::numberText(QStringLiteral("12.3400")));
    const QByteArray text = JsonWriter::write(o);
    const auto back = JsonReader::parse(QString::fromLatin1(text));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, o);
}

TEST(JsonReader, RejectsMalformedText)
{
    const char16_t *bad[] = {
        u"",   u"{", u"{\"a\":}", u"[1,]", u"\"\\x\"",          u"\"abc",     u"01",
        u"1.", u"-", u"tru",      u"{} x", u"<html>500</html>", u"{\"a\" 1}", u"\"\\u12G4\""};
    for (const char16_t *b : bad) {
        QString error;
        EXPECT_FALSE(JsonReader::parse(QString::fromUtf16(b), &error)) << QString::fromUtf16(b).toStdString();
        EXPECT_FALSE(error.isEmpty());
    }
}

TEST(JsonReader, DeepNestingFailsWithoutCrash)
{
    const QString deep = QString(100000, QLatin1Char('['));
    EXPECT_FALSE(JsonReader::parse(deep));
}

TEST(JsonReader, RefusesTextThatIsNoUnicodeString)
{
    struct Case
    {
        const char *text;
        bool textError; // refused for its characters, not its syntax
    };
    const Case cases[] = {
        {R"({"a":"x\u0000y"})", true},      {R"({"a":"'\ud800', m_remark='"})", true}, // a high half alone
        {R"({"a":"\udfff"})", true},                                                   // a low half alone
        {R"({"a":"\ud800\u0041"})", true},  // a high half before no low one
        {R"({"a\u0000":"x"})", true},       // in a name too
        {"{\"a\":\"\xC3\"}", true},         // a UTF-8 sequence cut short
        {"{\"a\":\"\xC0\xAF\"}", true},     // an overlong form
        {"{\"a\":\"\xED\xA0\x80\"}", true}, // a surrogate written in UTF-8
        {R"({"opid":1,"opid":2})", false},  // one name twice
    };
    for (const Case &c : cases) {
        QString error;
        EXPECT_FALSE(JsonReader::parseUtf8(QByteArray(c.text), &error)) << c.text;
        EXPECT_EQ(JsonReader::isTextError(error), c.textError) << c.text << " " << error.toStdString();
    }
    const auto pair = JsonReader::parseUtf8(QByteArray(R"({"a":"\uD83D\uDE00\u00E9"})"));
    ASSERT_TRUE(pair);
    EXPECT_EQ(pair->find(QStringLiteral("a"))->text(), QString::fromUtf16(u"😀é"));
    EXPECT_TRUE(JsonReader::parseUtf8(QByteArray("{\"a\":\"\xE4\xB8\xAD\xF0\x9F\x98\x80\"}")));
}

// A zero-width no-break space (U+FEFF, a byte-order mark's character) is text like any
// other wherever it stands in a string, written in UTF-8 or escaped.
TEST(JsonReader, KeepsTheByteOrderMarksCharacterInAString)
{
    struct Case
    {
        QByteArray json;
        QString text;
    };
    const QString bom(QChar(0xFEFF));
    const Case cases[] = {
        {"[\"\xEF\xBB\xBFx\"]", bom + u'x'},
        {"[\"\xEF\xBB\xBF\xEF\xBB\xBF\"]", bom + bom},
        {"[\"a\\n\xEF\xBB\xBF"
         "b\"]",
         QStringLiteral("a\n") + bom + u'b'},
        {"[\"\\uFEFF\xEF\xBB\xBF\"]", bom + bom},
        {"[\"x\xEF\xBB\xBF\"]", u'x' + bom},
        {"{\"\xEF\xBB\xBFk\":1}", bom + u'k'},
    };
    for (const Case &c : cases) {
        const std::optional<JsonValue> v = JsonReader::parseUtf8(c.json);
        ASSERT_TRUE(v) << c.json.toStdString();
        EXPECT_EQ(v->isArray() ? v->at(0).text() : v->members().front().key, c.text) << c.json.toStdString();
        // A long string left as a span reads the same once resolved.
        const std::optional<JsonValue> raw = JsonReader::parseUtf8(c.json, nullptr, 1);
        ASSERT_TRUE(raw);
        if (raw->isArray() && raw->at(0).isRawString()) {
            EXPECT_EQ(JsonReader::unescape(
                          QByteArrayView(c.json).sliced(raw->at(0).rawOffset(), raw->at(0).rawLength())),
                      c.text);
        }
    }
}

// Long strings are checked a word at a time: a byte that matters is found wherever it
// stands in its word.
TEST(JsonReader, StringBytesThatMatterAreFoundAtEveryOffset)
{
    for (int at = 0; at < 40; ++at) {
        const QByteArray before(at, 'a'), after(40 - at, 'b');
        const auto read = [&](const QByteArray &middle) {
            return JsonReader::parseUtf8("[\"" + before + middle + after + "\"]");
        };
        EXPECT_FALSE(read("\x01")) << at;
        EXPECT_FALSE(read("\x1f")) << at;
        EXPECT_FALSE(read("\xff")) << at;
        EXPECT_FALSE(JsonReader::parseUtf8("[\"" + before + "\"]" + after + "\"]")) << at;
        const std::optional<JsonValue> quote = read("\\\"");
        ASSERT_TRUE(quote) << at;
        EXPECT_EQ(quote->at(0).text(), QString::fromLatin1(before + '"' + after)) << at;
        const std::optional<JsonValue> high = read("\xc3\xa4");
        ASSERT_TRUE(high) << at;
        EXPECT_EQ(high->at(0).text(), QString::fromLatin1(before) + QChar(0xE4) + QString::fromLatin1(after))
            << at;
        const std::optional<JsonValue> plain = read(" ~");
        ASSERT_TRUE(plain) << at;
        EXPECT_EQ(plain->at(0).text().size(), 42) << at;
    }
}

TEST(JsonValue, FindsAndReplacesMembersOfALargeObject)
{
    QByteArray text = "{";
    constexpr int n = 90000;
    for (int i = 0; i < n; ++i)
        text += (i ? ",\"k" : "\"k") + QByteArray::number(i) + "\":" + QByteArray::number(i);
    text += "}";
    std::optional<JsonValue> v = JsonReader::parseUtf8(text);
    ASSERT_TRUE(v);
    ASSERT_EQ(v->size(), n);
    EXPECT_EQ(v->find(QStringLiteral("k0"))->text(), QStringLiteral("0"));
    EXPECT_EQ(v->find(QStringLiteral("k89999"))->text(), QStringLiteral("89999"));
    EXPECT_EQ(v->find(QStringLiteral("k90000")), nullptr);
    v->insert(QStringLiteral("k5"), JsonValue("five")); // replaced in place, the order kept
    EXPECT_EQ(v->members()[5].value.text(), QStringLiteral("five"));
    EXPECT_EQ(v->size(), n);
    JsonValue copy = *v;
    copy.insert(QStringLiteral("new"), JsonValue::number(1));
    EXPECT_EQ(copy.members().back().key, QStringLiteral("new"));
    EXPECT_EQ(v->find(QStringLiteral("new")), nullptr);
}

} // namespace
