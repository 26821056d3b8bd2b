/*
 * Runs the login dialog against the fixture's local server and checks the request it sends, what
 * it takes over from the reply, and what it remembers in config.ini. A test usually opens the
 * dialog in a mode, picks account set and operator, presses login and waits for loginFinished; it
 * then reads the server's journal, the session and the recorded message boxes. Those three are
 * shared by the cases of one test, so loops reset what they are about to check. Session values
 * that a mode relies on must be set before the dialog is opened.
 */
#include "core/runtime/MessageSink.h"
#include "core/runtime/WorkerRegistry.h"
#include "core/session/Session.h"
#include "platform/grid/DataGrid.h"
#include "platform/json/JsonReader.h"
#include "platform/sys/SecretStore.h"
#include "server/store/DemoData.h"
#include "shell/ClientConfigIni.h"
#include "shell/LoginIdentity.h"
#include "shell/LoginPickBox.h"
#include "shell/TFrm_Clt_LoginUser.h"
#include "tests/shell/ClientDialogFixture.h"
#include "tests/support/ScreenshotFolder.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>

namespace {

class LoginUserDialog : public ClientDialogFixture
{
protected:
    void SetUp() override
    {
        // The base must run first, since the server address read on the next line belongs to its
        // server.
        ClientDialogFixture::SetUp();
        session().SrvBaseUrl = server.baseUrl();
        session().Connected = true;
    }

    void open(TFrm_Clt_LoginUser &dialog, int mode)
    {
        // The mode is set before show() so that whatever the dialog does on opening already sees
        // it; processEvents then delivers the pending events before the test goes on.
        dialog.setMode(mode);
        dialog.show();
        QCoreApplication::processEvents();
    }
    // Presses "登陆(&O)" and waits for the answer.
    void login(TFrm_Clt_LoginUser &dialog)
    {
        bool finished = false;
        // Connected before the click, so that an answer arriving quickly is not missed.
        QObject::connect(&dialog, &TFrm_Clt_LoginUser::loginFinished, [&] { finished = true; });
        dialog.findChild<QPushButton *>(QStringLiteral("BtnLogin"))->click();
        ASSERT_TRUE(waitFor([&] { return finished; }));
        // The signal speaks for the dialog only. The registered workers are waited for as well, so
        // that none is still busy when the test reads the results and destroys the dialog.
        WorkerRegistry::instance().waitForAll(20000);
    }
    // Fills the boxes directly with id and shown text, without opening the pick list or asking the
    // server. It must follow open(), which may fill the same boxes from a remembered login.
    void choose(TFrm_Clt_LoginUser &dialog, int opId, const QString &opName, const QString &password)
    {
        dialog.Box_LoginAct()->setPick(DemoData::kAccountSetId, QStringLiteral("演示账套"));
        dialog.Box_LoginUser()->setPick(opId, opName);
        dialog.MaskEdit1()->setText(password);
    }
    // Takes the newest request to the endpoint, so in a loop it belongs to the current case. It is
    // empty when the endpoint was not asked, which callers must check before using it.
    std::optional<JsonValue> lastBody(const char *endpoint)
    {
        const auto entries = server.journal().forEndpoint(QLatin1String(endpoint));
        if (entries.isEmpty())
            return std::nullopt;
        return JsonReader::parseUtf8(entries.last().body);
    }
    // As the server writes it: every character outside ASCII as a \u escape.
    static QByteArray loginReply(const QByteArray &fields)
    {
        // The argument is the inside of one JSON object without its braces; the object becomes the
        // single row of the result array.
        QByteArray out = R"({"result":[{)";
        for (const QChar c : QString::fromUtf8(fields)) {
            if (c.unicode() < 0x80)
                out += char(c.unicode());
            else
                out += "\\u" + QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
        }
        return out + "}]}";
    }
};

TEST_F(LoginUserDialog, EachModeSendsTheKeysInOrderWithTheirTypes)
{
    // sessionOp is the operator in the session beforehand and boxOp the one picked; oldOp and
    // newOp are the ids expected in the request. With no operator in the session (0) the old id
    // falls back to the picked one, as in modes 1 and 4. In mode 2 they differ: the administrator
    // is the old one, the picked operator the new one.
    const struct
    {
        int mode;
        int sessionOp;
        int boxOp;
        const char *status;
        bool statusIsText;
        int oldOp;
        int newOp;
    } cases[] = {
        {1, 0, DemoData::kOperatorId, "1", false, DemoData::kOperatorId, DemoData::kOperatorId},
        {2, DemoData::kAdminId, DemoData::kOperatorId, "2", false, DemoData::kAdminId, DemoData::kOperatorId},
        {3, DemoData::kOperatorId, DemoData::kOperatorId, "3", false, DemoData::kOperatorId,
         DemoData::kOperatorId},
        {4, 0, DemoData::kOperatorId, "1", true, DemoData::kOperatorId, DemoData::kOperatorId},
    };
    // Compared as a list, so a key that is missing, added or merely moved fails the test.
    const QStringList order = {"loginflag", "accountid", "loginguid", "loginstatus", "oldopid",
                               "newopid",   "pwd",       "loginclt",  "loginmachine"};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mode);
        Session &s = session();
        s.AccountID = DemoData::kAccountSetId;
        s.AccountName = QStringLiteral("演示账套");
        // Set before the dialog exists, because mode 3 takes account set and operator from the
        // session.
        s.OpID = c.sessionOp;
        s.OpName = c.sessionOp ? QStringLiteral("someone") : QString();
        TFrm_Clt_LoginUser dialog;
        open(dialog, c.mode);
        // In mode 3 nothing is picked and just the password is typed.
        if (c.mode != 3)
            choose(dialog, c.boxOp, QStringLiteral("张晓明"), QStringLiteral("zxm123"));
        else
            dialog.MaskEdit1()->setText(QStringLiteral("zxm123"));
        login(dialog);

