/*
 * Runs a real test server for each fixture test and checks its replies from the client's end. Most
 * tests build a JSON body, post it through the fixture, take the result object out of the reply
 * and, for reads, decode the Base64 payload into a table of columns and rows. What the server says
 * is then compared with the database file, opened beside it, or with the journal of the requests
 * it took. Tests about headers, segments and partial sends write to raw sockets instead, as the
 * HTTP client hides those details. The start-up tests change the open-file limit of the whole
 * process, so the limit must be set before their server exists and put back after it is gone.
 */
#include "platform/json/JsonReader.h"
#include "platform/json/JsonWriter.h"
#include "platform/net/Base64.h"
#include "platform/net/HttpClient.h"
#include "platform/net/HttpCookieStore.h"
#include "server/store/DemoData.h"
#include "server/store/ServerDatabase.h"
#include "server/store/SessionStore.h"
#include "tests/support/NoteLines.h"
#include "tests/support/TestServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QSqlError>
#include <QSqlQuery>
#include <QTcpSocket>
#include <QThread>

#include <gtest/gtest.h>

#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>

namespace {
// The result object of a reply, found the way the client finds it: the first member's
// array, element 0. Nothing when the reply has another shape.
std::optional<JsonValue> resultOf(const HttpClient::Result &reply)
{
    if (!reply.ok)
        return std::nullopt;
    const std::optional<JsonValue> root = JsonReader::parse(QString::fromUtf8(reply.body));
    // The order of the checks matters: members() is read only for an object, and front() below
    // needs at least one member.
    if (!root || !root->isObject() || root->members().empty())
        return std::nullopt;
    // The member's name is not looked at, so the same code serves every endpoint whatever it calls
    // its result.
    const JsonValue &array = root->members().front().value;
    if (!array.isArray() || array.size() < 1 || !array.at(0).isObject())
        return std::nullopt;
    return array.at(0);
}

// An absent member reads as "<missing>", not as an empty text, so a check such as key(r, "msg") ==
// "" fails when the reply has no msg at all.
QString key(const JsonValue &object, const char *name)
{
    const JsonValue *v = object.find(QLatin1String(name));
    return v ? v->text() : QStringLiteral("<missing>");
}

// Printable ASCII only: control characters, line breaks and 0x7F fail as well. The casts are
// needed where char is signed, since a UTF-8 byte such as 0xE5 would otherwise be negative and
// slip under the upper bound. An empty body passes.
bool isAscii(const QByteArray &bytes)
{
    for (char c : bytes)
        if (static_cast<unsigned char>(c) > 0x7E || static_cast<unsigned char>(c) < 0x20)
            return false;
    return true;
}

// Just enough of the dataset stream to check it: column names and row value objects.
struct Table
{
    // Runs parallel to types: types[i] is the type of columns[i], which is how the page test looks
    // a type up by its column's name.
    QStringList columns;
    QStringList types;
    QList<JsonValue> rows; // the "Original" objects
};

// Undoes the payload in three steps: Base64 to bytes, bytes as UTF-8 to JSON, then down FDBS,
// Manager and TableList to the one table. Each lookup hands null on to the next, so a break
// anywhere in the path ends in nullopt. The pointers lead into root, and what the caller needs is
// copied into t before root goes.
std::optional<Table> decodePayload(const QString &base64)
{
    const std::optional<JsonValue> root =
        JsonReader::parse(QString::fromUtf8(Base64::decode(base64.toLatin1())));
    if (!root)
        return std::nullopt;
    const JsonValue *fdbs = root->find(QStringLiteral("FDBS"));
    const JsonValue *manager = fdbs ? fdbs->find(QStringLiteral("Manager")) : nullptr;
    const JsonValue *tables = manager ? manager->find(QStringLiteral("TableList")) : nullptr;
    // A stream with no table or with several is refused, so at(0) below is the whole result and
    // not just the first part of it.
    if (!tables || tables->size() != 1)
        return std::nullopt;
    const JsonValue &table = tables->at(0);
    Table t;
    const JsonValue *columns = table.find(QStringLiteral("ColumnList"));
    const JsonValue *rows = table.find(QStringLiteral("RowList"));
    // Both lists must be there even when no row matched; the test of an empty result relies on
    // this to see its columns.
    if (!columns || !rows)
        return std::nullopt;
    for (int i = 0; i < columns->size(); ++i) {
        t.columns.append(columns->at(i).find(QStringLiteral("Name"))->text());
        t.types.append(columns->at(i).find(QStringLiteral("DataType"))->text());
    }
    for (int i = 0; i < rows->size(); ++i)
        t.rows.append(*rows->at(i).find(QStringLiteral("Original")));
    return t;
}

// The journal test compares the recorded body as text, with loginflag before cltpwd, so the order
// of these two inserts matters there.
QByteArray linkBody(const QString &code)
{
    return JsonWriter::write(JsonValue::object().insert("loginflag", "0").insert("cltpwd", code));
}

// The body the client's paged-read helper sends.
QByteArray packBody(int flag, const QString &table, const QString &fields, const QString &sort, int page,
                    const QString &condition)
{
    // Page, flag and the two ids go as JSON numbers, loginflag as a text. The four SQL fragments
    // go exactly as given, which lets the refusal cases put whatever they like into them.
    JsonValue body = JsonValue::object();
    body.insert("loginflag", "0")
        .insert("accountid", JsonValue::number(1))
        .insert("opid", JsonValue::number(1))
        .insert("flag", JsonValue::number(flag))
        .insert("tablename", table)
        .insert("fldname", fields)
        .insert("sort", sort)
        .insert("curpage", JsonValue::number(page))
        .insert("condition", condition);
    return JsonWriter::write(body);
}

// The descriptor slots the system holds for this process (its table grows, never shrinks).
int descriptorSlots()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // Linux reports the size of the table in the FDSize line; mid(7) skips the seven characters of
    // that label. Without the line the result is -1, which fails the lower bound checked after the
    // server's start.
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("FDSize:"))
            return line.mid(7).trimmed().toInt();
    return -1;
}

