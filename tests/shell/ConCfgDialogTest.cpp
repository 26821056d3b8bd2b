/*
 * Drives the connection dialog against a reference server on the local machine and judges each
 * outcome by the dialog's state, the session, the rows of srvcfg, the recorded message boxes and
 * the server's journal. A test first prepares the session or a saved row, because the dialog takes
 * its fields from there; it then shows the dialog and serves the event loop until the link test is
 * over. Mode 0 tests the connection by itself as the window comes up, while modes 1 and 2 wait for
 * the connect button. Session, journal, boxes and database live as long as one test, so a test
 * with several dialogs has to reset or allow for what the earlier ones left.
 */
#include "core/runtime/Clock.h"
#include "core/runtime/WorkerRegistry.h"
#include "core/session/Session.h"
#include "platform/data/LocalDatabase.h"
#include "platform/json/JsonReader.h"
#include "platform/sys/SecretStore.h"
#include "shell/SrvCfgTable.h"
#include "shell/StartPictures.h"
#include "shell/TFrm_Clt_ConCfg.h"
#include "shell/TFrm_WaitLoading1.h"
#include "tests/shell/ClientDialogFixture.h"
#include "tests/support/ErrorLogLines.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>

namespace {

// Counts the paints a widget gets itself.
class PaintCounter : public QObject
{
public:
    // The widget becomes the parent as well as the watched object. A counter on the stack must
    // therefore be declared after its widget: it is then destroyed first and leaves the parent's
    // child list, instead of being deleted by the parent. The int behind count has to outlive the
    // counter.
    PaintCounter(QWidget *widget, int *count) : QObject(widget), m_widget(widget), m_count(count)
    {
        widget->installEventFilter(this);
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_widget && event->type() == QEvent::Paint)
            ++*m_count;
        // Returning false passes the event on, so counting a paint does not keep the widget from
        // painting.
        return false;
    }

private:
    QWidget *m_widget;
    int *m_count;
};

// Compared as a whole, line breaks included. A wrong code, a dead port, a refused address and an
// unusable reply all end in this same text, so the tests tell these apart by the session and the
// journal, not by the box.
const QString kLongFailure =
    QStringLiteral("连接服务器失败！\r\n\r\n可能原因：\r\n\r\n1、服务器程序未运行或已停止服务；\r\n\r\n2、"
                   "IP/域名不正确；\r\n\r\n3、验证码不正确。\r\n\r\n建议：请检查是否正确配置！");

class ConCfgDialog : public ClientDialogFixture
{
protected:
    // Shows the dialog in a mode and, for mode 0, waits for its first test.
    void open(TFrm_Clt_ConCfg &dialog, int mode)
    {
        // The mode comes before show(), since in mode 0 coming up is what sets off the first test.
        dialog.setMode(mode);
        dialog.show();
        if (mode == 0) {
            // Both conditions are needed: testing() is also false before the first test has begun,
            // so alone it could end the wait too early. A timeout fails the test but returns only
            // from this helper; the caller carries on.
            ASSERT_TRUE(waitFor([&] { return dialog.firstTestDone() && !dialog.testing(); }));
        }
    }
    void connect(TFrm_Clt_ConCfg &dialog)
    {
        // click() emits its signal before it returns, so the wait below begins after the press was
        // handled, not before it.
        dialog.findChild<QPushButton *>(QStringLiteral("BtnConnect"))->click();
        ASSERT_TRUE(waitFor([&] { return !dialog.testing(); }));
        // Registered workers are waited for too, so that the caller does not read the session or
        // srvcfg while one is still busy.
        WorkerRegistry::instance().waitForAll(20000);
    }

