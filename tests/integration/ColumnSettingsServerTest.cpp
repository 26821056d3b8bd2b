/*
 * Checks where a grid's column settings and a form's label captions come from: the server's rows
 * for the operator when it has some, otherwise the defaults seeded into a local database. The
 * fixture starts a server, points the shared session at it and builds a new local database. A test
 * then cans a reply, or lets the reference server answer for itself, runs a loader and checks the
 * status text it returns and the MemTable it fills. Where the request itself matters, its body is
 * read back from the server's journal. A canned reply has to be set before the load that is to
 * receive it.
 */
#include "core/grid/ColumnSettings.h"
#include "core/grid/GridCfgSeed.h"
#include "core/session/Session.h"
#include "platform/data/LocalDatabase.h"
#include "platform/data/MemTable.h"
#include "platform/json/JsonReader.h"
#include "platform/net/Base64.h"
#include "platform/net/HttpClient.h"
#include "server/sql/PayloadWriter.h"
#include "server/store/DemoData.h"
#include "tests/support/TestServer.h"

#include <QLabel>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

// Column settings and label captions through the real request helper against the reference
// server: the operator's rows, canned on the server in the shape of aa_stafflvcfg, against
// the local defaults of a fresh program folder.
namespace {

// Three rows with one hidden, so an unfiltered load gives three and a shown-only load gives two.
// The first two leave m_showflag out, and the tests expect such rows to count as shown.
const char kLocalSeed[] = R"({
  "grids": [
    {"gridname": "客户目录主项", "rows": [
      {"s_truecolname": "tablecode", "d_colcaption": "客户编号"},
      {"s_truecolname": "name", "d_colcaption": "客户名称"},
      {"s_truecolname": "remark", "d_colcaption": "备注", "m_showflag": false}
    ]}
  ]
})";

// Holds just the values that differ between tests; operatorRows fills in the rest. The pointers
// are borrowed, so pass string literals or other text that outlives the call.
struct ServerRow
{
    int id;
    const char16_t *field;
    // Second column name of the row. In GridFieldList it follows the row's own field, and empty
    // text adds nothing.
    const char16_t *bycol;
    // Sent as d_colcaption, the text by which a form's label is matched to its row.
    const char16_t *system;
    // Sent as m_colcaption, the text that replaces the label's own.
    const char16_t *caption;
    int colno;
    bool shown;
};

// Rows as the server sends them: its row key first, then the setting columns.
QByteArray operatorRows(const QList<ServerRow> &rows)
{
    // The order here must match the order of the values appended below, since a value belongs to a
    // column by position alone.
    const QList<PayloadColumn> columns{
        {QStringLiteral("stafflvcfgid"), QStringLiteral("Int32")},
        {QStringLiteral("staffid"), QStringLiteral("Int32")},
        {QStringLiteral("gridname"), QStringLiteral("WideString"), 50},
        {QStringLiteral("s_truecolname"), QStringLiteral("WideString"), 50},
        {QStringLiteral("s_bycolname"), QStringLiteral("WideString"), 50},
        {QStringLiteral("d_colcaption"), QStringLiteral("WideString"), 50},
        {QStringLiteral("m_colcaption"), QStringLiteral("WideString"), 50},
        {QStringLiteral("m_colwidth"), QStringLiteral("Int32")},
        {QStringLiteral("m_colno"), QStringLiteral("Int32")},
        {QStringLiteral("m_showflag"), QStringLiteral("Boolean")},
    };
    QList<QVariantList> values;
    for (const ServerRow &r : rows)
        values << QVariantList{r.id,
                               2,
                               QStringLiteral("客户目录主项"),
                               QString::fromUtf16(r.field),
                               QString::fromUtf16(r.bycol),
                               QString::fromUtf16(r.system),
                               QString::fromUtf16(r.caption),
                               90,
                               r.colno,
                               r.shown};
    const QByteArray payload = PayloadWriter::write(QStringLiteral("aa_stafflvcfg"), columns, values);
    // The JSON can be joined by hand because Base64 text holds no quote or backslash that would
    // need escaping.
    return "{\"result\":[{\"datacontent\":\"" + Base64::encode(payload) +
           "\",\"datapage\":1,\"datacount\":" + QByteArray::number(rows.size()) + ",\"msg\":\"\"}]}";
}

// A well-formed answer with no rows and no error text: the operator simply has no settings for the
// grid.
QByteArray emptyReply()
{
    return R"({"result":[{"datacontent":"","datapage":0,"datacount":0,"msg":""}]})";
}

