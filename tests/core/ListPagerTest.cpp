/*
 * Drives a ListPager in a shown window against a running test server and checks both ends of each
 * read: the request body kept in the server's journal, and the buttons, status texts, tables and
 * grids it leaves behind. Reads run on workers, so a test starts one, calls settle() and only then
 * looks at the results. The field list and the condition reach the pager through callbacks onto
 * fixture members, so a test changes the query by assigning a member before the next read.
 */
#include "core/frames/ListPager.h"
#include "core/runtime/WorkerRegistry.h"
#include "core/session/Session.h"
#include "platform/data/MemTable.h"
#include "platform/grid/DataGrid.h"
#include "platform/json/JsonReader.h"
#include "platform/net/HttpClient.h"
#include "server/store/DemoData.h"
#include "tests/support/TestServer.h"

#include <QLabel>
#include <QStatusBar>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

// The paging of the list windows over the reference server, which pages the 169 demo goods
// by 60: three pages.
namespace {

// 169 rows cut by 60 give pages of 60, 60 and 49, so there is a first, a middle and a shorter last
// page to tell apart.
ServerSettings pagedBy60()
{
    ServerSettings s = TestServer::defaultSettings();
    s.pageSize = 60;
    return s;
}

// A body that does not parse and a key that is absent both give "<missing>", which keeps them
// apart from a member that was sent empty.
QString member(const QByteArray &body, const char *key)
{
    const std::optional<JsonValue> v = JsonReader::parseUtf8(body);
    const JsonValue *m = v ? v->find(QLatin1String(key)) : nullptr;
    return m ? m->text() : QStringLiteral("<missing>");
}

class Paging : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
        session().SrvBaseUrl = server.baseUrl();
        session().AccountID = DemoData::kAccountSetId;
        session().OpID = DemoData::kAdminId;
        host.resize(1024, 768);
        auto *layout = new QVBoxLayout(&host);
        list = new DataGrid(&host);
        lines = new DataGrid(&host);
        pager = new ListPager(&host);
        layout->addWidget(list);
        layout->addWidget(lines);
        layout->addWidget(pager);
        list->setTable(&listTable);
        lines->setTable(&lineTable);
        pager->ListGrid = list;
        pager->Source.table = &listTable;
        pager->Source.client = &client;
        pager->Source.view = QStringLiteral("v_aa_goodslist a");
        pager->Source.sort = QStringLiteral("goodsid asc");
        // Both lambdas look at the fixture when the pager calls them, not when they are set here,
        // so a later assignment to condition takes effect with the next query.
        pager->Source.fields = [this] { return fields; };
        pager->Source.condition = [this] { return condition; };
        host.show();
        // Leaves the journal empty, so that lastSent() finds only requests the test itself caused.
        server.journal().clear();
    }
    // A test may end with a read still running, and the worker must finish before the fixture's
    // members are destroyed.
    void TearDown() override { settle(); }

    // Waits up to 20 seconds. ASSERT leaves only this function, so after a timeout the calling
    // test carries on with the failure recorded.
    static void settle() { ASSERT_TRUE(WorkerRegistry::instance().waitForAll(20000)); }
    void click(QToolButton *b)
    {
        QTest::mouseClick(b, Qt::LeftButton);
        settle();
    }
    // Which of 首页 上一页 下一页 尾页 全部 are enabled, as five 0/1.
    QString buttons() const
    {
        QString s;
        for (QToolButton *b :
             {pager->SpBtFirst, pager->SpBtPrior, pager->SpBtNext, pager->SpBtLast, pager->SpBtAll})
            s += b->isEnabled() ? u'1' : u'0';
        return s;
    }
    QString status() const
    {
        return pager->StatusPanel(0)->text() + u' ' + pager->StatusPanel(1)->text() + u' ' +
               pager->StatusPanel(2)->text();
    }
    // Takes the newest page request. Empty text means that none was sent since the journal was
    // cleared.
    QString lastSent(const char *key)
    {
        const auto sent = server.journal().forEndpoint(QStringLiteral("AA_GetPackData"));
        return sent.isEmpty() ? QString() : member(sent.last().body, key);
    }

    // Declared first and therefore destroyed last, so the server outlives the client and the
    // widgets that use it.
    TestServer server{pagedBy60()};
    HttpClient client;
    QWidget host;
    // These three are children of host, which deletes them.
    DataGrid *list = nullptr;
    DataGrid *lines = nullptr;
    ListPager *pager = nullptr;
    MemTable listTable;
    MemTable lineTable;
    QString fields = QStringLiteral("goodsid,tablecode,name");
    QString condition = QStringLiteral(" 1=1");
};