    // The rows of srvcfg as the file holds them.
    QStringList savedRows()
    {
        QSqlDatabase db = LocalDatabase::connection(session().ConDefConCfg);
        QSqlQuery q(db);
        QStringList out;
        // A failed query gives one marker row instead of an empty list. A test that expects
        // savedRows() to be empty thus also proves that the table exists and can be read.
        if (!q.exec(QStringLiteral("select srvflag, srvname, srvport, srvpwd from srvcfg")))
            return {QStringLiteral("<no table>")};
        while (q.next())
            out << QStringLiteral("%1|%2|%3|%4")
                       .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                            q.value(3).toString());
        return out;
    }

    // Writes a row and then replaces its access code with storedPwd as given, so the test decides
    // whether the file holds a sealed or a plain code, whatever save() itself would store.
    void saveRow(const SrvCfgTable::Row &row, const QString &storedPwd)
    {
        QSqlDatabase db = LocalDatabase::connection(session().ConDefConCfg);
        QString error;
        ASSERT_TRUE(SrvCfgTable::save(db, row, &error)) << error.toStdString();
        QSqlQuery q(db);
        // The update names no row and so changes all rows in the table; the callers keep just one.
        q.prepare(QStringLiteral("update srvcfg set srvpwd=?"));
        q.addBindValue(storedPwd);
        ASSERT_TRUE(q.exec());
    }

    QList<RequestJournal::Entry> linkRequests()
    {
        // Entries pile up over all dialogs of a test until the journal is cleared, so the counts
        // checked are totals.
        return server.journal().forEndpoint(QStringLiteral("AA_LinkSrv"));
    }
};

TEST_F(ConCfgDialog, AGoodAccessCodeSavesTheRowProtectedAndCloses)
{
    // srvcfg is still empty here, so the automatic test takes host, port and code from the
    // session.
    useServerDefaults(QStringLiteral("test-code"));
    TFrm_Clt_ConCfg dialog;
    open(dialog, 0);

    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(u'\n').toStdString();
    const Session &s = session();
    EXPECT_TRUE(s.Connected);
    EXPECT_EQ(s.SrvBaseUrl, server.baseUrl());
    EXPECT_EQ(s.SrvBuild, 2023080701);
    EXPECT_EQ(s.SrvPwd, QStringLiteral("test-code"));
    EXPECT_FALSE(s.ConCfgOwnWindow);

    // Has to be fatal: first() below needs a list that is not empty.
    ASSERT_EQ(linkRequests().size(), 1);
    // The journal keeps the access code masked; its digest shows what was sent.
    EXPECT_EQ(linkRequests().first().body, QByteArray(R"({"loginflag":"0","cltpwd":"******"})"));
    EXPECT_TRUE(linkRequests().first().secretIs(QStringLiteral("cltpwd"), QStringLiteral("test-code")));

    const QStringList rows = savedRows();
    ASSERT_EQ(rows.size(), 1);
    const QStringList cells = rows.first().split(u'|');
    EXPECT_EQ(cells.mid(0, 3), QStringList({"0", "127.0.0.1", QString::number(server.port())}));
    // Two checks belong together: the cell must not show the code, and unprotecting it must give
    // the code back. Either one alone would accept a wrong or a lost value.
    EXPECT_FALSE(cells[3].contains(QStringLiteral("test-code")));
    EXPECT_EQ(SecretStore::unprotect(cells[3]), QStringLiteral("test-code"));
    // The raw bytes are searched as well, because a plain copy could lie in the file outside the
    // row the query returns.
    QFile file(path("cltconcfg.mdb"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains("test-code"));
}

TEST_F(ConCfgDialog, AWrongAccessCodeShowsTheLongTextAndLogsIt)
{
    useServerDefaults(QStringLiteral("wrong-code"));
    TFrm_Clt_ConCfg dialog;
    open(dialog, 0);

    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(boxes.texts(), QStringList({kLongFailure}));
    EXPECT_FALSE(session().Connected);
    // After a failure the session has no base URL and srvcfg gets no row, so a code that did not
    // work is not offered again from the file.
    EXPECT_TRUE(session().SrvBaseUrl.isEmpty());
    EXPECT_TRUE(savedRows().isEmpty());
    const QStringList log = ErrorLogLines(Clock::today());
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log.first().contains(QStringLiteral("[L_10000] [0_-1_-1] 自定义异常处理")))
        << log.first().toStdString();
    // A failed test leaves the dialog open for another try, so it is closed by hand.
    dialog.findChild<QPushButton *>(QStringLiteral("BtnCancel"))->click();
}