// Each name in this directory is an open descriptor's number. QDir::System is needed to list
// sockets and pipes, whose links lead to no regular file. The names are compared as numbers, as
// "9" would sort after "10" as text.
int highestOpenDescriptor()
{
    int highest = -1;
    for (const QString &name : QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System))
        highest = std::max(highest, name.toInt());
    return highest;
}

// The soft limit on open files set for a while, the old one put back at the end.
class FileLimit
{
public:
    // A soft limit may not pass the hard one, so the wish is cut to it: 8192 asked under a hard
    // limit of 4096 gives 4096. If the system refuses the change, the old soft limit is still in
    // force and is what soft() reports; callers must check it before they rely on their number.
    explicit FileLimit(rlim_t soft)
    {
        // Must come before the change, since the destructor restores from this copy.
        getrlimit(RLIMIT_NOFILE, &m_old);
        rlimit changed = m_old;
        changed.rlim_cur = std::min(soft, m_old.rlim_max);
        m_set = setrlimit(RLIMIT_NOFILE, &changed) == 0 ? changed.rlim_cur : m_old.rlim_cur;
    }
    // Locals are destroyed in reverse order, so a limit declared before the server outlives it and
    // holds for the server's whole run and shutdown.
    ~FileLimit() { setrlimit(RLIMIT_NOFILE, &m_old); }
    rlim_t soft() const { return m_set; }

private:
    rlimit m_old{};
    rlim_t m_set = 0;
};

// GoogleTest builds a new fixture for each test, so every test has its own server, journal and
// client, and nothing one test writes shows in another.
class DeliveryServerTest : public ::testing::Test
{
protected:
    // A fatal failure here keeps the test's body from running, so the tests need not ask again
    // whether the server is up.
    void SetUp() override { ASSERT_TRUE(server.isRunning()) << server.error().toStdString(); }

    // Posts and unwraps in one go, checking on the way that the reply arrived, is plain ASCII and
    // has the usual shape. Text outside ASCII must therefore travel escaped or encoded. The checks
    // are EXPECT because ASSERT cannot be used in a function that returns a value; after a failure
    // the caller gets an empty object, whose keys all read "<missing>".
    JsonValue call(const QString &endpoint, const QByteArray &body)
    {
        const HttpClient::Result reply = client.post(server.baseUrl() + endpoint, body);
        EXPECT_TRUE(reply.ok) << reply.error.toStdString();
        EXPECT_TRUE(isAscii(reply.body)) << reply.body.constData();
        const std::optional<JsonValue> result = resultOf(reply);
        EXPECT_TRUE(result) << reply.body.constData();
        return result.value_or(JsonValue::object());
    }

    // Gives an empty table when the payload does not decode, so callers that go on to first() or
    // last() must assert the number of rows before.
    Table read(const JsonValue &result)
    {
        const std::optional<Table> t = decodePayload(key(result, "datacontent"));
        EXPECT_TRUE(t) << "payload does not decode";
        return t.value_or(Table());
    }

    // Counts through a connection of its own to the server's file, so the answer does not depend
    // on anything the server says about itself.
    qint64 goodsCount()
    {
        ServerDatabase db(server.databaseFile());
        QString error;
        EXPECT_TRUE(db.open(&error)) << error.toStdString();
        return db.scalar(QStringLiteral("select count(*) from aa_goods")).toLongLong();
    }

    // Declared before the client, so it is started first and stopped last.
    TestServer server;
    HttpClient client;
};

// An access code to send and the srv_pwd expected back: "1" when the code is right, "0" when it is
// not.
struct LinkCase
{
    const char *code;
    const char *srvPwd;
};

// GoogleTest finds this by the argument's type, so it must stay in the same namespace as the
// struct. Without it a failed case would be shown as raw bytes.
void PrintTo(const LinkCase &c, std::ostream *os)
{
    *os << "code '" << c.code << "'";
}

class DeliveryServerLink : public DeliveryServerTest, public ::testing::WithParamInterface<LinkCase>
{
};

// Four fragments that go unchanged into a paged read, one of them or their combination being what
// the server must refuse. A "$FILE" in the condition is replaced at run time.
struct RefusedCase
{
    const char *table;
    const char *fields;
    const char *sort;
    const char *condition;
};