        const std::optional<JsonValue> body = lastBody("XT_LoginUser");
        ASSERT_TRUE(body && body->isObject());
        QStringList keys;
        for (const auto &m : body->members())
            keys << m.key;
        EXPECT_EQ(keys, order);
        EXPECT_TRUE(body->find(QStringLiteral("loginflag"))->isString());
        EXPECT_TRUE(body->find(QStringLiteral("accountid"))->isNumber());
        // Modes 1 and 4 both send the status 1; the JSON type, number in the one and string in the
        // other, is what tells them apart.
        EXPECT_EQ(body->find(QStringLiteral("loginstatus"))->isString(), c.statusIsText);
        EXPECT_EQ(body->find(QStringLiteral("loginstatus"))->text(), QLatin1String(c.status));
        EXPECT_TRUE(body->find(QStringLiteral("oldopid"))->isNumber());
        EXPECT_EQ(body->find(QStringLiteral("oldopid"))->text(), QString::number(c.oldOp));
        EXPECT_EQ(body->find(QStringLiteral("newopid"))->text(), QString::number(c.newOp));
        // The password is compared through the journal entry's own check instead of being read
        // from the body like the other fields.
        EXPECT_TRUE(server.journal()
                        .forEndpoint(QStringLiteral("XT_LoginUser"))
                        .constLast()
                        .secretIs(QStringLiteral("pwd"), QStringLiteral("zxm123")));
        // The id sent must be the one the session holds afterwards.
        EXPECT_EQ(body->find(QStringLiteral("loginguid"))->text(), s.LoginGuid);
        EXPECT_TRUE(s.LoggedIn) << boxes.texts().join(u'\n').toStdString();
        EXPECT_EQ(s.OpID, DemoData::kOperatorId);
        // Emptied so that a failure message in the next case lists the boxes of that case alone.
        boxes.clear();
    }
}