// The automatic test keeps the dialog disabled while it runs; its wait window comes only when
// the answer is slow, and goes with the answer.
TEST_F(ConCfgDialog, TheWaitWindowComesOnlyForASlowLinkTest)
{
    useServerDefaults(QStringLiteral("test-code"));
    // The stall is four times the delay after which the wait window is due. That leaves time to
    // see the dialog busy without the window first, and the window itself before the answer
    // arrives.
    server.setStall(1, 4 * TFrm_Clt_ConCfg::kLinkTestWaitDelayMs);
    TFrm_Clt_ConCfg dialog;
    dialog.setMode(0);
    // Shown directly and not through open(), which would return only once the test was over and
    // both moments to be observed had passed.
    dialog.show();
    // The busy span has begun (the dialog is disabled), but no wait window yet.
    ASSERT_TRUE(waitFor([&] { return dialog.testing() && !dialog.isEnabled(); }));
    EXPECT_EQ(PrivateWaitWindow, nullptr);
    ASSERT_TRUE(waitFor([&] { return PrivateWaitWindow && PrivateWaitWindow->isVisible(); }));
    EXPECT_TRUE(dialog.testing());
    EXPECT_EQ(PrivateWaitWindow->LB_Content()->text(), session().WaitTextConnect);
    ASSERT_TRUE(waitFor([&] { return dialog.firstTestDone() && !dialog.testing(); }));
    // The pointer is null again, not merely the window hidden, so a null check is enough to tell
    // whether one is up.
    EXPECT_EQ(PrivateWaitWindow, nullptr);
    EXPECT_TRUE(session().Connected);
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(u'\n').toStdString();
}

// The first test runs as the window comes up. One that connects before the window was ever
// painted keeps it until it has been: the window is always seen before it closes.
TEST_F(ConCfgDialog, ATestThatConnectsBeforeTheFirstPaintClosesOnlyOncePainted)
{
    useServerDefaults(QStringLiteral("test-code"));
    TFrm_Clt_ConCfg dialog;
    int paints = 0;
    PaintCounter counter(&dialog, &paints);
    dialog.setMode(0);
    // Nothing paints until updates are on again.
    dialog.setUpdatesEnabled(false);
    dialog.show();
    // Connected is set while the window still waits for its paint, which separates the success of
    // the link from the closing of the dialog.
    ASSERT_TRUE(waitFor([&] { return session().Connected; }));
    // Serves events for a while, so that a dialog closing too early would have the chance to do so
    // before the next check.
    QTest::qWait(50);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(paints, 0);
    // Switching updates on again makes Qt schedule the held-back paint, and that paint lets the
    // dialog close.
    dialog.setUpdatesEnabled(true);
    ASSERT_TRUE(waitFor([&] { return !dialog.isVisible(); }));
    // At least one, not exactly one: how often a window is painted depends on the platform.
    EXPECT_GE(paints, 1);
    EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
    EXPECT_FALSE(dialog.testing());

    // A window that is never painted closes all the same.
    session().Connected = false;
    TFrm_Clt_ConCfg unpainted;
    unpainted.setMode(0);
    unpainted.setUpdatesEnabled(false);
    unpainted.show();
    ASSERT_TRUE(waitFor([&] { return !unpainted.isVisible(); }));
    // The flag was cleared before this dialog was made, so it can only come from the second
    // dialog's own test.
    EXPECT_TRUE(session().Connected);
    EXPECT_EQ(unpainted.result(), int(QDialog::Accepted));
}

