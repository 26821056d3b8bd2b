/*
 * Drives the welcome page widget through whole loads and checks what comes out: the written HTML,
 * the requests sent, the commands run and the scrolling notices. The fixture sets up a test
 * server, a temporary program folder, a local style table and a recording command host, mostly
 * through process-wide state, so its set-up has to finish before a page is constructed and its
 * tear-down undoes the registrations. Helper functions build reply tables in the server's format,
 * and a test installs them before it creates the page, because construction already starts the
 * load. Loading happens in workers, so tests pump events until the page's workers are idle before
 * they read results from disk or from the widget.
 */
#include "core/protocol/BillRequests.h"
#include "core/runtime/MainCommandHost.h"
#include "core/runtime/WindowFactoryRegistry.h"
#include "core/runtime/WorkerRegistry.h"
#include "core/session/AccountSettings.h"
#include "core/session/Session.h"
#include "platform/data/LocalDatabase.h"
#include "platform/net/Base64.h"
#include "server/sql/PayloadWriter.h"
#include "server/store/DemoData.h"
#include "shell/NoticeMarquee.h"
#include "shell/TFrm_XT_Welcome.h"
#include "shell/TFrm_XT_WelcomeHtml.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/TestServer.h"

#include <QApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QKeySequence>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUuid>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include <memory>

// The navigation page against the reference server, whose notice, style and figure
// replies the tests choose, with a fresh program folder and a local style table.
namespace {

// Stands in for the main window: link codes that the page turns into commands end here, where a
// test can read them back or have chosen ones refused.
class RecordingHost : public MainCommandHost
{
public:
    bool runMainCommand(const QString &command) override
    {
        // Recorded before the check, so a refused command is in the list as well. The result is
        // false just for names in missing, which is how the page learns that a command is
        // disabled.
        commands.append(command);
        return !missing.contains(command);
    }
    QStringList commands;
    QStringList missing; // commands whose windows are not installed: disabled
};

// Wraps a table stream as the server does: Base64 in datacontent, inside a one-element result
// array. msg goes into the JSON unescaped, so it must not contain quotes or backslashes. An empty
// stream gives an empty datacontent.
QByteArray reply(const QByteArray &stream, const QString &msg = QString())
{
    return QByteArrayLiteral("{\"result\":[{\"datacontent\":\"") + Base64::encode(stream) +
           QByteArrayLiteral("\",\"datapage\":1,\"datacount\":1,\"msg\":\"") + msg.toUtf8() +
           QByteArrayLiteral("\"}]}");
}

// One row of the notice list as a test writes it; notices() adds the date, which is the same for
// all rows.
struct Notice
{
    int id;
    QString title;
    QString author;
};

QByteArray notices(const QList<Notice> &rows)
{
    // No notices means an empty datacontent, not a table with columns and no rows. styles()
    // differs here: its empty list still carries the column definitions.
    if (rows.isEmpty())
        return reply(QByteArray());
    QList<QVariantList> values;
    // Values are matched to columns by position, so this order must stay that of the column list
    // below: title, by_op, opdate, callboardid. The time has 15 seconds, while the page is
    // expected to show 09:30 only.
    for (const Notice &n : rows)
        values.append({n.title, n.author, QDateTime(QDate(2023, 8, 7), QTime(9, 30, 15)), n.id});
    return reply(PayloadWriter::write(QStringLiteral("v_oa_callboard"),
                                      {{QStringLiteral("title"), QStringLiteral("WideString"), 100},
                                       {QStringLiteral("by_op"), QStringLiteral("WideString"), 50},
                                       {QStringLiteral("opdate"), QStringLiteral("DateTime")},
                                       {QStringLiteral("callboardid"), QStringLiteral("Int32")}},
                                      values));
}

// Builds the single row of figures: amount and number of today's deliveries, amount and number of
// today's receipts, then the open customer total. The arguments fill the columns by position, so
// both lists must be changed together.
QByteArray figures(double delivered, int notes, double received, int receipts, double open)
{
    return reply(PayloadWriter::write(QStringLiteral("xt_warn"),
                                      {{QStringLiteral("sh_todayamt"), QStringLiteral("Currency")},
                                       {QStringLiteral("sh_billcnt"), QStringLiteral("Int32")},
                                       {QStringLiteral("sk_todayamt"), QStringLiteral("Currency")},
                                       {QStringLiteral("sk_billcnt"), QStringLiteral("Int32")},
                                       {QStringLiteral("kh_rveamt"), QStringLiteral("Currency")}},
                                      {{delivered, notes, received, receipts, open}}));
}

// The server's style list: file name and upload time ("" for none).
QByteArray styles(const QList<QPair<QString, QString>> &rows)
{
    QList<QVariantList> values;
    // The style name is the same in all rows; tests tell styles apart by file name alone. An empty
    // time becomes a null value instead of an invalid date.
    for (const auto &[file, time] : rows)
        values.append({QStringLiteral("样式"), file,
                       time.isEmpty() ? QVariant() : QVariant(QDateTime::fromString(time, Qt::ISODate))});
    return reply(PayloadWriter::write(QStringLiteral("xt_printcfg"),
                                      {{QStringLiteral("stylename"), QStringLiteral("WideString"), 50},
                                       {QStringLiteral("PrintFile"), QStringLiteral("WideString"), 100},
                                       {QStringLiteral("postdatetime"), QStringLiteral("DateTime")}},
                                      values));
}

// Shared ground for the page tests. Session, account settings, command host, style sync and window
// factories are process-wide, so a test that changes one relies on SetUp to set it again or on
// TearDown to remove it.
class WelcomePage : public ::testing::Test
{
protected:
    // The order matters: the server and the folder must exist before the session points at them,
    // and the style table, page files and host must be in place before a test constructs the page.
    void SetUp() override
    {
        ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
        ASSERT_TRUE(dir.isValid());
        Session &s = session();
        s.AppDir = dir.path();
        s.SrvBaseUrl = server.baseUrl();
        s.AccountID = DemoData::kAccountSetId;
        s.OpID = DemoData::kAdminId;
        // A fresh UUID gives each test its own connection name, so a local database defined by an
        // earlier test can't be picked up by a later one.
        s.ConDefPrintCfg = QStringLiteral("welcome-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        // Amounts are expected with thousands separators and two decimals, such as 1,234,567.89.
        // Both are set again for each test because one of them changes point_amt.
        accountSettings().comma_amt = 1;
        accountSettings().point_amt = 2;

        // The local style table: one style with an empty upload time, one uploaded later
        // than the server's copy.
        const QString file = dir.filePath(QStringLiteral("cltprintcfg.mdb"));
        {
            // The handle and its query live in this inner block so that both are gone before
            // removeDatabase below. Qt requires that no handle or query still uses a connection
            // when it is removed.
            QSqlDatabase db =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), s.ConDefPrintCfg + "-setup");
            db.setDatabaseName(file);
            ASSERT_TRUE(db.open());
            QSqlQuery q(db);
            ASSERT_TRUE(q.exec(QStringLiteral(
                "create table printcfg (RecID integer primary key autoincrement, stylename text, DefaultName "
                "text, MydefineName text, PrintFile text, curno integer, flag1 integer, flag2 integer, qty "
                "integer, defaultstyle integer, remark text, postop text, postaccountid integer, "
                "postdatetime "
                "datetime)")));
            // With the default server list, dated 2023-08-01, the empty time makes empty.fr3
            // outdated, while 2023-08-10 keeps newer.fr3 up to date. unknown.fr3 has no row here
            // at all, which is the third case.
            ASSERT_TRUE(q.exec(QStringLiteral(
                "insert into printcfg (stylename, PrintFile, postdatetime) values ('a', 'empty.fr3', ''), "
                "('b', 'newer.fr3', '2023-08-10 08:00:00')")));
            db.close();
        }
        QSqlDatabase::removeDatabase(s.ConDefPrintCfg + "-setup");
        // From here on the page reaches the table through the name in the session; the set-up
        // connection has a suffix of its own and is already removed.
        LocalDatabase::define(s.ConDefPrintCfg, file);
        QString error;
        // Puts the style sheet, script and pictures into the program folder. The page itself is
        // not among them: it appears once a load has succeeded.
        ASSERT_TRUE(NavigatorHtml::installFiles(dir.path(), &error)) << error.toStdString();
        MainCommandHost::setCurrent(&host);
    }
    // googletest runs this after a failed assertion too. The style sync and the window factory may
    // hold lambdas that capture a test's local variables by reference, so they must not outlive
    // the test; likewise the host pointer refers to a member of this fixture.
    void TearDown() override
    {
        MainCommandHost::setCurrent(nullptr);
        TFrm_XT_Welcome::SetStyleSync({});
        WindowFactoryRegistry::instance().remove(QStringLiteral("TFrm_Clt_CallboardQuery1"));
        LocalDatabase::undefine(session().ConDefPrintCfg);
    }