void PrintTo(const RefusedCase &c, std::ostream *os)
{
    *os << c.table << " | " << c.fields << " | " << c.sort << " | " << c.condition;
}

class DeliveryServerRefusal : public DeliveryServerTest, public ::testing::WithParamInterface<RefusedCase>
{
};
} // namespace

// A wrong code does not fail the link: linkstatus is "ok" and the versions are given in each case,
// and only srv_pwd tells whether the code was accepted.
TEST_P(DeliveryServerLink, AnswersTheLinkTestAndChecksTheAccessCode)
{
    const JsonValue r = call("AA_LinkSrv/", linkBody(QString::fromLatin1(GetParam().code)));
    EXPECT_EQ(key(r, "linkstatus"), "ok");
    EXPECT_EQ(key(r, "srv_version"), "2023080701");
    EXPECT_EQ(key(r, "srv_sys_dbver"), "1");
    EXPECT_EQ(key(r, "srv_act_dbver"), "7");
    EXPECT_EQ(key(r, "srv_status"), "1");
    EXPECT_EQ(key(r, "srv_pwd"), QString::fromLatin1(GetParam().srvPwd));
}

// The last case differs from the right code in letter case only, so the comparison must be exact;
// an empty code counts as wrong.
INSTANTIATE_TEST_SUITE_P(Codes, DeliveryServerLink,
                         ::testing::Values(LinkCase{"test-code", "1"}, LinkCase{"wrong", "0"},
                                           LinkCase{"", "0"}, LinkCase{"TEST-CODE", "0"}));

TEST_F(DeliveryServerTest, ReadsTheDemoGoodsPageByPage)
{
    const JsonValue page1 =
        call("AA_GetPackData/", packBody(1, "v_aa_goodslist a", "*", "goodsid asc", 1, ""));
    const JsonValue page2 =
        call("AA_GetPackData/", packBody(1, "v_aa_goodslist a", "*", "goodsid asc", 2, ""));
    for (const JsonValue *r : {&page1, &page2}) {
        EXPECT_EQ(key(*r, "msg"), "");
        // The number of pages in all, not the page asked for, hence "2" on both. With 100 rows to
        // a page this holds while the demo data has from 101 to 200 goods.
        EXPECT_EQ(key(*r, "datapage"), "2");
        EXPECT_EQ(key(*r, "datacount"), QString::number(DemoData::kGoodsCount));
    }
    const Table t1 = read(page1);
    const Table t2 = read(page2);
    // Fatal on purpose, like the next line: first() and last() below may not be called on an empty
    // list.
    ASSERT_EQ(t1.rows.size(), 100);
    ASSERT_EQ(t2.rows.size(), DemoData::kGoodsCount - 100);
    EXPECT_EQ(t1.rows.first().find("goodsid")->text(), "1");
    EXPECT_EQ(t1.rows.last().find("goodsid")->text(), "100");
    EXPECT_EQ(t2.rows.first().find("goodsid")->text(), "101");
    EXPECT_EQ(t2.rows.last().find("goodsid")->text(), QString::number(DemoData::kGoodsCount));

    // Columns as the client addresses them, typed from the schema.
    const auto type = [&](const char *column) { return t1.types.value(t1.columns.indexOf(column)); };
    // A column that is not in the reply has index -1, for which value() gives an empty text, so a
    // missing column fails here rather than reading out of range.
    EXPECT_EQ(type("goodsid"), "Int32");
    EXPECT_EQ(type("name"), "WideString");
    EXPECT_EQ(type("price"), "Currency");
    EXPECT_EQ(type("startdate"), "Date");
    EXPECT_EQ(type("updatetime"), "DateTime");
    EXPECT_EQ(type("by_goodstype"), "WideString");
    const JsonValue &first = t1.rows.first();
    EXPECT_EQ(first.find("name")->text(), "可乐");
    // The emoji lies outside the basic plane and takes two UTF-16 units in a QString, so this also
    // shows that such a pair survives the database, the payload and its decoding.
    EXPECT_EQ(first.find("remark")->text(), QStringLiteral("人气商品👍"));
    // Dates travel as eight digits without separators; a date with a time has a "T" between the
    // two parts.
    EXPECT_EQ(first.find("startdate")->text(), "20230702");
    EXPECT_EQ(first.find("updatetime")->text(), "20230702T090100");
}

TEST_F(DeliveryServerTest, ReadsAllRowsForFlagsZeroAndThree)
{
    for (int flag : {0, 3}) {
        const JsonValue r = call("AA_GetPackData/", packBody(flag, "v_aa_goodslist a", "a.goodsid,a.name",
                                                             "goodsid desc", 1, "a.levelcode like '001%'"));
        EXPECT_EQ(key(r, "msg"), "");
        const Table t = read(r);
        // The fields were asked for as a.goodsid and a.name; the table's alias must not become
        // part of the column names.
        EXPECT_EQ(t.columns, QStringList({"goodsid", "name"}));
        EXPECT_EQ(key(r, "datacount"), QString::number(t.rows.size()));
        EXPECT_EQ(key(r, "datapage"), "1");
        ASSERT_EQ(t.rows.size(), 46); // the three drink categories
        // The order is descending, so the highest goodsid of the matching rows comes first.
        EXPECT_EQ(t.rows.first().find("goodsid")->text(), "46");
    }
}