// At start the address and machine texts are still being found as the dialog opens; a login
// sent before they are known waits for them and carries them.
TEST_F(LoginUserDialog, ALoginDuringTheStartsAddressLookupCarriesItsTexts)
{
    Session &s = session();
    // The site address points at the fixture's server too, so the address lookup is answered
    // locally.
    s.SiteBaseUrl = QStringLiteral("http://127.0.0.1:%1").arg(server.port());
    s.SrvPort = server.port();
    // Emptied so that the texts in the request have to come from this lookup and not from an
    // earlier one.
    s.LoginClt.clear();
    s.LoginMachine.clear();
    // Set before the lookup begins, to keep it pending while the login is pressed.
    server.setStall(3, 1000);
    TFrm_Clt_LoginUser dialog;
    // Arms the lookup before the dialog is shown; armed after open(), it could miss the first
    // paint it waits for.
    LoginIdentity::startAfterFirstPaint(&dialog);
    open(dialog, 1);
    choose(dialog, DemoData::kAdminId, QStringLiteral("管理员"), QStringLiteral("admin123"));
    login(dialog);
    const std::optional<JsonValue> body = lastBody("XT_LoginUser");
    ASSERT_TRUE(body);
    const QString clt = body->find(QStringLiteral("loginclt"))->text();
    // The client text ends with a colon and the session's SrvPort, which is the fixture server's
    // port here.
    EXPECT_TRUE(clt.endsWith(QStringLiteral(":%1").arg(server.port()))) << clt.toStdString();
    EXPECT_TRUE(body->find(QStringLiteral("loginmachine"))->text().startsWith(QStringLiteral("PC@")));
    EXPECT_EQ(s.LoginClt, clt);
}

// The start-up has the texts found once its login dialog is painted; a login carries them,
// whether it comes after that or before it.
TEST_F(LoginUserDialog, TheStartsSearchBeginsWithTheFirstPaintOrWithAnEarlierLogin)
{
    Session &s = session();
    s.SiteBaseUrl = QStringLiteral("http://127.0.0.1:%1").arg(server.port());
    s.SrvPort = server.port();
    const QString port = QStringLiteral(":%1").arg(server.port());
    {
        SCOPED_TRACE("painted first");
        s.LoginClt.clear();
        // Lookup requests are told apart by their empty endpoint; calls such as XT_LoginUser carry
        // one and are not counted.
        const auto siteRequests = [&] {
            qsizetype n = 0;
            for (const RequestJournal::Entry &e : server.journal().entries())
                n += e.endpoint().isEmpty() ? 1 : 0;
            return n;
        };
        // The count is compared with this value rather than with zero, so requests already in the
        // journal do not matter.
        const qsizetype before = siteRequests();
        TFrm_Clt_LoginUser dialog;
        LoginIdentity::startAfterFirstPaint(&dialog);
        EXPECT_EQ(siteRequests(), before) << "nothing asked before the paint";
        open(dialog, 1);
        // The lookup site is asked with the dialog up, before any login.
        ASSERT_TRUE(waitFor([&] { return siteRequests() > before; }));
        choose(dialog, DemoData::kAdminId, QStringLiteral("管理员"), QStringLiteral("admin123"));
        login(dialog);
        const std::optional<JsonValue> body = lastBody("XT_LoginUser");
        ASSERT_TRUE(body);
        EXPECT_TRUE(body->find(QStringLiteral("loginclt"))->text().endsWith(port));
        // Ends the first search before the second part empties the texts, so that a late result
        // cannot fill them again.
        LoginIdentity::finish();
    }
    {
        SCOPED_TRACE("asked for before the paint");
        s.LoginClt.clear();
        s.LoginMachine.clear();
        // This widget gets no paint, so the search can be started by finish() alone. The texts are
        // checked right after the call, which means that finish() has to wait for them.
        QWidget neverShown;
        LoginIdentity::startAfterFirstPaint(&neverShown);
        LoginIdentity::finish();
        EXPECT_TRUE(s.LoginClt.endsWith(port)) << s.LoginClt.toStdString();
        EXPECT_TRUE(s.LoginMachine.startsWith(QStringLiteral("PC@")));
    }
}

