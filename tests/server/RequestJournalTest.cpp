#include "server/store/RequestJournal.h"

#include <gtest/gtest.h>

// The session's token never stays in the journal, wherever it stands in a cookie header and
// whatever ends it (a ';', ASCII white space, the header's end; any other byte is the
// token's); the rest of the header is kept as it came.
TEST(RequestJournal, MasksEverySessionTokenOfTheCookieHeaders)
{
    const struct
    {
        const char *name;
        QByteArray sent, kept;
    } cases[] = {
        {"Cookie", "ZQVSESSION=abc123", "ZQVSESSION=******"},
        {"cookie", "a=1; ZQVSESSION=abc123; b=2", "a=1; ZQVSESSION=******; b=2"},
        {"COOKIE", "ZQVSESSION=abc123;b=2", "ZQVSESSION=******;b=2"},
        {"Cookie", "ZQVSESSION=abc\tdef", "ZQVSESSION=******\tdef"},
        {"Cookie",
         "ZQVSESSION=abc\x0B"
         "def",
         "ZQVSESSION=******\x0B"
         "def"},
        {"Cookie",
         "ZQVSESSION=abc\xA0"
         "def",
         "ZQVSESSION=******"},
        {"Cookie",
         "ZQVSESSION=abc\x85"
         "def",
         "ZQVSESSION=******"},
        {"Cookie",
         "ZQVSESSION=abc\x1F"
         "def",
         "ZQVSESSION=******"},
        {"Cookie", "ZQVSESSION=a; x=y; ZQVSESSION=b", "ZQVSESSION=******; x=y; ZQVSESSION=******"},
        {"Cookie", "ZQVSESSION=ZQVSESSION=abc", "ZQVSESSION=******"},
        {"Cookie", "XZQVSESSION=abc", "XZQVSESSION=******"},
        {"Cookie", "ZQVSESSION=", "ZQVSESSION=******"},
        {"Cookie", "ZQVSESSION=;a=1", "ZQVSESSION=******;a=1"},
        {"Cookie", "zqvsession=abc", "zqvsession=abc"}, // not the server's cookie
        {"Cookie", "other=abc", "other=abc"},
        {"X-Token", "ZQVSESSION=abc", "ZQVSESSION=abc"}, // not a cookie header
    };
    for (const auto &c : cases) {
        RequestJournal journal;
        RequestJournal::Entry e;
        e.method = "POST";
        e.path = QStringLiteral("/ZQVSrv/9.2/TServerMethods1/AA_LinkSrv/");
        e.headers = {{"Host", "127.0.0.1"}, {c.name, c.sent}, {"Content-Length", "2"}};
        e.body = "{}";
        journal.record(e);
        const RequestJournal::Entry kept = journal.last();
        ASSERT_EQ(kept.headers.size(), 3);
        EXPECT_EQ(kept.headers[0], (QPair<QByteArray, QByteArray>("Host", "127.0.0.1")));
        EXPECT_EQ(kept.headers[1].first, c.name);
        EXPECT_EQ(kept.headers[1].second, c.kept) << c.sent.toStdString();
        EXPECT_EQ(kept.body, "{}");
    }
}

// A secret is masked in a body however the case of its name is written, and a body with no
// secret in it is kept byte for byte, whatever else it holds.
TEST(RequestJournal, MasksSecretsOfEveryCaseAndKeepsOtherBodiesAsTheyCame)
{
    const struct
    {
        QByteArray sent, kept;
    } cases[] = {
        {R"({"pWd":"s3cr3t"})", R"({"pWd":"******"})"},
        {R"({"CltPwd":"s3cr3t","a":1})", R"({"CltPwd":"******","a":1})"},
        {R"({"\u0050wd":"s3cr3t"})", R"({"Pwd":"******"})"},
        {R"({"a" : "p w d", "b":[1, 2], "c":"\"pw\"d"})", R"({"a" : "p w d", "b":[1, 2], "c":"\"pw\"d"})"},
        {R"({"opwdx":"kept","n":1.50})", R"({"opwdx":"kept","n":1.50})"},
        {"not json {\"pw\": 1", "not json {\"pw\": 1"},
    };
    for (const auto &c : cases) {
        RequestJournal journal;
        RequestJournal::Entry e;
        e.body = c.sent;
        journal.record(e);
        EXPECT_EQ(journal.last().body, c.kept) << c.sent.toStdString();
    }
}