// The condition holds a doubled quote and a semicolon inside a quoted text. It has to run as an
// ordinary condition, unlike the bare semicolons among the refused fragments.
TEST_F(DeliveryServerTest, AnEmptyResultStillCarriesTheColumnList)
{
    const JsonValue r = call("AA_GetPackData/", packBody(1, "aa_company a", "*", "companyid asc", 1,
                                                         "a.name='O''Brien; not here'"));
    EXPECT_EQ(key(r, "msg"), "");
    EXPECT_EQ(key(r, "datacount"), "0");
    // No rows means no pages, so the count is 0 and not 1.
    EXPECT_EQ(key(r, "datapage"), "0");
    const Table t = read(r);
    EXPECT_TRUE(t.rows.isEmpty());
    // With no row to take names from, the columns must come from the select itself.
    EXPECT_TRUE(t.columns.contains("companyid"));
    EXPECT_TRUE(t.columns.contains("disc"));
}

// SQLite has no "top", so the server has to turn it into something SQLite runs. The condition,
// whose pattern is a single quote written twice, must come through that change intact.
TEST_F(DeliveryServerTest, TopCapsTheRowsOfAQuotedCondition)
{
    const JsonValue r = call("AA_GetPackData/",
                             packBody(0, "aa_company", "top 1 name", "companyid asc", 1, "name like '%''%'"));
    const Table t = read(r);
    ASSERT_EQ(t.rows.size(), 1);
    EXPECT_EQ(t.rows.first().find("name")->text(), "O'Brien西餐厅");
}

// The row count of a paged read is the number of rows its select gives, whatever the select:
// plain fields over a view (counted over the tables), "top", "distinct", a group, an
// aggregate, an expression, a condition on the view's computed amounts. The database
// counts the same select itself as the proof.
TEST_F(DeliveryServerTest, CountsThePagedRowsOfEveryKindOfSelect)
{
    // The first three texts go to the server; sql is the same select written for SQLite and is run
    // directly. A count(*) without a group gives one row, hence "select 1". The "top 100" case has
    // no limit in its sql, so it holds only while the demo data has at most 100 such sales.
    const struct
    {
        const char *table, *fields, *condition, *sql;
    } cases[] = {
        {"v_ss_sale a", "*", "", "select * from v_ss_sale"},
        {"v_ss_sale a", "saleid,billcode", "d_rveamt<>0 and billstate=1",
         "select saleid from v_ss_sale where d_rveamt<>0 and billstate=1"},
        {"v_ss_sale a", "saleid", "a.companyid=2", "select saleid from v_ss_sale where companyid=2"},
        {"v_ss_sale a", "top 3 saleid", "", "select saleid from v_ss_sale limit 3"},
        {"v_ss_sale a", "top 100 saleid", "billstate=1", "select saleid from v_ss_sale where billstate=1"},
        {"v_ss_sale a", "distinct billstate", "", "select distinct billstate from v_ss_sale"},
        {"v_ss_sale", "companyid,by_companyname",
         "d_rveamt<>0 and billstate=1 group by companyid,by_companyname",
         "select companyid from v_ss_sale where d_rveamt<>0 and billstate=1 group by companyid, "
         "by_companyname"},
        {"ss_sale a", "count(*) as n", "", "select 1"},
        {"ss_sale a", "saleid, factamt * 2 as twice", "factamt > 50",
         "select saleid from ss_sale where factamt > 50"},
        {"v_aa_goodslist a", "goodsid", "a.levelcode like '001%'",
         "select goodsid from v_aa_goodslist where levelcode like '001%'"},
    };
    ServerDatabase db(server.databaseFile());
    QString error;
    ASSERT_TRUE(db.open(&error)) << error.toStdString();
    for (const auto &c : cases) {
        // Wrapping the select counts its result rows whatever it contains, including groups,
        // distinct values and a limit.
        const qint64 expected =
            db.scalar(QStringLiteral("select count(*) from (%1)").arg(QLatin1String(c.sql))).toLongLong();
        // With flag 1 datacount must still be the total and not the size of the page. The rows
        // themselves are compared for flag 0 only, since a page may hold just a part of them.
        for (int flag : {0, 1}) {
            const JsonValue r = call("AA_GetPackData/",
                                     packBody(flag, QString::fromUtf8(c.table), QString::fromUtf8(c.fields),
                                              "", 1, QString::fromUtf8(c.condition)));
            EXPECT_EQ(key(r, "msg"), "") << c.fields << " | " << c.condition;
            EXPECT_EQ(key(r, "datacount"), QString::number(expected)) << c.fields << " | " << c.condition;
            if (flag == 0) {
                EXPECT_EQ(read(r).rows.size(), expected) << c.fields << " | " << c.condition;
            }
        }
    }
}