TEST_F(LoginUserDialog, TheResultDecidesWhatIsTaken)
{
    Session &s = session();
    {
        SCOPED_TRACE("myresult 1 unlocks and keeps the rights");
        // Values that the short reply does not mention. If the dialog took over the missing fields
        // as empty, the role and the 7 minutes would be lost.
        s.RightName = QStringLiteral("old-role");
        s.IdleLockMin = 7;
        s.AccountID = DemoData::kAccountSetId;
        s.AccountName = QStringLiteral("演示账套");
        s.OpID = DemoData::kOperatorId;
        s.OpName = QStringLiteral("张晓明");
        server.setCannedReply(QStringLiteral("XT_LoginUser"), loginReply(R"("myresult":"1","msg":"")"));
        TFrm_Clt_LoginUser dialog;
        open(dialog, 3);
        login(dialog);
        EXPECT_TRUE(s.LoggedIn);
        EXPECT_EQ(s.RightName, QStringLiteral("old-role"));
        EXPECT_EQ(s.IdleLockMin, 7);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_TRUE(boxes.texts().isEmpty());
    }
    {
        SCOPED_TRACE("myresult 0 with a message: shown, and logged in");
        boxes.clear();
        // A message alone does not refuse a login; myresult decides. The numbers arrive as strings
        // and are converted, so leavemin "15" becomes IdleLockMin 15 and departmentid "3" becomes
        // DeptID 3.
        server.setCannedReply(
            QStringLiteral("XT_LoginUser"),
            loginReply(R"("myresult":"0","msg":"密码即将过期","rightname":"业务员","rightdetail":"0100902",)"
                       R"("leavemin":"15","departmentid":"3","departmentname":"销售部","printwayid":"2",)"
                       R"("printwayname":"预览")"));
        TFrm_Clt_LoginUser dialog;
        open(dialog, 1);
        choose(dialog, DemoData::kOperatorId, QStringLiteral("张晓明"), QStringLiteral("x"));
        login(dialog);
        EXPECT_TRUE(s.LoggedIn);
        EXPECT_EQ(boxes.texts(), QStringList({QStringLiteral("密码即将过期")}));
        EXPECT_EQ(s.RightName, QStringLiteral("业务员"));
        EXPECT_EQ(s.IdleLockMin, 15);
        EXPECT_EQ(s.DeptID, 3);
        EXPECT_EQ(s.PrintWayName, QStringLiteral("预览"));
        // The reply names no operator, so the name comes from the picked entry.
        EXPECT_EQ(s.OpName, QStringLiteral("张晓明"));
    }
    // message is the one box expected. A refusal with myresult 2 shows the server's own text; a
    // reply that cannot be used shows the general one.
    const struct
    {
        const char *name;
        QByteArray body;
        QString message;
    } refusals[] = {
        {"myresult 2", loginReply(R"("myresult":"2","msg":"密码错误！")"), QStringLiteral("密码错误！")},
        {"leavemin no number",
         loginReply(R"("myresult":"0","msg":"","rightname":"x","rightdetail":"","leavemin":"abc",)"
                    R"("departmentid":"1","departmentname":"","printwayid":"0","printwayname":"")"),
         QStringLiteral("登陆错误！")},
        {"no json", "busy", QStringLiteral("登陆错误！")},
    };
    for (const auto &c : refusals) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        // A marker to catch a partial takeover. The second case carries the rightname "x" but
        // fails on leavemin "abc"; that "kept" survives shows that no role is stored before the
        // whole reply has proved usable.
        s.RightName = QStringLiteral("kept");
        server.setCannedReply(QStringLiteral("XT_LoginUser"), c.body);
        TFrm_Clt_LoginUser dialog;
        open(dialog, 1);
        choose(dialog, DemoData::kOperatorId, QStringLiteral("张晓明"), QStringLiteral("x"));
        login(dialog);
        // The part above left LoggedIn true and the loop does not reset it, so false here means
        // that opening the dialog or the refused login cleared it.
        EXPECT_FALSE(s.LoggedIn);
        EXPECT_EQ(boxes.texts(), QStringList({c.message}));
        EXPECT_EQ(s.RightName, QStringLiteral("kept"));
        EXPECT_TRUE(dialog.isVisible());
        // A refused dialog stays open, so it is hidden before the next case opens its own.
        dialog.hide();
    }
}