// One column as text in row order, so that comparing it with a list checks the sorting along with
// the contents. Booleans come out as "true" and "false".
QStringList column(const MemTable &t, const char *name)
{
    QStringList out;
    const int c = t.fieldIndex(QString::fromLatin1(name));
    for (int r = 0; r < t.rowCount(); ++r)
        out << t.value(r, c).toString();
    return out;
}

class ColumnSettingsServer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed ASSERT in SetUp keeps the test body from running, so no test goes on with a
        // server that did not start.
        ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
        ASSERT_TRUE(appDir.isValid());
        Session &s = session();
        s.SrvBaseUrl = server.baseUrl();
        s.AccountID = 1;
        // This number comes back as staffid=2 in the conditions the tests expect, and operatorRows
        // writes the same 2 into its rows.
        s.OpID = 2;
        s.AppDir = appDir.path();
        // The random part gives each test its own database name, so a definition cannot meet that
        // of another test in the same process.
        s.ConDefGridCfg = QStringLiteral("test-gridcfg-") + QUuid::createUuid().toString();
        const QString file = appDir.path() + QStringLiteral("/cltgridcfg.mdb");
        LocalDatabase::define(s.ConDefGridCfg, file);
        QString error;
        ASSERT_TRUE(GridCfgSeed::build(file, kLocalSeed, &error)) << error.toStdString();
    }
    void TearDown() override
    {
        // Both calls come before the fixture's members are destroyed, while the temporary folder
        // with the database file still exists. The session must still hold the name that SetUp
        // gave it.
        LocalDatabase::disconnectThread();
        LocalDatabase::undefine(session().ConDefGridCfg);
    }

    // Body of the latest AA_GetPackData request, or a default value when there was none or it does
    // not parse. Call it right after the load under test, because a later load adds a newer entry.
    JsonValue lastRead()
    {
        const auto entries = server.journal().forEndpoint(QStringLiteral("AA_GetPackData"));
        if (entries.isEmpty())
            return {};
        return JsonReader::parseUtf8(entries.last().body).value_or(JsonValue());
    }
    // The marker tells a key that was not sent from one sent with empty text.
    static QString key(const JsonValue &body, const char *name)
    {
        const JsonValue *v = body.find(QString::fromLatin1(name));
        return v ? v->text() : QStringLiteral("<missing>");
    }

    // Members are destroyed in reverse order, so the client goes before the server it talks to.
    TestServer server;
    HttpClient client;
    QTemporaryDir appDir;
};

TEST_F(ColumnSettingsServer, TheOperatorsRowsWinOverTheLocalDefaults)
{
    struct Case
    {
        // True asks for shown rows by display order. False drops the m_showflag condition and
        // sorts shown rows ahead of hidden ones.
        bool shownOnly;
        const char *condition;
        const char *sort;
    } cases[] = {
        {true, "staffid=2 and gridname='客户目录主项' and m_showflag=1", "m_colno asc"},
        {false, "staffid=2 and gridname='客户目录主项'", "m_showflag desc,m_colno asc"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.shownOnly);
        // Both rows are shown, so the two cases expect the same table and differ only in the
        // request they send.
        server.setCannedReply(QStringLiteral("AA_GetPackData"),
                              operatorRows({{7, u"name", u"namecode", u"客户名称", u"买方", 1, true},
                                            {8, u"phone", u"", u"联系电话", u"电话", 2, true}}));
        MemTable t;
        EXPECT_EQ(LoadGridColumns(t, client, QStringLiteral("客户目录主项"), c.shownOnly),
                  QStringLiteral("自定义配置"));
        EXPECT_EQ(column(t, "s_truecolname"), (QStringList{"name", "phone"}));
        EXPECT_EQ(t.columns().first().name, QStringLiteral("stafflvcfgid"));
        // The key passed in comes first, then each row's field and its second name: name brings
        // namecode along, while phone has none.
        EXPECT_EQ(GridFieldList(t, QStringLiteral("companyid")),
                  QStringLiteral("companyid,name,namecode,phone"));

        const JsonValue body = lastRead();
        EXPECT_EQ(key(body, "flag"), QStringLiteral("0"));
        EXPECT_EQ(key(body, "tablename"), QStringLiteral("aa_stafflvcfg"));
        EXPECT_EQ(key(body, "fldname"), QStringLiteral("*"));
        EXPECT_EQ(key(body, "sort"), QString::fromUtf8(c.sort));
        EXPECT_EQ(key(body, "curpage"), QStringLiteral("1"));
        EXPECT_EQ(key(body, "condition"), QString::fromUtf8(c.condition));
    }
}