// A refusal is a message with no data. The two checks after it look past the reply, at the
// database and the disk, as a fragment could have run even though the reply reports an error.
TEST_P(DeliveryServerRefusal, RefusesTheFragmentAndChangesNothing)
{
    const RefusedCase &c = GetParam();
    // The path is known only once the server runs, so the parameter carries "$FILE" in its place.
    // The file would lie beside the server's database.
    const QString attached = QDir(QFileInfo(server.databaseFile()).path()).filePath("x.sqlite");
    QString condition = QString::fromUtf8(c.condition);
    condition.replace("$FILE", attached);

    const JsonValue r =
        call("AA_GetPackData/", packBody(1, QString::fromUtf8(c.table), QString::fromUtf8(c.fields),
                                         QString::fromUtf8(c.sort), 1, condition));
    EXPECT_FALSE(key(r, "msg").isEmpty());
    // The member must be present and empty; a reply without it would read "<missing>" and fail.
    EXPECT_EQ(key(r, "datacontent"), "");
    EXPECT_EQ(goodsCount(), DemoData::kGoodsCount);
    EXPECT_FALSE(QFileInfo::exists(attached));
}

// A second statement is tried in the condition, the table and the sort, as each fragment reaches
// the select by its own way. The rest covers both comment forms, the catalog table, an unknown or
// empty table name and a quote left open.
INSTANTIATE_TEST_SUITE_P(
    Fragments, DeliveryServerRefusal,
    ::testing::Values(RefusedCase{"aa_goods", "*", "", "1=1; delete from aa_goods"},
                      RefusedCase{"aa_goods; delete from aa_goods", "*", "", ""},
                      RefusedCase{"aa_goods", "*", "goodsid; delete from aa_goods", ""},
                      RefusedCase{"aa_goods", "*", "", "1=1 -- and useflag=0"},
                      RefusedCase{"aa_goods", "* /* all */", "", ""},
                      RefusedCase{"aa_goods", "*", "", "1=1 and attach database '$FILE' as x"},
                      RefusedCase{"aa_goods", "*", "", "goodsid in (select 1 from sqlite_master)"},
                      RefusedCase{"xt_missing a", "*", "", ""}, RefusedCase{"", "*", "", ""},
                      RefusedCase{"aa_goods", "*", "", "name = 'open"}));

// Even a body that is no JSON must be answered in the usual result shape, since call() checks for
// it before the message is read.
TEST_F(DeliveryServerTest, AnswersBadRequestsWithAWellFormedMessage)
{
    struct Case
    {
        const char *endpoint;
        QByteArray body;
    };
    // The cases fail at different depths: no JSON, JSON that is no object, no body, a flag that is
    // no number, a flag out of range, and an endpoint that is unknown or empty.
    const Case cases[] = {
        {"AA_GetPackData/", "not json"},
        {"AA_GetPackData/", "[1,2]"},
        {"AA_GetPackData/", ""},
        {"AA_GetPackData/", R"({"flag":"x","tablename":"aa_goods"})"},
        {"AA_GetPackData/", R"({"flag":7,"tablename":"aa_goods"})"},
        {"AA_NoSuchThing/", R"({"loginflag":"0"})"},
        {"", R"({"loginflag":"0"})"},
    };
    for (const Case &c : cases) {
        const JsonValue r = call(c.endpoint, c.body);
        EXPECT_FALSE(key(r, "msg").isEmpty()) << c.endpoint << " " << c.body.constData();
    }
    EXPECT_EQ(key(call("AA_GetPackData/", "not json"), "msg"), "请求格式错误！");
    EXPECT_EQ(key(call("AA_NoSuchThing/", "{}"), "msg"), "未知的服务接口！");
    // Still serving.
    EXPECT_EQ(key(call("AA_LinkSrv/", linkBody("test-code")), "linkstatus"), "ok");
}

TEST_F(DeliveryServerTest, JournalRecordsMethodPathHeadersAndBody)
{
    // A code outside ASCII, so that the digest has to match on text that was encoded on its way to
    // the server.
    const QByteArray body = linkBody(QStringLiteral("口令"));
    call("AA_LinkSrv/", body);
    ASSERT_EQ(server.journal().size(), 1);
    const RequestJournal::Entry e = server.journal().last();
    EXPECT_EQ(e.method, "POST");
    EXPECT_EQ(e.path, "/ZQVSrv/9.2/TServerMethods1/AA_LinkSrv/");
    EXPECT_EQ(e.endpoint(), "AA_LinkSrv");
    // The access code is kept masked; its digest shows what was sent.
    EXPECT_EQ(e.body, QByteArray(R"({"loginflag":"0","cltpwd":"******"})"));
    EXPECT_TRUE(e.secretIs(QStringLiteral("cltpwd"), QStringLiteral("口令")));
    // The beginning of the right code must not match; only the whole text does.
    EXPECT_FALSE(e.secretIs(QStringLiteral("cltpwd"), QStringLiteral("口")));
    EXPECT_EQ(e.header("accept"), "application/json;");
    EXPECT_EQ(e.header("Accept-Charset"), "UTF-8");
    EXPECT_EQ(e.header("Accept-Encoding"), "UTF-8");
    EXPECT_EQ(e.header("Accept-Language"), "zh-CN");
    EXPECT_EQ(e.header("Content-Type"), "application/json;UTF-8;");
    // This is the length of the body as sent, not of the masked body the journal keeps.
    EXPECT_EQ(e.header("Content-Length"), QByteArray::number(body.size()));
    EXPECT_EQ(server.journal().forEndpoint("AA_LinkSrv").size(), 1);
}