TEST_F(LoginUserDialog, ChoicesAreCheckedBeforeAnyRequest)
{
    TFrm_Clt_LoginUser dialog;
    open(dialog, 1);
    // Called directly and not through login(), which would wait for an answer although no request
    // goes out.
    dialog.BtnLoginClick();
    dialog.Box_LoginAct()->setPick(1, QStringLiteral("演示账套"));
    dialog.BtnLoginClick();
    // With the account set gone again, the operator list cannot be opened, because it needs an
    // account set.
    dialog.Box_LoginAct()->clearPick();
    dialog.OpenPicker(1);
    // Three calls, three boxes, in this order: no account set, then an account set without an
    // operator, then the operator list without an account set.
    EXPECT_EQ(boxes.texts(), QStringList({QStringLiteral("账套不能为空，请重新选择！"),
                                          QStringLiteral("操作员不能为空，请重新选择！"),
                                          QStringLiteral("请先选择账套！")}));
    EXPECT_FALSE(dialog.PopupPanel()->isVisible());
    EXPECT_TRUE(server.journal().entries().isEmpty());
}

TEST_F(LoginUserDialog, PickListsComeFromTheServerAndAQuoteIsDoubled)
{
    TFrm_Clt_LoginUser dialog;
    open(dialog, 1);
    // Stays empty until listLoaded reports, so the waits below use it as their flag; it must be
    // cleared before each new load.
    QString loaded;
    QObject::connect(&dialog, &TFrm_Clt_LoginUser::listLoaded, [&](const QString &r) { loaded = r; });
    // 0 opens the list of account sets, 1 the list of operators.
    dialog.OpenPicker(0);
    ASSERT_TRUE(waitFor([&] { return !loaded.isEmpty(); }));
    EXPECT_EQ(loaded, QStringLiteral("ok"));
    ASSERT_GT(dialog.popupTable().rowCount(), 0);
    // Picked first so that there is something for the change of account set to empty.
    dialog.Box_LoginUser()->setPick(9, QStringLiteral("someone"));
    dialog.TakeCurrentRow();
    EXPECT_GT(dialog.Box_LoginAct()->tag(), 0);
    EXPECT_FALSE(dialog.Box_LoginAct()->text().isEmpty());
    EXPECT_EQ(dialog.Box_LoginUser()->tag(), 0) << "another account set empties the operator";
    // One column of account sets in the designed 300 pixels, no header.
    EXPECT_EQ(dialog.PopupPanel()->width(), 300);
    EXPECT_FALSE(dialog.PopupPanel()->findChild<DataGrid *>()->horizontalHeader()->isVisible());

    loaded.clear();
    dialog.OpenPicker(1);
    ASSERT_TRUE(waitFor([&] { return !loaded.isEmpty(); }));
    // The operators' five columns get their width and their captions, fully readable.
    auto *grid = dialog.PopupPanel()->findChild<DataGrid *>();
    ASSERT_NE(grid, nullptr);
    EXPECT_TRUE(grid->horizontalHeader()->isVisible());
    EXPECT_GE(grid->viewport()->width(), 5 * 100);
    // Each column must be at least as wide as its caption in the grid's own font, otherwise the
    // header text would be cut.
    for (int c = 0; c < grid->gridColumnCount(); ++c)
        EXPECT_GE(grid->columnWidth(c), grid->fontMetrics().horizontalAdvance(grid->gridColumn(c).caption))
            << c;
    // Lets the first load finish before the flag is cleared, so that the next report belongs to
    // the search.
    WorkerRegistry::instance().waitForAll(20000);
    loaded.clear();
    // Changing the text is enough to start the search; no button is pressed.
    dialog.SearchEdit()->setText(QStringLiteral("O'Brien"));
    ASSERT_TRUE(waitFor([&] { return !loaded.isEmpty(); }));
    WorkerRegistry::instance().waitForAll(20000);
    const std::optional<JsonValue> body = lastBody("AA_GetLoginData");
    ASSERT_TRUE(body);
    EXPECT_EQ(body->find(QStringLiteral("loadflag"))->text(), QStringLiteral("1"));
    // The typed text goes into four patterns, and in each the quote is doubled: O'Brien becomes
    // '%O''Brien%'. In SQL a single quote would end the string there and break the condition.
    EXPECT_EQ(
        body->find(QStringLiteral("condition"))->text(),
        QStringLiteral("a.loginflag_p=1 and  (a.tablecode like '%O''Brien%' or  (a.name like '%O''Brien%' or "
                       "a.namecode like '%O''Brien%') or b.name like '%O''Brien%')"));
    dialog.ClosePopup();
}