TEST_F(Paging, TheButtonsAndTextsFollowEachMove)
{
    struct Step
    {
        QToolButton *ListPager::*button; // nullptr: a new query
        int page, flag, rows;
        const char *buttons;
        const char *status;
    };
    // First and previous are off on page 1, next and last on page 3. The last step sends flag 0,
    // gets all 169 rows as a single page and so has nowhere left to move.
    const Step steps[] = {
        {nullptr, 1, 1, 60, "00111", "总记录：169 总页数：3 当前页：1"},
        {&ListPager::SpBtNext, 2, 1, 60, "11111", "总记录：169 总页数：3 当前页：2"},
        {&ListPager::SpBtNext, 3, 1, 49, "11001", "总记录：169 总页数：3 当前页：3"},
        {&ListPager::SpBtPrior, 2, 1, 60, "11111", "总记录：169 总页数：3 当前页：2"},
        {&ListPager::SpBtPrior, 1, 1, 60, "00111", "总记录：169 总页数：3 当前页：1"},
        {&ListPager::SpBtLast, 3, 1, 49, "11001", "总记录：169 总页数：3 当前页：3"},
        {&ListPager::SpBtFirst, 1, 1, 60, "00111", "总记录：169 总页数：3 当前页：1"},
        {&ListPager::SpBtAll, 1, 0, 169, "00000", "总记录：169 总页数：1 当前页：1"},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.status);
        if (s.button)
            click(pager->*(s.button));
        else {
            pager->NewQuery();
            settle();
        }
        EXPECT_EQ(lastSent("curpage"), QString::number(s.page));
        EXPECT_EQ(lastSent("flag"), QString::number(s.flag));
        // The query itself must go out unchanged with every move; only curpage and flag tell one
        // page request from another.
        EXPECT_EQ(lastSent("tablename"), QStringLiteral("v_aa_goodslist a"));
        EXPECT_EQ(lastSent("fldname"), fields);
        EXPECT_EQ(lastSent("sort"), QStringLiteral("goodsid asc"));
        EXPECT_EQ(lastSent("condition"), condition);
        EXPECT_EQ(listTable.rowCount(), s.rows);
        EXPECT_EQ(buttons(), QLatin1String(s.buttons));
        EXPECT_EQ(status(), QString::fromUtf8(s.status));
        // The window is back, its first row selected.
        EXPECT_TRUE(host.isEnabled());
        EXPECT_FALSE(list->isUpdating());
        EXPECT_EQ(list->currentTableRow(), 0);
    }
    // 刷新 reads all rows again and keeps the buttons off; a new query pages again.
    pager->Refresh();
    settle();
    EXPECT_EQ(lastSent("flag"), QStringLiteral("0"));
    EXPECT_EQ(buttons(), QStringLiteral("00000"));
    // Nine rows match, fewer than one page of 60, so the buttons stay off because of the result
    // and no longer because all rows were asked for.
    condition = QStringLiteral(" 1=1 and a.goodsid<10");
    pager->NewQuery();
    settle();
    EXPECT_EQ(buttons(), QStringLiteral("00000")); // one page only
    EXPECT_EQ(status(), QStringLiteral("总记录：9 总页数：1 当前页：1"));
    // Back to three pages: the off state must follow the latest result and not stick.
    condition = QStringLiteral(" 1=1");
    pager->NewQuery();
    settle();
    EXPECT_EQ(buttons(), QStringLiteral("00111"));
}