TEST_F(DeliveryServerTest, JournalKeepsHeadersInTheOrderSent)
{
    const QByteArray body = R"({"loginflag":"0","cltpwd":"test-code"})";
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, server.port());
    ASSERT_TRUE(socket.waitForConnected(5000));
    // Written by hand so that the test alone decides which headers go out. The X- names are in no
    // alphabetical order, so a journal that sorted them would be found out.
    socket.write("POST /ZQVSrv/9.2/TServerMethods1/AA_LinkSrv/ HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                 "X-Zulu: 1\r\nX-Alpha: 2\r\nX-Mike: 3\r\nX-Bravo: 4\r\nContent-Length: " +
                 QByteArray::number(body.size()) + "\r\n\r\n" + body);
    QByteArray reply;
    // Ends when the reply's body has shown up, or when nothing arrives for 5 seconds or the
    // connection closes; the status check below then reports what did come.
    while (!reply.contains("linkstatus") && socket.waitForReadyRead(5000))
        reply += socket.readAll();
    ASSERT_TRUE(reply.startsWith("HTTP/1.1 200")) << reply.constData();
    const RequestJournal::Entry e = server.journal().last();
    QByteArrayList names;
    for (const auto &h : e.headers)
        names.append(h.first);
    // Compares the whole list, so a header added, lost or moved fails alike.
    EXPECT_EQ(names, QByteArrayList({"Host", "X-Zulu", "X-Alpha", "X-Mike", "X-Bravo", "Content-Length"}));
    // Sent as X-Mike and asked for as x-mike: the lookup ignores letter case.
    EXPECT_EQ(e.header("x-mike"), "3");
    EXPECT_TRUE(e.secretIs(QStringLiteral("cltpwd"), QStringLiteral("test-code")));
}

// Each reply leaves the server in one piece: Qt sends the head of a reply with a large body
// at once and the body a turn of the event loop later, so the head went alone and the client
// woke twice for the reply. The client's socket counts the segments with data it received.
// Cases: the link test, answered on the connections' thread; a page of goods, read by a
// worker, whose reply is large but fits one segment; a read without a session, refused.
TEST_F(DeliveryServerTest, EveryReplyOnAKeptConnectionArrivesInOnePiece)
{
    // A raw socket has no cookie store, so the session's cookie is put into the header by hand.
    const QByteArray cookie = "Cookie: " + SessionStore::cookieName() + '=' +
                              server.sessionFor(1, 1)->value(SessionStore::cookieName()) + "\r\n";
    // The condition sets the size of the reply: 30 goods must come to between 16 KB and 60 KB,
    // which is asserted after the rounds. Demo goods with much longer texts would need another
    // bound.
    const QByteArray page = packBody(1, "v_aa_goodslist a", "*", "goodsid asc", 1, "goodsid <= 30");
    struct Exchange
    {
        QByteArray endpoint, headers, body, status;
    };
    const QList<Exchange> exchanges = {{"AA_LinkSrv", {}, linkBody("test-code"), "HTTP/1.1 200"},
                                       {"AA_GetPackData", cookie, page, "HTTP/1.1 200"},
                                       {"AA_GetPackData", {}, page, "HTTP/1.1 401"}};
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, server.port());
    ASSERT_TRUE(socket.waitForConnected(5000));
    // True once the head and as many body bytes as Content-Length names are in. With the empty
    // line at offset 100 and a length of 50, that is from 154 bytes on. The length is accepted
    // only from before the empty line, so the same words in a body are not taken for the header;
    // 15 is the length of "content-length:".
    const auto complete = [](const QByteArray &reply) {
        const qsizetype head = reply.indexOf("\r\n\r\n");
        const qsizetype length = reply.toLower().indexOf("content-length:");
        if (head < 0 || length < 0 || length > head)
            return false;
        const qsizetype end = reply.indexOf("\r\n", length);
        const qint64 size = reply.mid(length + 15, end - length - 15).trimmed().toLongLong();
        return reply.size() >= head + 4 + size;
    };
    // The kernel's counter runs from the start of the connection, so only the difference between
    // two readings says anything about the replies in between.
    const auto segmentsIn = [&] {
        tcp_info info{};
        socklen_t size = sizeof info;
        EXPECT_EQ(getsockopt(int(socket.socketDescriptor()), IPPROTO_TCP, TCP_INFO, &info, &size), 0);
        return info.tcpi_data_segs_in;
    };
    // The first round opens the receiver's window: a fresh connection takes a large reply in
    // two pieces whatever the server does.
    qsizetype largest = 0;
    quint32 replies = 0;
    quint32 before = 0;
    for (int round = 0; round < 4; ++round) {
        if (round == 1) {
            // Read after the first round's replies are complete, so none of their segments falls
            // into the measured part.
            before = segmentsIn();
            replies = 0;
        }
        for (const Exchange &e : exchanges) {
            socket.write("POST /ZQVSrv/9.2/TServerMethods1/" + e.endpoint +
                         "/ HTTP/1.1\r\nHost: 127.0.0.1\r\n" + e.headers +
                         "Content-Length: " + QByteArray::number(e.body.size()) + "\r\n\r\n" + e.body);
            // The next request waits for the whole reply. Were requests sent ahead, two replies
            // could share a segment and hide one that came in two.
            QByteArray reply;
            while (!complete(reply) && socket.waitForReadyRead(5000))
                reply += socket.readAll();
            ASSERT_TRUE(complete(reply)) << reply.constData();
            ASSERT_TRUE(reply.startsWith(e.status)) << reply.left(200).constData();
            largest = std::max(largest, reply.size());
            ++replies;
        }
    }
    // Qt's write buffer takes 16 KB a block; one segment on this link takes 64 KB.
    ASSERT_GT(largest, 16 * 1024);
    ASSERT_LT(largest, 60 * 1024);
    // Three measured rounds of three exchanges make 9 replies, so exactly 9 segments with data may
    // have arrived.
    EXPECT_EQ(segmentsIn() - before, replies);
}