    // Fixes the replies of the three endpoints that a page load asks: notices, style list,
    // figures. A test that doesn't call this gets the server's own answers.
    void canned(const QByteArray &notice, const QByteArray &style, const QByteArray &warn)
    {
        server.setCannedReply(QStringLiteral("AA_GetPackData"), notice);
        server.setCannedReply(QStringLiteral("PR_Warn"), style);
        server.setCannedReply(QStringLiteral("XT_Warn"), warn);
    }
    // The data is chosen for its edge cases: a title with markup, an author with an ampersand, a
    // title that looks like one of the page's placeholders, ids that don't match the list numbers,
    // and amounts that need grouping and rounding.
    void cannedDefault()
    {
        canned(notices({{7, QStringLiteral("<b>停电</b>通知"), QStringLiteral("王&李")},
                        {5, QStringLiteral("单价$xt_warn1$说明"), QStringLiteral("管理员")},
                        {2, QStringLiteral("盘点"), QStringLiteral("管理员")}}),
               styles({{QStringLiteral("unknown.fr3"), QStringLiteral("2023-08-01T10:00:00")},
                       {QStringLiteral("empty.fr3"), QStringLiteral("2023-08-01T10:00:00")},
                       {QStringLiteral("newer.fr3"), QStringLiteral("2023-08-01T10:00:00")}}),
               figures(12345.6, 3, 0, 0, 1234567.891));
    }