TEST_F(ColumnSettingsServer, AGridWithoutServerRowsFallsBackToTheLocalDefaults)
{
    struct Case
    {
        const char *what;
        QByteArray reply;
        // Zero marks the case for which the loop sets no canned reply.
        int status;
    } cases[] = {
        {"no rows", emptyReply(), 200},
        {"refused", R"({"result":[{"datacontent":"","msg":"读取数据失败！"}]})", 200},
        {"server error", "<html><body>Internal Server Error</body></html>", 500},
        {"other shape", R"({"result":"x"})", 200},
        {"reference server as it stands", QByteArray(), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.status != 0)
            server.setCannedReply(QStringLiteral("AA_GetPackData"), c.reply, c.status);
        MemTable t;
        // A refusal, a failed request and an unreadable answer all have to end like an empty one,
        // with the defaults loaded.
        EXPECT_EQ(LoadGridColumns(t, client, QStringLiteral("客户目录主项"), false),
                  QStringLiteral("默认配置"));
        EXPECT_EQ(column(t, "s_truecolname"), (QStringList{"tablecode", "name", "remark"}));
        EXPECT_EQ(column(t, "m_showflag"), (QStringList{"true", "true", "false"}));
        EXPECT_EQ(column(t, "recid").size(), 3);
    }
    // Shown only: the hidden default stays out.
    server.setCannedReply(QStringLiteral("AA_GetPackData"), emptyReply());
    MemTable t;
    EXPECT_EQ(LoadGridColumns(t, client, QStringLiteral("客户目录主项"), true), QStringLiteral("默认配置"));
    EXPECT_EQ(column(t, "s_truecolname"), (QStringList{"tablecode", "name"}));
}

TEST_F(ColumnSettingsServer, TheReferenceServerAnswersWithTheOperatorsOwnRows)
{
    // The demo operator has rows of his own for the goods list, none for the customer list.
    session().OpID = DemoData::kOperatorId;
    for (const bool shownOnly : {true, false}) {
        SCOPED_TRACE(shownOnly);
        MemTable t;
        ASSERT_EQ(LoadGridColumns(t, client, QStringLiteral("产品目录主项"), shownOnly),
                  QStringLiteral("自定义配置"));
        // The order checks compare neighbours, so a single row would pass them without testing
        // anything.
        ASSERT_GT(t.rowCount(), 1);
        EXPECT_EQ(t.columns().first().name, QStringLiteral("stafflvcfgid"));
        const QStringList grids = column(t, "gridname");
        const QStringList staff = column(t, "staffid");
        const QStringList shown = column(t, "m_showflag");
        const QStringList numbers = column(t, "m_colno");
        for (int r = 0; r < t.rowCount(); ++r) {
            EXPECT_EQ(grids[r], QStringLiteral("产品目录主项"));
            EXPECT_EQ(staff[r].toInt(), DemoData::kOperatorId);
            if (shownOnly) {
                EXPECT_EQ(shown[r], QStringLiteral("true"));
            }
            if (r > 0) {
                // Shown rows first, each group by its display order.
                EXPECT_FALSE(shown[r - 1] == QStringLiteral("false") && shown[r] == QStringLiteral("true"));
                // Display numbers are compared only within a group, since they may start again
                // where the hidden rows begin. The comparison is strict, so equal numbers in one
                // group fail as well.
                if (shown[r - 1] == shown[r]) {
                    EXPECT_LT(numbers[r - 1].toInt(), numbers[r].toInt());
                }
            }
        }
        if (!shownOnly) {
            // Without a hidden row in the demo data, the check of shown before hidden would prove
            // nothing.
            EXPECT_TRUE(shown.contains(QStringLiteral("false")));
        }
    }
    MemTable t;
    EXPECT_EQ(LoadGridColumns(t, client, QStringLiteral("客户目录主项"), true), QStringLiteral("默认配置"));
    EXPECT_EQ(column(t, "s_truecolname"), (QStringList{"tablecode", "name"}));
}