// With srvcfg still empty, what the operator types is what the next test reaches.
TEST_F(ConCfgDialog, AnAddressTypedIntoAnEmptyConfigurationIsTheOneTested)
{
    session().SrvHost = QStringLiteral("127.0.0.1");
    session().SrvPort = 1; // nothing listens there
    TFrm_Clt_ConCfg dialog;
    open(dialog, 0);
    ASSERT_EQ(boxes.texts(), QStringList({kLongFailure}));
    // The 1 in the field shows that the failed test used the session's port, as there was no saved
    // row to take it from.
    EXPECT_EQ(dialog.Edit2()->text(), QStringLiteral("1"));

    dialog.Edit1()->setText(QStringLiteral("127.0.0.1"));
    dialog.Edit2()->setText(QString::number(server.port()));
    dialog.Edit3()->setText(QStringLiteral("test-code"));
    connect(dialog);

    EXPECT_TRUE(session().Connected);
    EXPECT_EQ(session().SrvPort, server.port());
    // One request although two tests ran: the first went to port 1 and never reached this server.
    EXPECT_EQ(linkRequests().size(), 1);
    ASSERT_EQ(savedRows().size(), 1);
    EXPECT_TRUE(savedRows().first().startsWith(QStringLiteral("0|127.0.0.1|%1|").arg(server.port())));
}

TEST_F(ConCfgDialog, ASavedRowIsTestedAtOnceWhetherSealedOrPlain)
{
    for (const bool sealed : {true, false}) {
        SCOPED_TRACE(sealed ? "sealed" : "plain");
        // Both rounds share session, journal and database file. The flag and the journal are reset
        // so that the first round's success cannot pass for the second's, and port 1 makes sure
        // that a connection can only come from the saved row.
        session().Connected = false;
        session().SrvPort = 1;
        server.journal().clear();
        saveRow({0, QStringLiteral("127.0.0.1"), server.port(), QStringLiteral("test-code")},
                sealed ? SecretStore::protect(QStringLiteral("test-code")) : QStringLiteral("test-code"));
        const QStringList before = savedRows();
        TFrm_Clt_ConCfg dialog;
        open(dialog, 0);
        EXPECT_TRUE(session().Connected);
        EXPECT_EQ(dialog.Edit3()->text(), QStringLiteral("test-code"));
        ASSERT_EQ(linkRequests().size(), 1);
        EXPECT_TRUE(linkRequests().first().secretIs(QStringLiteral("cltpwd"), QStringLiteral("test-code")));
        // Still one row, so writing the code again replaces the saved row and does not add
        // another.
        ASSERT_EQ(savedRows().size(), 1);
        if (sealed) {
            // The row held the connection that worked: it was not written again (a new seal
            // of the same code would differ).
            EXPECT_EQ(savedRows(), before);
        } else {
            // The plain code was written again, sealed.
            EXPECT_FALSE(savedRows().first().endsWith(QStringLiteral("|test-code")));
            // section() from field 3 takes the rest of the row after the third bar, which is the
            // stored code.
            EXPECT_EQ(SecretStore::unprotect(savedRows().first().section(u'|', 3)),
                      QStringLiteral("test-code"));
        }
    }
}

// The saved connection is what the operator sees from the dialog's first paint on, not empty
// fields that fill a moment later.
TEST_F(ConCfgDialog, TheFirstPaintShowsTheSavedConnection)
{
    // With port 1 in the session, the real port can appear in the fields only if it was read from
    // the row.
    session().SrvPort = 1;
    saveRow({1, QStringLiteral("127.0.0.1"), server.port(), QStringLiteral("test-code")},
            SecretStore::protect(QStringLiteral("test-code")));
    TFrm_Clt_ConCfg dialog;
    QStringList firstPainted;
    class FirstPaint : public QObject
    {
    public:
        FirstPaint(TFrm_Clt_ConCfg *d, QStringList *out) : QObject(d), m_dialog(d), m_out(out)
        {
            d->installEventFilter(this);
        }
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            // The list doubles as the "already seen" mark: the first paint adds four texts, and
            // later paints find it filled and leave it alone. The filter runs before the dialog
            // handles the event, so these are the texts it is about to paint.
            if (watched == m_dialog && event->type() == QEvent::Paint && m_out->isEmpty())
                *m_out << m_dialog->ComboBox1()->currentText() << m_dialog->Edit1()->text()
                       << m_dialog->Edit2()->text() << m_dialog->Edit3()->text();
            return false;
        }

    private:
        TFrm_Clt_ConCfg *m_dialog;
        QStringList *m_out;
    };
    // Not leaked: the dialog is its parent and deletes it.
    new FirstPaint(&dialog, &firstPainted);
    open(dialog, 0);
    // The saved mode 1 appears as the list entry "域名", so the mode is in place by the first paint
    // along with the three fields.
    EXPECT_EQ(firstPainted, (QStringList{QStringLiteral("域名"), QStringLiteral("127.0.0.1"),
                                         QString::number(server.port()), QStringLiteral("test-code")}));
    EXPECT_TRUE(session().Connected);
    ASSERT_EQ(linkRequests().size(), 1);
}