TEST_F(LoginUserDialog, RememberPasswordRoundTripsThroughConfigIni)
{
    {
        TFrm_Clt_LoginUser dialog;
        open(dialog, 1);
        choose(dialog, DemoData::kOperatorId, QStringLiteral("张晓明"), QStringLiteral("zxm123"));
        // The tick counts at the moment of the login, so it has to be set before.
        dialog.CheckBox_Remember()->setChecked(true);
        login(dialog);
        ASSERT_TRUE(session().LoggedIn);
    }
    QFile ini(path("config.ini"));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    // Read as raw bytes to see what is really stored: the password must not appear in readable
    // form, while remembered() below still gives it back.
    const QByteArray text = ini.readAll();
    ini.close();
    EXPECT_FALSE(text.contains("zxm123"));
    const ClientConfigIni::Remembered r = ClientConfigIni::remembered();
    EXPECT_EQ(r.dbid, DemoData::kAccountSetId);
    EXPECT_EQ(r.myid, DemoData::kOperatorId);
    EXPECT_EQ(r.myname, QStringLiteral("张晓明"));
    EXPECT_EQ(r.mypwd, QStringLiteral("zxm123"));
    {
        // Nothing is picked here. A new dialog fills its boxes, the password and the tick from the
        // remembered login as it opens.
        TFrm_Clt_LoginUser dialog;
        open(dialog, 1);
        EXPECT_EQ(dialog.Box_LoginAct()->tag(), DemoData::kAccountSetId);
        EXPECT_EQ(dialog.Box_LoginUser()->text(), QStringLiteral("张晓明"));
        EXPECT_EQ(dialog.MaskEdit1()->text(), QStringLiteral("zxm123"));
        EXPECT_TRUE(dialog.CheckBox_Remember()->isChecked());
        // A successful login without the tick erases what was remembered: the ids go back to 0 and
        // the texts to empty.
        dialog.CheckBox_Remember()->setChecked(false);
        login(dialog);
        ASSERT_TRUE(session().LoggedIn);
    }
    const ClientConfigIni::Remembered cleared = ClientConfigIni::remembered();
    EXPECT_EQ(cleared.dbid, 0);
    EXPECT_TRUE(cleared.dbname.isEmpty());
    EXPECT_EQ(cleared.myid, 0);
    EXPECT_TRUE(cleared.myname.isEmpty());
    EXPECT_TRUE(cleared.mypwd.isEmpty());
}