TEST_F(ColumnSettingsServer, TheStatusChangesOnceTheOperatorHasRows)
{
    MemTable t;
    server.setCannedReply(QStringLiteral("AA_GetPackData"), emptyReply());
    EXPECT_EQ(LoadGridColumns(t, client, QStringLiteral("客户目录主项"), false), QStringLiteral("默认配置"));
    // The only row is hidden, yet it counts as the operator's own because this load asks for
    // hidden rows too.
    server.setCannedReply(QStringLiteral("AA_GetPackData"),
                          operatorRows({{1, u"tablecode", u"", u"客户编号", u"编号", 1, false}}));
    EXPECT_EQ(LoadGridColumns(t, client, QStringLiteral("客户目录主项"), false),
              QStringLiteral("自定义配置"));
    EXPECT_EQ(column(t, "m_colcaption"), QStringList{"编号"});
    // Nothing is cached: the next empty answer brings the defaults back.
    server.setCannedReply(QStringLiteral("AA_GetPackData"), emptyReply());
    EXPECT_EQ(LoadGridColumns(t, client, QStringLiteral("客户目录主项"), false), QStringLiteral("默认配置"));
    // The same table held one server row before this load, so three rows show that loading
    // replaces the contents and does not append.
    EXPECT_EQ(t.rowCount(), 3);
}

TEST_F(ColumnSettingsServer, LabelsFollowTheOperatorsShownRowsElseAllLocalRows)
{
    QWidget form;
    // The form is the parent of both labels and deletes them with itself.
    auto *name = new QLabel(&form);
    auto *remark = new QLabel(&form);
    // Applying captions overwrites the very text that is used to find the row, so the labels need
    // their original captions back before each run.
    auto reset = [&] {
        name->setText(QStringLiteral("客户名称："));
        remark->setText(QStringLiteral("备注："));
    };

    // Operator's rows: the server is asked for shown rows only, so a hidden column's label
    // finds no row and becomes empty.
    server.setCannedReply(QStringLiteral("AA_GetPackData"),
                          operatorRows({{3, u"name", u"", u"客户名称", u"购货单位", 1, true}}));
    MemTable labels;
    LoadLabelCaptions(labels, client, QStringLiteral("客户目录主项"));
    const JsonValue body = lastRead();
    EXPECT_EQ(key(body, "condition"),
              QStringLiteral("staffid=2 and gridname='客户目录主项' and m_showflag=1"));
    EXPECT_EQ(key(body, "sort"), QStringLiteral("m_colno asc"));
    reset();
    ApplyLabelCaptions(labels, &form);
    // The colon is set aside for the match and put back afterwards: 客户名称： finds the row with
    // d_colcaption 客户名称 and becomes 购货单位：.
    EXPECT_EQ(name->text(), QStringLiteral("购货单位："));
    EXPECT_EQ(remark->text(), QString());

    // Local defaults: all rows, so the hidden column's label keeps its caption.
    server.setCannedReply(QStringLiteral("AA_GetPackData"), emptyReply());
    LoadLabelCaptions(labels, client, QStringLiteral("客户目录主项"));
    // Three rows and not two: the fallback for labels takes hidden defaults as well, unlike a
    // shown-only grid load.
    EXPECT_EQ(labels.rowCount(), 3);
    reset();
    ApplyLabelCaptions(labels, &form);
    EXPECT_EQ(name->text(), QStringLiteral("客户名称："));
    EXPECT_EQ(remark->text(), QStringLiteral("备注："));
}

TEST_F(ColumnSettingsServer, TheSharedTablesServeTheFormsWithoutArguments)
{
    MemTable grid;
    MemTable labels;
    HttpClient labelClient;
    // Registers pointers to locals of this test, which the overloads without table and client
    // arguments then use.
    SetColumnSettingsTables(&grid, &client, &labels, &labelClient);
    server.setCannedReply(QStringLiteral("AA_GetPackData"), emptyReply());
    EXPECT_EQ(LoadGridColumns(QStringLiteral("客户目录主项"), true), QStringLiteral("默认配置"));
    EXPECT_EQ(grid.rowCount(), 2);
    server.setCannedReply(QStringLiteral("AA_GetPackData"),
                          operatorRows({{3, u"name", u"", u"客户名称", u"购货单位", 1, true}}));
    LoadLabelCaptions(QStringLiteral("客户目录主项"));
    EXPECT_EQ(CustomLabelCaption(QStringLiteral("客户名称：")), QStringLiteral("购货单位："));
    // The registered objects die with this test, so the pointers are cleared first. Keep the
    // checks above as EXPECT, because a failing ASSERT would return before this line.
    SetColumnSettingsTables(nullptr, nullptr, nullptr, nullptr);
}

} // namespace