// A reply the system takes only in part (larger than its buffers, the client reading nothing
// for a while on a small receive window) still arrives whole and byte for byte what a reader that keeps up
// gets, and the reply after it comes after it.
TEST_F(DeliveryServerTest, AReplyTheSystemTakesOnlyInPartArrivesWholeAndInOrder)
{
    const QByteArray cookie = "Cookie: " + SessionStore::cookieName() + '=' +
                              server.sessionFor(1, 1)->value(SessionStore::cookieName()) + "\r\n";
    // Some 5 MB of lines: more than the system's buffers of a connection hold.
    const QString added =
        NoteLines::add(server.databaseFile(), QStringLiteral("PARTLY-SENT"), 40000,
                       QStringLiteral("'line ' || i || hex(randomblob(40))"), QStringLiteral("i"));
    // The helper gives back an error text; empty means that the lines are in the database.
    ASSERT_TRUE(added.isEmpty()) << added.toStdString();
    // Flag 0 asks for all rows at once; with paging the reply would be far too small to fill the
    // buffers.
    const QByteArray page = packBody(0, "ss_saledetail a", "a.saledetailid,a.name,a.qty", "a.saledetailid", 1,
                                     "a.saleid in (select saleid from ss_sale where billcode='PARTLY-SENT')");
    const auto request = [](const char *endpoint, const QByteArray &headers, const QByteArray &body) {
        return "POST /ZQVSrv/9.2/TServerMethods1/" + QByteArray(endpoint) +
               "/ HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers +
               "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    };
    // Both requests go out together, so the second is already waiting while the first reply is
    // stuck halfway. That is where a reply could overtake or cut into another.
    const QByteArray both =
        request("AA_GetPackData", cookie, page) + request("AA_LinkSrv", {}, linkBody("test-code"));
    // Gives the offset just past the reply that starts at from, or -1 while it is incomplete. The
    // result is the start of the next reply, so calling it again from there checks the second one.
    const auto replyEnd = [](const QByteArray &stream, qsizetype from) -> qsizetype {
        const qsizetype head = stream.indexOf("\r\n\r\n", from);
        if (head < 0)
            return -1;
        const QByteArray lines = stream.mid(from, head - from).toLower();
        const qsizetype length = lines.indexOf("content-length:");
        if (length < 0)
            return -1;
        const qsizetype end = lines.indexOf("\r\n", length);
        // The text searched stops before the empty line, so a Content-Length in the last header
        // has no line end after it; a length of -1 then takes everything to the end.
        const qint64 size = lines.mid(length + 15, end < 0 ? -1 : end - length - 15).trimmed().toLongLong();
        return stream.size() >= head + 4 + size ? head + 4 + size : -1;
    };
    // Sends both requests, reads nothing for pauseMs, notes how many bytes the system holds by
    // then, and reads on until both replies are complete. A receiveBuffer of 0 leaves the system's
    // own size.
    const auto fetch = [&](int receiveBuffer, int pauseMs) {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        EXPECT_GE(fd, 0);
        // Has to happen before connect(), as TCP settles how far the window can scale during the
        // handshake.
        if (receiveBuffer > 0)
            setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(server.port());
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::connect(fd, reinterpret_cast<const sockaddr *>(&to), sizeof to), 0);
        // MSG_NOSIGNAL turns a connection closed by the other side into an error return; the
        // signal would end the whole test process.
        EXPECT_EQ(::send(fd, both.constData(), size_t(both.size()), MSG_NOSIGNAL), ssize_t(both.size()));
        QThread::msleep(pauseMs);
        int waiting = 0;
        // Asks how many bytes are ready without taking any, so the stream read afterwards is still
        // whole.
        ioctl(fd, FIONREAD, &waiting);
        QByteArray stream;
        QElapsedTimer t;
        t.start();
        QByteArray buffer(64 * 1024, Qt::Uninitialized);
        while (t.elapsed() < 10000) {
            const qsizetype first = replyEnd(stream, 0);
            if (first > 0 && replyEnd(stream, first) > 0)
                break;
            const ssize_t got = recv(fd, buffer.data(), size_t(buffer.size()), 0);
            // A closed connection or an error ends the reading early; the stream is then too short
            // and the comparisons below fail.
            if (got <= 0)
                break;
            stream.append(buffer.constData(), got);
        }
        ::close(fd);
        return std::make_pair(stream, waiting);
    };
    // The reader that keeps up comes first and gives the reference; the slow one is compared with
    // it. This needs both runs to give the same bytes, so nothing in the replies may vary from one
    // request to the next.
    const auto [kept, unused] = fetch(0, 0);
    const auto [late, waiting] = fetch(2048, 300);
    const qsizetype first = replyEnd(kept, 0);
    // 4 << 20 is 4194304 bytes: a smaller reply might fit the buffers and prove nothing.
    ASSERT_GT(first, 4 << 20) << kept.left(300).constData();
    ASSERT_GT(replyEnd(kept, first), first);
    EXPECT_LT(waiting, first); // the case holds: the system did not take it all at once
    EXPECT_EQ(late.size(), kept.size());
    EXPECT_TRUE(late == kept);
    // The second reply starts exactly where the length of the first one ends, so a byte too many
    // or too few in the first shows here too.
    EXPECT_TRUE(kept.mid(first).startsWith("HTTP/1.1 200"));
}