// A remembered login: the focus is on "登陆(&O)" and Enter logs in at once. Enter in the
// password field logs in once; Enter on the focused cancel button asks to quit.
TEST_F(LoginUserDialog, EnterLogsInFromTheButtonOrThePasswordOnce)
{
    // Written straight into the configuration, so each dialog below opens with a remembered login
    // although nobody has logged in before.
    ClientConfigIni::writeText(QStringLiteral("dbid"), QString::number(DemoData::kAccountSetId));
    ClientConfigIni::writeText(QStringLiteral("dbname"), QStringLiteral("演示账套"));
    ClientConfigIni::writeText(QStringLiteral("myid"), QString::number(DemoData::kOperatorId));
    ClientConfigIni::writeText(QStringLiteral("myname"), QStringLiteral("张晓明"));
    ClientConfigIni::writeText(QStringLiteral("mypwd"), QStringLiteral("zxm123"));
    const struct
    {
        const char *focus;
        // Qt reports the main Enter key as Key_Return and the one on the number pad as Key_Enter;
        // the password field has to accept both.
        Qt::Key key;
        qsizetype logins;
    } cases[] = {
        {"BtnLogin", Qt::Key_Return, 1}, // as the dialog opens
        {"MaskEdit1", Qt::Key_Return, 1},
        {"MaskEdit1", Qt::Key_Enter, 1},
        {"BtnCancel", Qt::Key_Return, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.focus);
        // Requests are counted per case, so the journal starts empty; LoggedIn is reset for the
        // same reason.
        server.journal().clear();
        boxes.clear();
        session().LoggedIn = false;
        TFrm_Clt_LoginUser dialog;
        open(dialog, 1);
        // For the login button the focus is checked and not set, because it must be there as soon
        // as the dialog opens.
        if (QLatin1String(c.focus) == QLatin1String("BtnLogin"))
            EXPECT_EQ(dialog.focusWidget()->objectName(), QStringLiteral("BtnLogin"));
        else
            dialog.findChild<QWidget *>(QLatin1String(c.focus))->setFocus();
        bool finished = false;
        QObject::connect(&dialog, &TFrm_Clt_LoginUser::loginFinished, [&] { finished = true; });
        // Queued before the key press, since the question whether to quit is asked while the key
        // is being handled.
        boxes.answerNext(MessageSink::Answer::No);
        QTest::keyClick(dialog.focusWidget(), c.key);
        if (c.logins > 0) {
            ASSERT_TRUE(waitFor([&] { return finished; }));
        }
        // Waiting for the workers and then a little longer gives an unwanted second login time to
        // reach the server; without it the count of 1 could be read too early.
        WorkerRegistry::instance().waitForAll(20000);
        QTest::qWait(50);
        EXPECT_EQ(server.journal().forEndpoint(QStringLiteral("XT_LoginUser")).size(), c.logins);
        EXPECT_EQ(session().LoggedIn, c.logins > 0);
        if (c.logins == 0) {
            EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("是否确定退出系统？")});
            EXPECT_TRUE(dialog.isVisible()) << "answered No";
        }
    }
}

// A refused password leaves the keyboard in the password field, at the start (1) as in the
// lock (3): the operator types the right one over it and presses Enter again.
TEST_F(LoginUserDialog, AfterARefusedPasswordTheNextIsTypedInThePasswordField)
{
    for (const int mode : {1, 3}) {
        SCOPED_TRACE(mode);
        Session &s = session();
        // The lock (mode 3) takes its account set and operator from these values, while the start
        // (mode 1) gets them from choose() below.
        s.AccountID = DemoData::kAccountSetId;
        s.AccountName = QStringLiteral("演示账套");
        s.OpID = DemoData::kOperatorId;
        s.OpName = QStringLiteral("张晓明");
        s.LoggedIn = false;
        boxes.clear();
        TFrm_Clt_LoginUser dialog;
        open(dialog, mode);
        if (mode != 3)
            choose(dialog, DemoData::kOperatorId, QStringLiteral("张晓明"), QString());
        dialog.MaskEdit1()->setFocus();
        auto typeAndEnter = [&](const QString &password) {
            bool finished = false;
            QObject::connect(&dialog, &TFrm_Clt_LoginUser::loginFinished, [&] { finished = true; });
            // Types into whatever has the focus instead of looking up the password field. The
            // second call therefore works only if the refusal left the focus in the right place.
            QWidget *field = dialog.focusWidget();
            ASSERT_TRUE(field);
            // Selects the old text so that the typed password replaces it; otherwise the second
            // attempt would be added to "wrong".
            QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(field, password);
            QTest::keyClick(field, Qt::Key_Return);
            ASSERT_TRUE(waitFor([&] { return finished; }));
            WorkerRegistry::instance().waitForAll(20000);
        };
        typeAndEnter(QStringLiteral("wrong"));
        EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("密码错误，请重新输入！")});
        EXPECT_FALSE(s.LoggedIn);
        // Checked first, because focusWidget() may be null and the next line uses it.
        ASSERT_TRUE(dialog.focusWidget());
        EXPECT_EQ(dialog.focusWidget()->objectName(), QStringLiteral("MaskEdit1"));
        typeAndEnter(QStringLiteral("zxm123"));
        EXPECT_TRUE(s.LoggedIn) << boxes.texts().join(u'|').toStdString();
    }
}