    // Pumps events in slices of up to 10 ms until the owner has no busy worker or 20 seconds have
    // passed. The results reach the page through this thread's event loop, so blocking here would
    // stall it. The extra pass delivers what the last worker posted, and the final check notices
    // work started by that pass or a timeout.
    static bool waitIdle(const QObject *owner)
    {
        QDeadlineTimer deadline(20000);
        while (WorkerRegistry::instance().isBusy(owner) && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::processEvents();
        return !WorkerRegistry::instance().isBusy(owner);
    }
    // Reads the page from disk, not from the widget. A missing or unreadable file gives an empty
    // string, so tests of the content fail instead of crashing.
    QString page() const
    {
        QFile f(NavigatorHtml::pagePath(dir.path()));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    // Members are destroyed in reverse order, so the server and the folder outlast the host and
    // the message recorder.
    TestServer server;
    QTemporaryDir dir;
    RecordingHost host;
    MessageRecorder messages;
};

TEST_F(WelcomePage, ListsTheNoticesInOrderWithTheirTextsEscaped)
{
    cannedDefault();
    TFrm_XT_Welcome w;
    ASSERT_TRUE(waitIdle(&w));
    const QString html = page();
    ASSERT_FALSE(html.isEmpty());
    EXPECT_TRUE(html.contains(QStringLiteral("charset=utf-8")));
    // The number in the link is the notice id, here 7, while the 1 before the text is its place in
    // the list. Title and author are both escaped, and the seconds of the time are dropped.
    const QString first =
        QStringLiteral("<li><a href=\"ShowForm_NBGG7\" title=\"点击查看详细内容\">1、&lt;b&gt;停电&lt;/"
                       "b&gt;通知(王&amp;李 发布于 2023-08-07 09:30)</a></li>");
    // Dollar signs are written as &#36; so that a title containing $xt_warn1$ is shown as typed
    // and is not replaced by a figure when the template is filled.
    const QString second =
        QStringLiteral("<li><a href=\"ShowForm_NBGG5\" title=\"点击查看详细内容\">2、单价&#36;xt_"
                       "warn1&#36;说明(管理员 发布于 2023-08-07 09:30)</a></li>");
    const QString third =
        QStringLiteral("<li><a href=\"ShowForm_NBGG2\" title=\"点击查看详细内容\">3、盘点(");
    // Presence is asserted before the order: indexOf gives -1 for a missing text, which would let
    // a comparison below pass for the wrong reason.
    ASSERT_TRUE(html.contains(first)) << html.toStdString();
    ASSERT_TRUE(html.contains(second));
    ASSERT_TRUE(html.contains(third));
    EXPECT_LT(html.indexOf(first), html.indexOf(second));
    EXPECT_LT(html.indexOf(second), html.indexOf(third));
    EXPECT_FALSE(html.contains(QStringLiteral("<b>停电")));
    // No placeholder is left, and none was made out of a notice.
    EXPECT_FALSE(html.contains(QStringLiteral("$nbgg$")));
    // Covers the template's figure placeholders and the second notice at once, since that title
    // would contain this text if its dollar signs were left unescaped.
    EXPECT_FALSE(html.contains(QStringLiteral("$xt_warn")));
    EXPECT_EQ(w.pageText(), html);
}

TEST_F(WelcomePage, SplitsTheFiguresAndCountsTheOutdatedStyles)
{
    cannedDefault();
    TFrm_XT_Welcome w;
    ASSERT_TRUE(waitIdle(&w));
    const QString html = page();
    // unknown.fr3 and empty.fr3 need the sync; newer.fr3 is newer here than on the server.
    EXPECT_EQ(w.outdatedStyleCount(), 2);
    EXPECT_TRUE(html.contains(QStringLiteral("text-decoration:underline\"> 2 </span>")))
        << html.toStdString();
    // An amount is shown in two spans, integer part and fraction. 12345.6 with two decimals is
    // 12,345.60, split into 12,345 and .60.
    EXPECT_TRUE(html.contains(QStringLiteral("\"> 12,345</span>")));
    EXPECT_TRUE(html.contains(QStringLiteral("\">.60 </span>")));
    EXPECT_TRUE(html.contains(QStringLiteral("今日送货单数<span")));
    EXPECT_TRUE(html.contains(QStringLiteral("\"> 3 </span>")));
    // Today's receipts 0 with two decimals.
    EXPECT_TRUE(html.contains(QStringLiteral("\"> 0</span>")));
    EXPECT_TRUE(html.contains(QStringLiteral("\">.00 </span>")));
    // 1234567.891 is rounded to two decimals first, giving 1,234,567.89, and then split at the
    // point.
    EXPECT_TRUE(html.contains(QStringLiteral("\"> 1,234,567</span>")));
    EXPECT_TRUE(html.contains(QStringLiteral("\">.89 </span>")));
}

TEST_F(WelcomePage, AmountsWithoutDecimalsHaveAnEmptyFraction)
{
    // Must be changed before the page is constructed, because that starts the load that formats
    // the amounts.
    accountSettings().point_amt = 0;
    canned(notices({}), styles({}), figures(12345.6, 0, 0, 0, 0));
    TFrm_XT_Welcome w;
    ASSERT_TRUE(waitIdle(&w));
    const QString html = page();
    // Without decimals the rounding reaches the integer part: 12345.6 becomes 12,346. The fraction
    // span stays in the markup and holds just a space.
    EXPECT_TRUE(
        html.contains(QStringLiteral("\"> 12,346</span><span style=\"font-size:10px;font-weight:bold;"
                                     "font-family:Tahoma,Microsoft YaHei,黑体,宋体,sans-serif\"> </span>")))
        << html.toStdString();
    EXPECT_EQ(w.outdatedStyleCount(), 0);
    EXPECT_TRUE(html.contains(QStringLiteral("text-decoration:underline\"> 0 </span>")));
}

TEST_F(WelcomePage, WithoutNoticesShowsTheOneItemThatOpensNothing)
{
    int opened = 0;
    QString openedId;
    // Replaces the notice window by a dialog that notes which notice it was asked for. The page
    // passes the id as the member CallboardID.
    WindowFactoryRegistry::instance().add(
        QStringLiteral("TFrm_Clt_CallboardQuery1"), [&](QWidget *owner, const QVariantMap &members) {
            ++opened;
            openedId = members.value(QStringLiteral("CallboardID")).toString();
            auto *d = new QDialog(owner);
            // The timer fires as soon as events are processed again, so the dialog accepts itself
            // and the test doesn't hang on a window that nobody closes.
            QTimer::singleShot(0, d, &QDialog::accept);
            return d;
        });
    canned(notices({}), styles({}), figures(0, 0, 0, 0, 0));
    TFrm_XT_Welcome w;
    ASSERT_TRUE(waitIdle(&w));
    EXPECT_TRUE(page().contains(
        QStringLiteral("<li><a href=\"ShowForm_NBGG0\" title=\"暂无内部公告\">暂无内部公告！</a></li>")));
    // Id 0 belongs to the placeholder item and must not open a window, whereas a real id opens
    // one. Neither goes through the main window's commands, hence the empty command list at the
    // end.
    w.RunLinkCode(QStringLiteral("ShowForm_NBGG0"));
    EXPECT_EQ(opened, 0);
    w.RunLinkCode(QStringLiteral("ShowForm_NBGG7"));
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(openedId, QStringLiteral("7"));
    EXPECT_TRUE(host.commands.isEmpty());
}

// The figure a reminder line shows, its integer and fraction spans read back as a number.
double reminderFigure(const QString &html, const QString &caption)
{
    // The caption is escaped because it is literal text. The second span is optional, and it
    // counts only if it follows the first directly, so the figure of the next line can't be taken
    // for a fraction.
    const QRegularExpression re(QRegularExpression::escape(caption) +
                                QStringLiteral("<span[^>]*>([^<]*)</span>(?:<span[^>]*>([^<]*)</span>)?"));
    const QRegularExpressionMatch m = re.match(html);
    // No reminder amount in these tests is negative, so -1 marks a caption that was not found.
    if (!m.hasMatch())
        return -1;
    // Example: " 1,234,567" and ".89 " are joined, then commas and blanks are removed, which
    // leaves 1234567.89.
    QString text = m.captured(1) + m.captured(2);
    return text.remove(u',').remove(u' ').toDouble();
}

// The server's own figures, a save or audit elsewhere in the client, and F5 on the page.
TEST_F(WelcomePage, TheFiguresFollowEachAuditAndF5)
{
    // A second connection to the server's own database file, used to work out the expected figure
    // and later to change data without the client knowing. No canned replies are set, so the page
    // gets computed figures.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("welcome-figures"));
    db.setDatabaseName(server.databaseFile());
    ASSERT_TRUE(db.open());
    // A failed query or an empty result gives an invalid value, which converts to 0. The check
    // that pending is greater than 0 relies on this.
    const auto sqlValue = [&db](const QString &sql) {
        QSqlQuery q(db);
        return q.exec(sql) && q.next() ? q.value(0) : QVariant();
    };
    const QString owed = QStringLiteral("select round(sum(d_rveamt), 2) from v_ss_sale where billstate = 1");
    const QString caption = QStringLiteral("客户待收合计");
    {
        TFrm_XT_Welcome w;
        w.resize(1024, 768);
        w.show();
        ASSERT_TRUE(waitIdle(&w));
        // The tolerance is half a cent, enough for binary rounding but not for a wrong last digit.
        EXPECT_NEAR(reminderFigure(page(), caption), sqlValue(owed).toDouble(), 0.005);
        const double before = reminderFigure(page(), caption);

        // A pending note audited, as the query's 审核 does.
        const int pending = sqlValue(QStringLiteral("select min(saleid) from ss_sale where billstate = 0 and "
                                                    "factamt > 0"))
                                .toInt();
        ASSERT_GT(pending, 0);
        HttpClient client;
        QString msg;
        SrvYesNoDelBill(msg, client, 0, 0, 0, pending);
        ASSERT_EQ(msg, QString());
        // The spy starts after the audit, so it counts only a write that comes later through the
        // event loop. Nothing here asks the page to reload.
        QSignalSpy written(&w, &TFrm_XT_Welcome::pageWritten);
        ASSERT_TRUE(written.wait(10000)) << "the page reloads by itself";
        ASSERT_TRUE(waitIdle(&w));
        EXPECT_NEAR(reminderFigure(page(), caption), sqlValue(owed).toDouble(), 0.005);
        EXPECT_GT(reminderFigure(page(), caption), before);

        // Another client's change: F5 on the page reads the figures anew.
        QSqlQuery q(db);
        // Written straight into the database, so no signal in this client tells the page. Putting
        // the note back to pending also means that the total must return to the value noted before
        // the audit.
        ASSERT_TRUE(
            q.exec(QStringLiteral("update ss_sale set billstate = 0, emp_date = null where saleid = %1")
                       .arg(pending)));
        QTest::keyClick(&w, Qt::Key_F5);
        ASSERT_TRUE(written.wait(10000)) << "F5 reloads";
        ASSERT_TRUE(waitIdle(&w));
        EXPECT_NEAR(reminderFigure(page(), caption), before, 0.005);
    }
    // The page and the queries are gone with the block above. Closing and then clearing this
    // handle releases the last use of the connection, as removeDatabase requires.
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("welcome-figures"));
}

TEST_F(WelcomePage, WithoutFiguresThePageIsNotWritten)
{
    // Notices and styles are valid, so the empty figures reply alone keeps the page from being
    // written. Both the signal and the file are checked: a page already written would betray
    // itself in either.
    canned(notices({}), styles({}),
           QByteArrayLiteral("{\"result\":[{\"datacontent\":\"\",\"msg\":\"错误\"}]}"));
    TFrm_XT_Welcome w;
    QSignalSpy written(&w, &TFrm_XT_Welcome::pageWritten);
    ASSERT_TRUE(waitIdle(&w));
    EXPECT_EQ(written.count(), 0);
    EXPECT_FALSE(QFile::exists(NavigatorHtml::pagePath(dir.path())));
}

TEST_F(WelcomePage, SendsItsThreeRequests)
{
    cannedDefault();
    // Cleared before construction so that the counts below cover this page's requests only.
    server.journal().clear();
    TFrm_XT_Welcome w;
    ASSERT_TRUE(waitIdle(&w));
    const auto read = server.journal().forEndpoint(QStringLiteral("AA_GetPackData"));
    ASSERT_EQ(read.size(), 1);
    const QByteArray body = read.first().body;
    // Compared as text, so the order of the JSON keys is part of what is checked. Sorting by
    // descending id puts the newest id first.
    EXPECT_TRUE(body.contains("\"flag\":0,\"tablename\":\"v_oa_callboard\",\"fldname\":\"title,by_op,opdate,"
                              "callboardid\",\"sort\":\"callboardid desc\",\"curpage\":1"))
        << body.toStdString();
    // Style 23 turns a date into yyyy-mm-dd, where text order equals date order. A notice is
    // therefore listed from its start day to its end day, both included, whatever the time of day.
    EXPECT_TRUE(
        body.contains("\"condition\":\"convert(nvarchar(20),startdate,23)<=convert(nvarchar(20),getdate(),"
                      "23) and convert(nvarchar(20),enddate,23)>=convert(nvarchar(20),getdate(),23)\""));
    // The whole body of both figure requests. loginflag is a string, while the two ids are plain
    // numbers.
    const QByteArray envelope = QStringLiteral("{\"loginflag\":\"0\",\"accountid\":%1,\"opid\":%2}")
                                    .arg(DemoData::kAccountSetId)
                                    .arg(DemoData::kAdminId)
                                    .toUtf8();
    for (const char *endpoint : {"PR_Warn", "XT_Warn"}) {
        const auto sent = server.journal().forEndpoint(QLatin1String(endpoint));
        ASSERT_EQ(sent.size(), 1) << endpoint;
        EXPECT_EQ(sent.first().body, envelope) << endpoint;
    }
}

// The dispatcher as the page's navigation handler sees it.
TEST_F(WelcomePage, DispatchesLinkCodesToTheMainWindowsCommands)
{
    canned(notices({}), styles({}), figures(0, 0, 0, 0, 0));
    TFrm_XT_Welcome w;
    ASSERT_TRUE(waitIdle(&w));
    const QString folder = NavigatorHtml::folder(dir.path());
    const struct
    {
        const char *code;
        const char *command;
    } links[] = {{"ShowForm_KHML", "B_B_CustomerList"},
                 {"ShowForm_CPML", "B_B_GoodsList"},
                 {"ShowForm_PLDRKSHD", "B_S_Input_Bill"},
                 {"ShowForm_SHCX", "B_S_BillCx"},
                 {"ShowForm_SHKD", "B_S_NewShd"},
                 {"ShowForm_SHMXTJ", "B_J_Shmxtj"},
                 {"ShowForm_DSKSHD", "B_S_Dskshd"},
                 {"ShowForm_SKCX", "B_S_Skcx"},
                 {"ShowForm_XTSZ", "B_S_SysSet"},
                 {"ShowForm_WDSZ", "B_T_Wdsz"},
                 {"ShowForm_DYPZ", "B_A_Dypz"}};
    // The handler returns false because a link code is not a page to load. Events are processed
    // before the check so that a command which is queued, not run inside the handler, counts too,
    // and the list must hold exactly one command.
    for (const auto &l : links) {
        host.commands.clear();
        EXPECT_FALSE(
            w.CppWebBrowser1BeforeNavigate2(QUrl::fromLocalFile(folder + u'/' + QLatin1String(l.code))));
        QCoreApplication::processEvents();
        EXPECT_EQ(host.commands, QStringList{QLatin1String(l.command)}) << l.code;
    }
    host.commands.clear();
    // The reminders, unknown names and the style line with nothing to sync do nothing.
    for (const char *name :
         {"ShowForm_JRSHJE", "ShowForm_JRSHDS", "ShowForm_KHDSHJ", "ShowForm_khml", "ShowForm_DYYS"})
        w.RunLinkCode(QLatin1String(name));
    // ShowForm_khml shows that codes are case-sensitive, as ShowForm_KHML above does run a
    // command. The style line stays silent because the empty style list left no outdated style to
    // ask about.
    EXPECT_TRUE(host.commands.isEmpty());
    EXPECT_EQ(messages.count(), 0);
    // A link whose command stands disabled (its window is not installed) says so.
    host.missing = {u"B_S_NewShd"_qs, u"B_J_Shmxtj"_qs};
    w.RunLinkCode(QStringLiteral("ShowForm_SHKD"));
    w.RunLinkCode(QStringLiteral("ShowForm_SHMXTJ"));
    w.RunLinkCode(QStringLiteral("ShowForm_SKCX"));
    // Two messages for three links: the last command is not in missing, so it runs without one.
    EXPECT_EQ(messages.texts(), (QStringList{u"【送货开单】功能尚未安装，暂不能使用！"_qs,
                                             u"【送货明细统计】功能尚未安装，暂不能使用！"_qs}));
    host.missing.clear();
    // The page and other local pages load; nothing from outside the folder does.
    EXPECT_TRUE(w.CppWebBrowser1BeforeNavigate2(QUrl::fromLocalFile(folder + QStringLiteral("/index.html"))));
    EXPECT_TRUE(w.CppWebBrowser1BeforeNavigate2(QUrl::fromLocalFile(folder + QStringLiteral("/help.html"))));
    // Has the same file name as the page, so the decision can't rest on the name alone. The next
    // case is a local file one level above the page's folder and is refused as well.
    EXPECT_FALSE(w.CppWebBrowser1BeforeNavigate2(QUrl(QStringLiteral("http://example.com/index.html"))));
    EXPECT_FALSE(
        w.CppWebBrowser1BeforeNavigate2(QUrl::fromLocalFile(dir.path() + QStringLiteral("/other.html"))));
}

TEST_F(WelcomePage, StyleLineAsksAndSyncsThenReloads)
{
    cannedDefault();
    // The -1 values can't come from a call, so they would show that the sync never ran.
    int calls = 0;
    int clearAll = -1;
    int listed = -1;
    // The returned text is the error message; an empty one counts as success and leads to the
    // success message checked below.
    TFrm_XT_Welcome::SetStyleSync([&](int flag, MemTable &list, HttpClient &) {
        ++calls;
        clearAll = flag;
        listed = list.rowCount();
        return QString();
    });
    TFrm_XT_Welcome w;
    ASSERT_TRUE(waitIdle(&w));
    ASSERT_EQ(w.outdatedStyleCount(), 2);

    // The answer is queued first because the question is asked while the link code runs. After No
    // there must be the question but no sync.
    messages.answerNext(MessageSink::Answer::No);
    w.RunLinkCode(QStringLiteral("ShowForm_DYYS"));
    ASSERT_TRUE(waitIdle(&w));
    EXPECT_EQ(calls, 0);
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.last().text, QStringLiteral("是否确定同步打印样式？"));
    EXPECT_EQ(messages.last().title, QStringLiteral("询问"));