// A crowd of clients connecting at once must not find the descriptor table full: each
// doubling of it under the server's threads stops the connections' thread for a while.
TEST(DeliveryServerStart, TakesTheDescriptorTableToTheConnectionCapAtStart)
{
    const FileLimit limit(8192);
    // The cap of 2000 needs a limit well above it for the server's other files and this process's
    // own, so a machine that allows less skips the test.
    if (limit.soft() < 4096)
        GTEST_SKIP() << "the open-file limit here is " << limit.soft();
    // The table never shrinks, so if it were this large already, its size after the start would
    // say nothing about the server.
    ASSERT_LT(descriptorSlots(), 2000) << "this process already holds a table that large";
    ServerSettings settings = TestServer::defaultSettings();
    settings.maxConnections = 2000;
    TestServer server(settings);
    ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
    // At least, not exactly: the kernel enlarges the table in powers of two, so room for 2000
    // comes out as 2048.
    EXPECT_GE(descriptorSlots(), 2000);
    EXPECT_LT(highestOpenDescriptor(), 2000); // the slot was only borrowed
    HttpClient client;
    EXPECT_TRUE(client.post(server.baseUrl() + "AA_LinkSrv/", linkBody("test-code")).body.contains("\"ok\""));
}

// A cap of 100000 cannot be met with 256 descriptors. The server must start and answer all the
// same, with the cap as a wish and not a condition.
TEST(DeliveryServerStart, StartsWhenTheOpenFileLimitIsBelowTheConnectionCap)
{
    const FileLimit limit(256);
    // Fatal, because under any other limit the case would not be the one meant.
    ASSERT_EQ(limit.soft(), rlim_t(256));
    ServerSettings settings = TestServer::defaultSettings();
    settings.maxConnections = 100000;
    TestServer server(settings);
    ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
    EXPECT_LT(highestOpenDescriptor(), 256);
    HttpClient client;
    EXPECT_TRUE(client.post(server.baseUrl() + "AA_LinkSrv/", linkBody("test-code")).body.contains("\"ok\""));
}

TEST_F(DeliveryServerTest, AStalledReplyArrivesLate)
{
    server.setStall(1, 1500);
    QElapsedTimer timer;
    timer.start();
    const JsonValue late = call("AA_LinkSrv/", linkBody("test-code"));
    // The stall is 1500 ms; asking for 1000 leaves room for timers that are not exact, while an
    // unstalled reply would come far sooner. The client's own time-outs must be longer than the
    // stall, since call() expects a reply.
    EXPECT_GE(timer.elapsed(), 1000);
    EXPECT_EQ(key(late, "linkstatus"), "ok");
    EXPECT_EQ(key(call("AA_LinkSrv/", linkBody("test-code")), "linkstatus"), "ok"); // the stall is spent
}

TEST_F(DeliveryServerTest, AReplyThatNeverComesTimesTheClientOut)
{
    // A negative delay stands for no reply at all, again for one request only.
    server.setStall(1, -1);
    // A client of its own, so the short time-outs do not stay on the fixture's client, which makes
    // the last call.
    HttpClient impatient;
    impatient.setTimeouts(5000, 500);
    const HttpClient::Result reply = impatient.post(server.baseUrl() + "AA_LinkSrv/", linkBody("test-code"));
    EXPECT_FALSE(reply.ok);
    EXPECT_TRUE(reply.body.isEmpty());
    // The request is recorded when it arrives, whether or not it is ever answered.
    EXPECT_EQ(server.journal().size(), 1); // it did arrive
    EXPECT_EQ(key(call("AA_LinkSrv/", linkBody("test-code")), "linkstatus"), "ok");
}