TEST_F(LoginUserDialog, APlainPasswordOfAnEarlierVersionIsStillOffered)
{
    ClientConfigIni::writeText(QStringLiteral("dbid"), QStringLiteral("1"));
    ClientConfigIni::writeText(QStringLiteral("dbname"), QStringLiteral("演示账套"));
    ClientConfigIni::writeText(QStringLiteral("myid"), QStringLiteral("2"));
    ClientConfigIni::writeText(QStringLiteral("myname"), QStringLiteral("张晓明"));
    // Stored as plain text, unlike what a login with the tick writes; reading must accept both
    // forms.
    ClientConfigIni::writeText(QStringLiteral("mypwd"), QStringLiteral("zxm123"));
    TFrm_Clt_LoginUser dialog;
    open(dialog, 1);
    EXPECT_EQ(dialog.MaskEdit1()->text(), QStringLiteral("zxm123"));
    // No separate value for the tick is written above, so it follows from the remembered login.
    EXPECT_TRUE(dialog.CheckBox_Remember()->isChecked());
}

// Before anything is picked each box says what it wants, and every part of the panel, the
// remember box with its caption whole, stands on the panel clear of the banner, a few
// pixels from its edge, the remember box under the login button.
// The dialog draws at its size; with DELIVERY_SCREENSHOT_DIR set its picture is kept there
// as login-dialog.png.
TEST_F(LoginUserDialog, TheBoxesSayWhatToPickAndNothingHidesUnderTheBanner)
{
    TFrm_Clt_LoginUser dialog;
    open(dialog, 1);
    EXPECT_TRUE(dialog.Box_LoginAct()->text().isEmpty());
    EXPECT_EQ(dialog.Box_LoginAct()->placeholderText(), QStringLiteral("请选择账套"));
    EXPECT_EQ(dialog.Box_LoginUser()->placeholderText(), QStringLiteral("请选择操作员"));
    auto *banner = dialog.findChild<QWidget *>(QStringLiteral("Image1"));
    auto *panel = dialog.findChild<QWidget *>(QStringLiteral("GridPanel1"));
    ASSERT_NE(banner, nullptr);
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(dialog.rect().contains(QRect(panel->mapTo(&dialog, QPoint(0, 0)), panel->size())));
    // Banner and children are both mapped to the dialog's coordinates, since positions relative to
    // different parents cannot be compared.
    const QRect bannerRect(banner->mapTo(&dialog, QPoint(0, 0)), banner->size());
    // Collected in a list so that one failure names all misplaced parts and not just the first.
    QStringList misplaced;
    for (QWidget *c : panel->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        // Skips children that are hidden and those that are windows of their own, such as popups,
        // which take no room on the panel.
        if (!c->isVisibleTo(panel) || c->isWindow())
            continue;
        const QRect r(c->mapTo(&dialog, QPoint(0, 0)), c->size());
        // Two conditions: the part lies wholly inside the panel, and it starts clear of the
        // banner. QRect::right() is the last pixel inside, so for a banner covering pixels 0 to
        // 199 a part must start at 205 or later, which leaves five free pixels.
        if (!panel->rect().contains(QRect(c->mapTo(panel, QPoint(0, 0)), c->size())) ||
            r.left() < bannerRect.right() + 6)
            misplaced << c->objectName() + u' ' + c->metaObject()->className();
    }
    EXPECT_EQ(misplaced, QStringList());
    QCheckBox *remember = dialog.CheckBox_Remember();
    EXPECT_TRUE(remember->isVisible());
    // The size hint is the room needed for box and caption; anything smaller would cut the text.
    EXPECT_GE(remember->width(), remember->sizeHint().width());
    EXPECT_GE(remember->height(), remember->sizeHint().height());
    auto *login = dialog.findChild<QPushButton *>(QStringLiteral("BtnLogin"));
    // Under the login button means the same left edge and a top below the button's bottom edge.
    EXPECT_EQ(remember->mapTo(&dialog, QPoint(0, 0)).x(), login->mapTo(&dialog, QPoint(0, 0)).x());
    EXPECT_GT(remember->mapTo(&dialog, QPoint(0, 0)).y(),
              login->mapTo(&dialog, QPoint(0, 0)).y() + login->height());
    ScreenshotFolder::fromFolderVariable("DELIVERY_SCREENSHOT_DIR")
        .take(&dialog, QStringLiteral("login-dialog"));
}

} // namespace