TEST_F(Paging, AFailedReadShowsZeroAndEmptiesTheLines)
{
    pager->LineGrid = lines;
    pager->LineTable = &lineTable;
    // The line table is opened with one row in it, since a table that was never open could not
    // show that the failed read closed it.
    lineTable.setColumns({MemColumn::make(QStringLiteral("goodspriceid"), FieldDataType::Int32)});
    lineTable.open();
    lineTable.append();
    lineTable.post();
    lines->refresh();
    // Neither 0 nor 1, so the check below also fails if the condition callback never ran.
    int readyDuringRead = -1;
    pager->Source.afterRead = [](MemTable &) {};
    // The callback doubles as a probe. The pager calls it after it has cleared ListReady, disabled
    // the window and frozen the list, so the state in the middle of a read can be checked from
    // here.
    pager->Source.condition = [this, &readyDuringRead] {
        readyDuringRead = pager->ListReady;
        EXPECT_FALSE(host.isEnabled());
        EXPECT_TRUE(list->isUpdating());
        return QStringLiteral("no_such_column=1");
    };
    pager->NewQuery();
    settle();
    EXPECT_EQ(readyDuringRead, 0);
    EXPECT_EQ(pager->ListReady, 1);
    EXPECT_EQ(status(), QStringLiteral("总记录：0 总页数：0 当前页：1"));
    // Both tables end up closed, not just without rows, and the window must be usable again even
    // though the read failed.
    EXPECT_FALSE(listTable.isActive());
    EXPECT_FALSE(lineTable.isActive());
    EXPECT_EQ(list->recordCount(), 0);
    EXPECT_TRUE(host.isEnabled());
}

TEST_F(Paging, TheWindowStaysOpenWhileItsReadRunsAndWorksOnTheRowsBeforeTheyShow)
{
    int seenOnWorker = 0;
    // The hook must see the 60 rows of the first page. Its result is read only after settle(),
    // when the worker has ended.
    pager->Source.afterRead = [&seenOnWorker](MemTable &rows) { seenOnWorker = rows.rowCount(); };
    pager->NewQuery();
    // Has to come before settle(): NewQuery returns while the read is still pending, and the
    // window counts as busy until the worker is done.
    EXPECT_TRUE(WorkerRegistry::instance().isBusy(&host));
    settle();
    EXPECT_EQ(seenOnWorker, 60);
    EXPECT_FALSE(WorkerRegistry::instance().isBusy(&host));
}

TEST_F(Paging, TheStatesOfTheButtonsAsATable)
{
    // Each case starts on page 2 of 3, where every button is on, so that it shows what the
    // read turns off as well as what it turns on.
    struct Case
    {
        const char *name;
        const char *condition;
        QToolButton *ListPager::*move; // nullptr: a new query
        const char *buttons;           // 首页 上一页 下一页 尾页 全部
        const char *status;
    };
    const Case cases[] = {
        {"page 1 of 1", " 1=1 and a.goodsid<10", nullptr, "00000", "总记录：9 总页数：1 当前页：1"},
        {"page 2 of 3", " 1=1", &ListPager::SpBtNext, "11111", "总记录：169 总页数：3 当前页：2"},
        {"全部", " 1=1", &ListPager::SpBtAll, "00000", "总记录：169 总页数：1 当前页：1"},
        {"an empty result", " 1=1 and a.goodsid<0", nullptr, "00000", "总记录：0 总页数：0 当前页：1"},
        {"a failed read", "no_such_column=1", nullptr, "00000", "总记录：0 总页数：0 当前页：1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        condition = QStringLiteral(" 1=1");
        pager->NewQuery();
        settle();
        click(pager->SpBtNext);
        ASSERT_EQ(buttons(), QStringLiteral("11111"));
        condition = QString::fromUtf8(c.condition);
        if (c.move) {
            // A click on next from page 2 would land on page 3, so this case queries again to get
            // back to page 1 and then reaches page 2 with one click. The case for all rows needs
            // no such return, as its result does not depend on the page it starts from.
            if (c.move == &ListPager::SpBtNext) {
                pager->NewQuery();
                settle();
            }
            click(pager->*(c.move));
        } else {
            pager->NewQuery();
            settle();
        }
        EXPECT_EQ(buttons(), QLatin1String(c.buttons));
        EXPECT_EQ(status(), QString::fromUtf8(c.status));
        EXPECT_TRUE(host.isEnabled());
    }
}

} // namespace