// A mode the list does not have (a file written by hand or by another program) leaves the
// list without an entry, and the address is tested as it stands, as the fields show it.
TEST_F(ConCfgDialog, ASavedRowOfAModeTheListLacksIsTestedByItsAddress)
{
    session().SrvPort = 1;
    saveRow({7, QStringLiteral("127.0.0.1"), server.port(), QStringLiteral("test-code")},
            SecretStore::protect(QStringLiteral("test-code")));
    TFrm_Clt_ConCfg dialog;
    open(dialog, 0);
    EXPECT_EQ(dialog.ComboBox1()->currentIndex(), -1);
    EXPECT_EQ(dialog.Edit1()->text(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(dialog.Edit2()->text(), QString::number(server.port()));
    EXPECT_TRUE(session().Connected);
    // The session takes the list's index, here -1 for no entry, and not the 7 that stands in the
    // row.
    EXPECT_EQ(session().SrvFlag, -1);
    ASSERT_EQ(linkRequests().size(), 1);
}

TEST_F(ConCfgDialog, RefusingRepliesShowTheLongText)
{
    // The first four replies each carry one bad value: srv_pwd 0, srv_status 0, linkstatus "no" or
    // srv_version "v1". The fifth lacks the remaining keys, and the last is not JSON at all.
    const struct
    {
        const char *name;
        QByteArray body;
    } cases[] = {
        {"wrong code", R"({"result":[{"linkstatus":"ok","srv_version":"2023080701","srv_sys_dbver":"1",)"
                       R"("srv_act_dbver":"7","srv_status":"1","srv_pwd":"0"}]})"},
        {"service stopped", R"({"result":[{"linkstatus":"ok","srv_version":"2023080701","srv_sys_dbver":"1",)"
                            R"("srv_act_dbver":"7","srv_status":"0","srv_pwd":"1"}]})"},
        {"status not ok", R"({"result":[{"linkstatus":"no","srv_version":"2023080701","srv_sys_dbver":"1",)"
                          R"("srv_act_dbver":"7","srv_status":"1","srv_pwd":"1"}]})"},
        {"version no number", R"({"result":[{"linkstatus":"ok","srv_version":"v1","srv_sys_dbver":"1",)"
                              R"("srv_act_dbver":"7","srv_status":"1","srv_pwd":"1"}]})"},
        {"key missing", R"({"result":[{"linkstatus":"ok","srv_version":"2023080701"}]})"},
        {"no json", "<html>busy</html>"},
    };
    useServerDefaults(QStringLiteral("test-code"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        // The canned reply stands in for the server's own answer. The code sent is the right one,
        // so a refusal can only come from the reply's content.
        server.setCannedReply(QStringLiteral("AA_LinkSrv"), c.body);
        TFrm_Clt_ConCfg dialog;
        open(dialog, 0);
        EXPECT_EQ(boxes.texts(), QStringList({kLongFailure}));
        EXPECT_FALSE(session().Connected);
        EXPECT_TRUE(savedRows().isEmpty());
        dialog.BtnCancelClick();
    }
    // Each failed test logs one line and the log is not cleared between rounds, so six cases leave
    // six lines.
    EXPECT_EQ(ErrorLogLines(Clock::today()).size(), int(std::size(cases)));
}

TEST_F(ConCfgDialog, FieldsAreCheckedBeforeAnyRequest)
{
    const struct
    {
        const char *address;
        const char *port;
        QString message;
    } cases[] = {
        {"", "6092", QStringLiteral("请重新输入服务器IP/域名/帐号！")},
        {"127.0.0.1", "60a", QStringLiteral("端口号应为整数！")},
        {"127.0.0.1", "", QStringLiteral("端口号应为整数！")},
    };
    TFrm_Clt_ConCfg dialog;
    // Mode 1 starts no test by itself, so any request found at the end would come from the presses
    // below.
    open(dialog, 1);
    for (const auto &c : cases) {
        boxes.clear();
        dialog.Edit1()->setText(QString::fromUtf8(c.address));
        dialog.Edit2()->setText(QString::fromUtf8(c.port));
        dialog.BtnConnectClick();
        // Checked straight after the call without serving events: the fields are judged inside the
        // click handler, before a test starts.
        EXPECT_EQ(boxes.texts(), QStringList({c.message}));
        EXPECT_FALSE(dialog.testing());
    }
    EXPECT_TRUE(linkRequests().isEmpty());
}

// By keyboard alone: Enter walks the fields to "连接服务器(&O)" and presses it; Enter on a
// focused button presses that one; Enter anywhere else presses the main button.
TEST_F(ConCfgDialog, EnterWalksTheFieldsAndPressesTheFocusedOrMainButton)
{
    TFrm_Clt_ConCfg dialog;
    open(dialog, 1);
    dialog.Edit1()->setText(QStringLiteral("127.0.0.1"));
    dialog.Edit2()->setText(QString::number(server.port()));
    dialog.Edit3()->setText(QStringLiteral("test-code"));
    const char *const walk[] = {"ComboBox1", "Edit1", "Edit2", "Edit3", "BtnConnect"};
    dialog.ComboBox1()->setFocus();
    // Four presses for five names: each moves the focus one step on, and the fourth, from Edit3,
    // lands on BtnConnect without pressing it. The journal is therefore still empty after every
    // step.
    for (int i = 0; i + 1 < int(std::size(walk)); ++i) {
        ASSERT_EQ(dialog.focusWidget()->objectName(), QLatin1String(walk[i]));
        QTest::keyClick(dialog.focusWidget(), Qt::Key_Return);
        EXPECT_TRUE(linkRequests().isEmpty()) << walk[i];
    }
    ASSERT_EQ(dialog.focusWidget()->objectName(), QStringLiteral("BtnConnect"));
    // Key_Enter is the keypad's key, where the walk used Key_Return; both have to work.
    QTest::keyClick(dialog.focusWidget(), Qt::Key_Enter);
    ASSERT_TRUE(waitFor([&] { return !dialog.testing() && !dialog.isVisible(); }));
    EXPECT_EQ(linkRequests().size(), 1);
    EXPECT_TRUE(session().Connected);

    // Enter on the focused cancel button cancels; nothing is sent.
    TFrm_Clt_ConCfg second;
    open(second, 1);
    // BtnConnect is the default button, so the cancel below shows that a focused button takes
    // precedence over it.
    EXPECT_TRUE(second.findChild<QPushButton *>(QStringLiteral("BtnConnect"))->isDefault());
    auto *cancel = second.findChild<QPushButton *>(QStringLiteral("BtnCancel"));
    cancel->setFocus();
    QTest::keyClick(cancel, Qt::Key_Return);
    EXPECT_FALSE(second.isVisible());
    EXPECT_EQ(second.result(), int(QDialog::Rejected));
    // The one request is still the first dialog's; the journal was not cleared in between.
    EXPECT_EQ(linkRequests().size(), 1);
}

TEST_F(ConCfgDialog, FromTheMainWindowItShowsTheSessionWithoutATest)
{
    Session &s = session();
    s.SrvFlag = 1;
    s.SrvHost = QStringLiteral("srv.example");
    s.SrvPort = 7001;
    s.SrvPwd = QStringLiteral("code");
    TFrm_Clt_ConCfg dialog;
    open(dialog, 1);
    // Gives an unwanted automatic test time to start and show up in the checks below.
    QTest::qWait(50);
    EXPECT_EQ(dialog.ComboBox1()->currentText(), QStringLiteral("域名"));
    EXPECT_EQ(dialog.Edit1()->text(), QStringLiteral("srv.example"));
    EXPECT_EQ(dialog.Edit2()->text(), QStringLiteral("7001"));
    EXPECT_EQ(dialog.Edit3()->text(), QStringLiteral("code"));
    EXPECT_EQ(dialog.Edit2()->placeholderText(), QStringLiteral("*在服务器中设置，默认7001"));
    EXPECT_FALSE(dialog.firstTestDone());
    EXPECT_TRUE(linkRequests().isEmpty());
}

TEST_F(ConCfgDialog, ItShowsThePicturesKeptInTheProgram)
{
    TFrm_Clt_ConCfg dialog;
    open(dialog, 1);
    const QLabel *banner = dialog.findChild<QLabel *>(QStringLiteral("Image1"));
    const QLabel *emblem = dialog.findChild<QLabel *>(QStringLiteral("Image2"));
    ASSERT_TRUE(banner && emblem);
    // Compared as images, since QPixmap offers no comparison of its contents.
    EXPECT_EQ(banner->pixmap().toImage(), StartPictures::pixmap(StartPictures::kConCfgBanner).toImage());
    EXPECT_EQ(banner->width(), 250);
    EXPECT_EQ(emblem->pixmap().toImage(), StartPictures::pixmap(StartPictures::kEmblem).toImage());
}

TEST_F(ConCfgDialog, APortWithALeadingZeroGoesIntoTheUrlAsTyped)
{
    TFrm_Clt_ConCfg dialog;
    open(dialog, 1);
    dialog.Edit1()->setText(QStringLiteral("127.0.0.1"));
    // With port 6092, for example, the field holds "06092": the session gets the number 6092,
    // while the URL keeps ":06092/" as typed.
    dialog.Edit2()->setText(QStringLiteral("0") + QString::number(server.port()));
    dialog.Edit3()->setText(QStringLiteral("test-code"));
    connect(dialog);
    EXPECT_TRUE(session().Connected);
    EXPECT_EQ(session().SrvPort, server.port());
    EXPECT_TRUE(session().SrvBaseUrl.startsWith(QStringLiteral("http://127.0.0.1:0%1/").arg(server.port())));
}

// An address holding URL syntax would send the request somewhere else: it is refused
// before anything is sent.
TEST_F(ConCfgDialog, AnAddressWithUrlSyntaxIsRefusedUnsent)
{
    for (const QString &host : {QStringLiteral("evil@127.0.0.1"), QStringLiteral("127.0.0.1/x#")}) {
        server.journal().clear();
        boxes.clear();
        TFrm_Clt_ConCfg dialog;
        open(dialog, 1);
        dialog.Edit1()->setText(host);
        dialog.Edit2()->setText(QString::number(server.port()));
        dialog.Edit3()->setText(QStringLiteral("test-code"));
        connect(dialog);
        // Unlike an empty address or a bad port, which have messages of their own, this refusal
        // shows the general failure text.
        EXPECT_EQ(boxes.texts(), QStringList({kLongFailure})) << host.toStdString();
        EXPECT_FALSE(session().Connected) << host.toStdString();
        EXPECT_TRUE(server.journal().forEndpoint(QStringLiteral("AA_LinkSrv")).isEmpty())
            << host.toStdString();
        dialog.findChild<QPushButton *>(QStringLiteral("BtnCancel"))->click();
    }
}

TEST_F(ConCfgDialog, AnAccountNameIsResolvedThroughTheLookupSite)
{
    // The reference server plays the lookup site too, so the account name is looked up locally.
    session().SiteBaseUrl = QStringLiteral("http://127.0.0.1:%1").arg(server.port());
    TFrm_Clt_ConCfg dialog;
    open(dialog, 2);
    // Entry 2 of the list makes Edit1 an account name instead of an address.
    dialog.ComboBox1()->setCurrentIndex(2);
    dialog.Edit1()->setText(QStringLiteral("nobody-registered"));
    dialog.Edit2()->setText(QString::number(server.port()));
    dialog.Edit3()->setText(QStringLiteral("test-code"));
    connect(dialog);
    EXPECT_EQ(boxes.texts(), QStringList({kLongFailure}));
    EXPECT_FALSE(session().Connected);
    // The typed name stays in the session even though the lookup failed.
    EXPECT_EQ(session().SrvAccountName, QStringLiteral("nobody-registered"));
}

} // namespace