    // After the sync the page loads again; the server now lists no style to take over.
    canned(notices({}), styles({}), figures(0, 0, 0, 0, 0));
    messages.answerNext(MessageSink::Answer::Yes);
    // Created after the first load, so a count above 0 means that the page was written again after
    // the sync.
    QSignalSpy written(&w, &TFrm_XT_Welcome::pageWritten);
    w.RunLinkCode(QStringLiteral("ShowForm_DYYS"));
    QDeadlineTimer deadline(20000);
    // Waits for both conditions. Being idle is not enough, since the page may be idle between the
    // end of the sync and the start of the reload; a written page is not enough while a worker
    // still runs.
    while ((written.count() == 0 || WorkerRegistry::instance().isBusy(&w)) && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(clearAll, 0);
    // The sync gets the server's whole list of three styles, not just the two outdated ones, and
    // flag 0.
    EXPECT_EQ(listed, 3);
    // Messages 0 and 1 are the two questions, so the success message is at index 2. value() gives
    // an empty string if it is missing, which fails the comparison without an out-of-range access.
    EXPECT_EQ(messages.texts().value(2), QStringLiteral("同步成功！"));
    EXPECT_EQ(w.outdatedStyleCount(), 0);
    EXPECT_TRUE(page().contains(QStringLiteral("text-decoration:underline\"> 0 </span>")));
}

TEST_F(WelcomePage, InstallsItsFilesBesideThePage)
{
    const QString folder = NavigatorHtml::folder(dir.path());
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/navigator.css")));
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/navigator.js")));
    for (const char *picture :
         {"khml", "cpml", "pldrshd", "shcx", "shkd", "shmxtj", "dskshd", "skcx", "xtsz", "wdsz", "dypz",
          "b_arrow_bottom", "b_arrow_right", "g_arrow_bottom", "g_arrow_right"})
        EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/images/") + QLatin1String(picture) + ".png"))
            << picture;
    // The template is the source of the page and stays out of the folder.
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/template.html")));
    QFile js(folder + QStringLiteral("/navigator.js"));
    ASSERT_TRUE(js.open(QIODevice::ReadOnly));
    const QByteArray script = js.readAll();
    EXPECT_TRUE(script.contains("function changeImageState"));
    EXPECT_TRUE(script.contains("function setFullHeight"));
}

TEST_F(WelcomePage, ANextStartLeavesFilesAsTheyAreAndMendsChangedOnes)
{
    const QString folder = NavigatorHtml::folder(dir.path());
    const QString css = folder + QStringLiteral("/navigator.css");
    const QString js = folder + QStringLiteral("/navigator.js");
    // The script as SetUp installed it serves as the reference for the mended file.
    QFile original(js);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray script = original.readAll();
    original.close();
    // An old time on the file shows whether it was written again.
    const QDateTime written(QDate(2020, 1, 2), QTime(3, 4, 5));
    {
        // ReadWrite keeps the content, so the time is the one thing changed. Qt needs the file
        // open to set a file time.
        QFile f(css);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(written, QFileDevice::FileModificationTime));
    }
    {
        QFile changed(js);
        // WriteOnly truncates, so the script consists of this one word afterwards. The block
        // closes the file and flushes it before the installation runs again.
        ASSERT_TRUE(changed.open(QIODevice::WriteOnly));
        changed.write("broken");
    }
    QString error;
    EXPECT_TRUE(NavigatorHtml::installFiles(dir.path(), &error)) << error.toStdString();
    // An unchanged time proves that the style sheet was compared and left alone; rewriting it with
    // equal content would have set a new time.
    EXPECT_EQ(QFileInfo(css).lastModified(), written);
    QFile mended(js);
    ASSERT_TRUE(mended.open(QIODevice::ReadOnly));
    EXPECT_EQ(mended.readAll(), script);
}

// A real click in the web view, offscreen.
TEST_F(WelcomePage, AClickInTheViewRunsItsCommand)
{
    canned(notices({}), styles({}), figures(0, 0, 0, 0, 0));
    TFrm_XT_Welcome w;
    auto *view = qobject_cast<QWebEngineView *>(w.CppWebBrowser1());
    ASSERT_TRUE(view);
    QSignalSpy loaded(view, &QWebEngineView::loadFinished);
    w.show();
    ASSERT_TRUE(waitIdle(&w));
    // wait() sees only signals from now on. If the load finished while waitIdle was pumping
    // events, the count catches it.
    ASSERT_TRUE(loaded.wait(30000) || loaded.count() > 0);
    ASSERT_TRUE(loaded.first().first().toBool());
    // The script runs in the web engine's own process and returns at once, so the command arrives
    // later and is waited for below.
    view->page()->runJavaScript(
        QStringLiteral("document.querySelector('a[href=\"ShowForm_SKCX\"]').click();"));
    QDeadlineTimer deadline(20000);
    while (host.commands.isEmpty() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(host.commands, QStringList{QStringLiteral("B_S_Skcx")});
    // The click was turned into a command, not followed as a link, so the view still shows the
    // page.
    EXPECT_TRUE(view->url().fileName() == QStringLiteral("index.html"));
}

// Inside the MDI area: the title bar's close, the close keys and closing all child windows
// are refused; once the stop allows it, the page closes.
TEST_F(WelcomePage, RefusesEveryCloseUntilTheStopAllowsIt)
{
    canned(notices({}), styles({}), figures(0, 0, 0, 0, 0));
    QMdiArea area;
    // Hides the fixture's page() in this test. The sub-window takes the widget over and deletes it
    // with itself.
    auto *page = new TFrm_XT_Welcome;
    QMdiSubWindow *sub = area.addSubWindow(page);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    area.resize(1024, 768);
    area.show();
    sub->showMaximized();
    ASSERT_TRUE(waitIdle(page));
    // Turns null when the sub-window is deleted. Together with WA_DeleteOnClose this tells a
    // refused close from a real one.
    QPointer<QMdiSubWindow> alive(sub);
    area.activateWindow();
    // Key events below depend on keyboard focus, which Qt gives only within the active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&area));

    // The platform's close keys (Ctrl+F4 and Ctrl+W in one scheme, only Ctrl+W on X11) do
    // close a plain child window of the same area.
    const QList<QKeySequence> closeKeys = QKeySequence::keyBindings(QKeySequence::Close);
    ASSERT_FALSE(closeKeys.isEmpty());
    // A control run: if the keys didn't close a plain window here, their failure to close the page
    // would prove nothing.
    for (const QKeySequence &keys : closeKeys) {
        auto *plain = new QLineEdit;
        QMdiSubWindow *other = area.addSubWindow(plain);
        other->setAttribute(Qt::WA_DeleteOnClose);
        other->show();
        area.setActiveSubWindow(other);
        plain->setFocus();
        QPointer<QMdiSubWindow> otherAlive(other);
        QTest::keyClick(plain, keys[0].key(), keys[0].keyboardModifiers());
        // Closing only schedules the deletion, and processEvents doesn't deliver such events by
        // itself, so they are sent explicitly before the pointer is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_FALSE(otherAlive) << keys.toString().toStdString();
    }

    EXPECT_FALSE(sub->close());
    area.setActiveSubWindow(sub);
    page->CppWebBrowser1()->setFocus();
    for (const QKeySequence &keys : closeKeys) {
        QWidget *focus = QApplication::focusWidget();
        // Checked before each key: with the focus elsewhere the key would miss the page, and the
        // test would pass without testing the refusal.
        ASSERT_TRUE(focus && page->isAncestorOf(focus));
        QTest::keyClick(focus, keys[0].key(), keys[0].keyboardModifiers());
    }
    area.closeAllSubWindows();
    QCoreApplication::processEvents();
    ASSERT_TRUE(alive);
    EXPECT_TRUE(page->isVisible());
    // The plain windows were deleted in the control run, so the page's own is the one left.
    EXPECT_EQ(area.subWindowList().size(), 1);

    page->setCloseAllowed(true);
    EXPECT_TRUE(sub->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(alive);
}

// The notices widget once it has taken the page's marquee over.
NoticeMarquee *shownNotices(TFrm_XT_Welcome &w)
{
    // Gives nullptr at once if there is no such widget, and also if it isn't visible with items
    // within 30 seconds; callers assert on the pointer.
    NoticeMarquee *m = w.noticeMarquee();
    return m && QTest::qWaitFor([m] { return m->isVisible() && !m->items().isEmpty(); }, 30000) ? m : nullptr;
}

// Steps go on: the items move up within a few seconds (or start again from below).
bool scrolls(NoticeMarquee *m)
{
    const int from = m->offset();
    // The wait ends at the first change of offset, and then its direction is judged. With height
    // 260, going from 200 to 199 passes, and so does a jump to 260, the restart from below; 200 to
    // 201 fails.
    return QTest::qWaitFor([m, from] { return m->isScrolling() && m->offset() != from; }, 5000) &&
           (m->offset() < from || m->offset() == m->height());
}

// No step is taken for half a second.
bool standsStill(NoticeMarquee *m)
{
    // Lets pending mouse and window events take effect before the offset is noted; otherwise a
    // last step could be counted as movement.
    QCoreApplication::processEvents();
    const int from = m->offset();
    // At 60 ms a step this is time for about eight steps, so a running marquee can't go unnoticed.
    QTest::qWait(500);
    return !m->isScrolling() && m->offset() == from;
}

// The notices scroll upwards as the page's marquee would, in the page's place; the mouse
// resting on them stops them, and a click on one opens it.
TEST_F(WelcomePage, TheNoticesScrollInThePagesPlaceAndStopUnderTheMouse)
{
    QString openedId;
    WindowFactoryRegistry::instance().add(
        QStringLiteral("TFrm_Clt_CallboardQuery1"), [&](QWidget *owner, const QVariantMap &members) {
            openedId = members.value(QStringLiteral("CallboardID")).toString();
            auto *d = new QDialog(owner);
            QTimer::singleShot(0, d, &QDialog::accept);
            return d;
        });
    cannedDefault();
    TFrm_XT_Welcome w;
    w.resize(1024, 768);
    w.show();
    NoticeMarquee *m = shownNotices(w);
    ASSERT_TRUE(m);
    // The widget draws plain text, so the titles stand here as entered, with literal tags and
    // dollar signs, unlike in the HTML.
    const QStringList texts{u"1、<b>停电</b>通知(王&李 发布于 2023-08-07 09:30)"_qs,
                            u"2、单价$xt_warn1$说明(管理员 发布于 2023-08-07 09:30)"_qs,
                            u"3、盘点(管理员 发布于 2023-08-07 09:30)"_qs};
    QStringList shown, codes;
    for (const NoticeMarquee::Item &i : m->items()) {
        shown << i.text;
        codes << i.code;
        EXPECT_EQ(i.title, QStringLiteral("点击查看详细内容"));
    }
    EXPECT_EQ(shown, texts);
    EXPECT_EQ(codes, (QStringList{u"ShowForm_NBGG7"_qs, u"ShowForm_NBGG5"_qs, u"ShowForm_NBGG2"_qs}));
    // Scroll amount 1 every 60 ms: the page's delay of 4 ms is below what a marquee takes
    // without "truespeed".
    EXPECT_EQ(m->stepMs(), 60);
    EXPECT_EQ(m->height(), 260);
    ASSERT_TRUE(scrolls(m));
    // In the right-hand cell of the page, below its title row.
    const QRect place(m->mapTo(&w, QPoint()), m->size());
    EXPECT_GT(place.left(), w.width() / 2);
    EXPECT_GT(place.top(), 0);

    // The first notice comes in from below.
    ASSERT_TRUE(QTest::qWaitFor([m] { return m->offset() < m->height() - 40; }, 10000));
    QTest::mouseMove(m, QPoint(m->width() / 2, 2));
    EXPECT_TRUE(standsStill(m));
    // Down the list until the pointer turns into a hand: the first notice's link.
    QPoint link;
    // Searches along x = 20 in steps of 3 pixels. The null point means not found, which is
    // unambiguous because a hit has x = 20. The list stands still under the mouse, so the position
    // found is still valid for the click.
    for (int y = 2; y < m->height() && link.isNull(); y += 3) {
        QTest::mouseMove(m, QPoint(20, y));
        if (m->cursor().shape() == Qt::PointingHandCursor)
            link = QPoint(20, y);
    }
    ASSERT_FALSE(link.isNull());
    EXPECT_TRUE(standsStill(m));
    QTest::mouseClick(m, Qt::LeftButton, {}, link);
    // The notice window may be opened through the event loop, so the id is waited for. 7 is the id
    // of the first notice.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !openedId.isEmpty(); }, 5000));
    EXPECT_EQ(openedId, QStringLiteral("7"));

    // The mouse moves on to the work diagram: the notices go on.
    QTest::mouseMove(w.CppWebBrowser1(), QPoint(100, 100));
    EXPECT_TRUE(scrolls(m));
}

// Nothing of the notices can be seen: the window minimised, another tab in front. They take
// no steps until they show again.
TEST_F(WelcomePage, TheNoticesRestWhileTheWindowIsMinimisedOrAnotherTabIsInFront)
{
    cannedDefault();
    QMdiArea area;
    auto *page = new TFrm_XT_Welcome;
    QMdiSubWindow *sub = area.addSubWindow(page);
    area.resize(1024, 768);
    area.show();
    sub->showMaximized();
    // Waiting for the visible notices and a first movement gives a running state to compare with;
    // standing still would otherwise prove nothing.
    NoticeMarquee *m = shownNotices(*page);
    ASSERT_TRUE(m);
    ASSERT_TRUE(scrolls(m));

    area.showMinimized();
    EXPECT_TRUE(standsStill(m));
    // Each pause is followed by a check that the steps resume, since a marquee that stopped for
    // good would pass the pause checks as well.
    area.showNormal();
    EXPECT_TRUE(scrolls(m));

    // Another list opens in front, maximised as the main window's lists are.
    auto *other = new QLineEdit;
    QMdiSubWindow *front = area.addSubWindow(other);
    // The maximised window covers the page completely, although the page's own window is neither
    // closed nor minimised.
    front->showMaximized();
    area.setActiveSubWindow(front);
    EXPECT_TRUE(standsStill(m));
    area.setActiveSubWindow(sub);
    EXPECT_TRUE(scrolls(m));

    page->setCloseAllowed(true);
}

} // namespace
