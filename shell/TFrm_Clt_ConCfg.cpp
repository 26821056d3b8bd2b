/*
 * Lets the operator enter a server connection, tests it and accepts the dialog once the test
 * passes. startLinkTest raises m_testing on the UI thread, LinkTest does the work on a worker, and
 * finishLinkTest takes the result back on the UI thread. A LinkOutcome carries that result; an
 * empty message in it means success. While m_testing is set, the buttons, done and closeEvent
 * refuse, so it must be cleared before the dialog can close. Unless m_mode is 1 or 2, the first
 * showing starts a test by itself.
 */
#include "shell/TFrm_Clt_ConCfg.h"

#include "core/protocol/Endpoints.h"
#include "core/protocol/ServerRequest.h"
#include "core/runtime/BusyWorker.h"
#include "core/runtime/MessageSink.h"
#include "core/runtime/SyncProcedure.h"
#include "core/runtime/WorkerRegistry.h"
#include "core/session/ErrorLog.h"
#include "core/session/Session.h"
#include "core/session/SharedUtils.h"
#include "core/session/SiteLookups.h"
#include "core/session/WindowUtils.h"
#include "platform/data/LocalDatabase.h"
#include "shell/DialogHooks.h"
#include "shell/HelpFile.h"
#include "shell/SrvCfgTable.h"
#include "shell/StartDialogFrame.h"
#include "shell/StartPictures.h"
#include "shell/TFrm_WaitLoading1.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QTimer>
#include <QUrl>

#include <memory>
#include <optional>
#include <stdexcept>

namespace {

const QString kFailureText =
    QStringLiteral("连接服务器失败！\r\n\r\n可能原因：\r\n\r\n1、服务器程序未运行或已停止服务；\r\n\r\n2、"
                   "IP/域名不正确；\r\n\r\n3、验证码不正确。\r\n\r\n建议：请检查是否正确配置！");
// Reaches the error log only; the operator is shown kFailureText whatever made the test fail.
const QString kRefused = QStringLiteral("自定义异常处理");
// The connection modes in the list's order; a saved mode is an index into it.
const QStringList &connectionModes()
{
    static const QStringList modes{QStringLiteral("IP地址"), QStringLiteral("域名"), QStringLiteral("帐号")};
    return modes;
}

// The range is checked on the 64-bit value before the cast, so 3000000000, a whole number above
// INT_MAX, is refused and does not wrap to a negative version.
int wholeOrThrow(const QString &text)
{
    const std::optional<qint64> n = ServerReply::toWhole(text);
    if (!n || *n < INT_MIN || *n > INT_MAX)
        throw std::runtime_error("the server's version is no whole number");
    return int(*n);
}

// Turns a missing key into an exception, so LinkTest can chain its reads without checking each;
// its catch block does the reporting.
QString requireText(ServerReply &reply, const char *key)
{
    QString text;
    if (!reply.readText(QString::fromLatin1(key), text))
        throw std::runtime_error(std::string("the reply has no ") + key);
    return text;
}

} // namespace

TFrm_Clt_ConCfg::TFrm_Clt_ConCfg(QWidget *owner)
    : FramelessDialog(StartDialogFrame::parentFor(owner, session().ConCfgOwnWindow))
{
    InstallDialogHooks();
    setObjectName(QStringLiteral("TFrm_Clt_ConCfg"));
    setWindowTitle(QStringLiteral("服务器配置"));
    setEscapeCloses(false);
    NHP_Conn.setTimeouts(HttpClient::kConnectMs, HttpClient::kResponseMs);
    buildUi();
    // Freed with its opener when the opener owns it without being its window.
    if (owner && !parentWidget())
        connect(owner, &QObject::destroyed, this, &QObject::deleteLater);
}

TFrm_Clt_ConCfg::~TFrm_Clt_ConCfg() = default;

void TFrm_Clt_ConCfg::buildUi()
{
    const Session &s = session();
    const StartDialogFrame frame = StartDialogFrame::build(this, StartPictures::kConCfgBanner);
    QWidget *panel = frame.panel;
    QGridLayout *grid = frame.grid;
    // Rows 0 to 13 are at least 30 pixels high, rows 14 and 17 are 10, rows 15 and 16 are 40. Row
    // 14 alone stretches, so the spare height falls between the fields and the footer; the two
    // large buttons span rows 13 and 14.
    for (int r = 0; r < 18; ++r) {
        const int h = r < 14 ? 30 : (r == 14 || r == 17 ? 10 : 40);
        grid->setRowMinimumHeight(r, h);
    }
    grid->setRowStretch(14, 1);

    m_trial = new QPushButton(QStringLiteral("点击试用"), panel);
    m_trial->setObjectName(QStringLiteral("BtnTrial"));
    m_trial->setFlat(true);
    m_trial->setToolTip(QStringLiteral("点击连接到官方试用服务器"));
    grid->addWidget(m_trial, 0, 1, 1, 2);

    m_help = new QLabel(QStringLiteral("<a href=\"#\">使用说明</a>"), panel);
    m_help->setObjectName(QStringLiteral("LB_Help"));
    m_help->setToolTip(QStringLiteral("点击查看软件使用说明"));
    m_help->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_help->setVisible(HelpFileExists());
    connect(m_help, &QLabel::linkActivated, this, [] { OpenHelpFile(); });
    grid->addWidget(m_help, 0, 4, 1, 2);

    auto *emblem = new QLabel(panel);
    emblem->setObjectName(QStringLiteral("Image2"));
    emblem->setPixmap(StartPictures::pixmap(StartPictures::kEmblem));
    emblem->setAlignment(Qt::AlignCenter);
    grid->addWidget(emblem, 2, 3, 2, 1);

    auto addLabel = [&](const QString &text, int row) {
        auto *label = new QLabel(text, panel);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(label, row, 0, 1, 2);
    };
    addLabel(QStringLiteral("连接方式："), 5);
    addLabel(QStringLiteral("连接地址："), 7);
    addLabel(QStringLiteral("端口号："), 9);
    addLabel(QStringLiteral("验证码："), 11);

    m_combo = new QComboBox(panel);
    m_combo->setObjectName(QStringLiteral("ComboBox1"));
    m_combo->setToolTip(QStringLiteral("*选择一种连接到服务器的方式"));
    grid->addWidget(m_combo, 5, 2, 1, 4);

    m_edit1 = new QLineEdit(panel);
    m_edit1->setObjectName(QStringLiteral("Edit1"));
    m_edit1->setToolTip(QStringLiteral("*服务器IP或域名或解析帐号"));
    m_edit1->setPlaceholderText(QStringLiteral("*服务器IP或域名或解析帐号"));
    grid->addWidget(m_edit1, 7, 2, 1, 4);

    m_edit2 = new QLineEdit(panel);
    m_edit2->setObjectName(QStringLiteral("Edit2"));
    grid->addWidget(m_edit2, 9, 2, 1, 4);

    m_edit3 = new QLineEdit(panel);
    m_edit3->setObjectName(QStringLiteral("Edit3"));
    m_edit3->setEchoMode(QLineEdit::Password);
    m_edit3->setToolTip(QStringLiteral("*在服务器中设置，默认为空"));
    m_edit3->setPlaceholderText(QStringLiteral("*在服务器中设置，默认为空"));
    grid->addWidget(m_edit3, 11, 2, 1, 4);

    m_connect = new QPushButton(QStringLiteral("连接服务器(&O)"), panel);
    m_connect->setObjectName(QStringLiteral("BtnConnect"));
    m_connect->setMinimumHeight(40);
    grid->addWidget(m_connect, 13, 1, 2, 2);
    m_cancel = new QPushButton(QStringLiteral("取消(&C)"), panel);
    m_cancel->setObjectName(QStringLiteral("BtnCancel"));
    m_cancel->setMinimumHeight(40);
    grid->addWidget(m_cancel, 13, 4, 2, 2);
    // Enter presses the focused button, else "连接服务器(&O)".
    for (QPushButton *b : {m_trial, m_connect, m_cancel})
        b->setAutoDefault(true);
    m_connect->setDefault(true);

    setFooterTexts(s.FooterCaption, s.FooterNotice, s.SiteBaseUrl);
    grid->addWidget(footerLabel(), 16, 0, 1, 3);
    grid->addWidget(siteLabel(), 16, 3, 1, 3);

    connect(m_connect, &QPushButton::clicked, this, &TFrm_Clt_ConCfg::BtnConnectClick);
    connect(m_cancel, &QPushButton::clicked, this, &TFrm_Clt_ConCfg::BtnCancelClick);
    connect(m_trial, &QPushButton::clicked, this, &TFrm_Clt_ConCfg::BtnTrialClick);
    // The filter sees Enter before the field does, which lets eventFilter move the focus on before
    // the dialog's default button can react.
    for (QWidget *w : {static_cast<QWidget *>(m_combo), static_cast<QWidget *>(m_edit1),
                       static_cast<QWidget *>(m_edit2), static_cast<QWidget *>(m_edit3)})
        w->installEventFilter(this);
    addDragHandle(panel);
}

void TFrm_Clt_ConCfg::showEvent(QShowEvent *event)
{
    FramelessDialog::showEvent(event);
    // A window that is hidden and shown again gets another show event; m_shown keeps FormShow, and
    // with it the automatic test, to the first one.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TFrm_Clt_ConCfg::FormShow()
{
    const Session &s = session();
    m_combo->clear();
    m_combo->addItems(connectionModes());
    const QString portHint = QStringLiteral("*在服务器中设置，默认") + QString::number(s.SrvPort);
    m_edit2->setToolTip(portHint);
    m_edit2->setPlaceholderText(portHint);
    // In these two modes the session's connection is offered for editing and nothing is tested
    // until the operator asks for it.
    if (m_mode == 1 || m_mode == 2) {
        fillFields({s.SrvFlag, s.SrvHost, QString::number(s.SrvPort), s.SrvPwd});
        m_edit1->setFocus();
        m_edit1->setCursorPosition(int(m_edit1->text().size()));
        return;
    }
    // The first test starts with the window: its reading of the saved connection and its
    // request go on while the window is laid out and painted, with the fields it will fill
    // already shown.
    showStartFields();
    startLinkTest();
}

// Reads the saved row on the UI thread only to have something to show; LinkTest reads it again
// through its own thread's connection. If the reading fails, the fields stay as they are.
void TFrm_Clt_ConCfg::showStartFields()
{
    Session &s = session();
    QSqlDatabase db = LocalDatabase::connection(s.ConDefConCfg);
    std::optional<SrvCfgTable::Row> saved;
    QString error;
    // A table that cannot be read is the test's to report.
    if (db.isValid() && db.isOpen() && SrvCfgTable::read(db, &saved, &error))
        fillFields(startFields(saved));
    LocalDatabase::disconnect(s.ConDefConCfg);
}

// Used by showStartFields and by LinkTest, so that the values shown and the values tested come out
// alike. A saved mode outside 0 to 2, say 7, becomes -1, the combo box's index for no selection;
// without that, comparing with readFields() would report a difference each time.
TFrm_Clt_ConCfg::Fields TFrm_Clt_ConCfg::startFields(const std::optional<SrvCfgTable::Row> &saved)
{
    const Session &s = session();
    Fields start =
        saved ? Fields{saved->srvflag, saved->srvname, QString::number(saved->srvport), saved->srvpwd}
              : Fields{s.SrvFlag, s.SrvHost, QString::number(s.SrvPort), s.SrvPwd};
    if (start.flag < 0 || start.flag >= connectionModes().size())
        start.flag = -1;
    return start;
}

bool TFrm_Clt_ConCfg::event(QEvent *event)
{
    // The base class goes first, so the paint event has been handled by the time m_painted is set.
    const bool handled = FramelessDialog::event(event);
    if (event->type() == QEvent::Paint && !m_painted) {
        m_painted = true;
        // Set when a test passed before the first paint. The zero timer puts the close off until
        // this event has been dealt with, so the dialog does not close inside its own paint.
        if (m_closeAfterPaint)
            QTimer::singleShot(0, this, [this] { closeConnected(); });
    }
    return handled;
}

void TFrm_Clt_ConCfg::fillFields(const Fields &fields)
{
    // FormShow fills the list before it fills the fields; with an empty list, any index would end
    // as -1 here.
    m_combo->setCurrentIndex(fields.flag >= 0 && fields.flag < m_combo->count() ? fields.flag : -1);
    m_edit1->setText(fields.host);
    m_edit2->setText(fields.port);
    m_edit3->setText(fields.pwd);
}

TFrm_Clt_ConCfg::Fields TFrm_Clt_ConCfg::readFields() const
{
    return {m_combo->currentIndex(), m_edit1->text(), m_edit2->text(), m_edit3->text()};
}

// Stops unusable input before a test begins: an empty address, or a port such as "80a", brings a
// message and puts the focus back on that field. Clicks during a running test are ignored.
void TFrm_Clt_ConCfg::BtnConnectClick()
{
    if (m_testing)
        return;
    if (m_edit1->text().isEmpty()) {
        ShowInfo(QStringLiteral("请重新输入服务器IP/域名/帐号！"));
        m_edit1->setFocus();
        return;
    }
    bool ok = false;
    m_edit2->text().trimmed().toInt(&ok);
    if (!ok) {
        ShowInfo(QStringLiteral("端口号应为整数！"));
        m_edit2->setFocus();
        return;
    }
    startLinkTest();
}

void TFrm_Clt_ConCfg::BtnCancelClick()
{
    if (m_testing)
        return;
    reject();
}

void TFrm_Clt_ConCfg::BtnTrialClick()
{
    if (m_testing)
        return;
    if (!MessageSink::instance().question(QStringLiteral("是否确定连接到官方试用服务器？"), this))
        return;
    // Mode 0 stands for a plain address, and the password is emptied. The operator's entries are
    // overwritten only after the question is answered with yes, and the new ones pass through the
    // same checks as typed ones.
    fillFields({0, GetDemoServerAddress(), QString::number(session().SrvPort), QString()});
    BtnConnectClick();
}

void TFrm_Clt_ConCfg::startLinkTest()
{
    if (m_testing)
        return;
    // Stays set until finishLinkTest reports a failure or closeConnected ends a success. A path
    // that reached neither would leave the dialog impossible to close.
    m_testing = true;
    // Busy at once, here on the UI thread, so that the worker goes straight to its reading
    // while the window is still being painted. A link test on a near server is over before a
    // wait window would be seen.
    TFrm_WaitLoading1::showPrivateLater(session().WaitTextConnect, this, kLinkTestWaitDelayMs);
    // Shared by steps that run at different times and on different threads; each lambda holds a
    // copy of the pointer, so the outcome lives until the last of them is gone.
    auto outcome = std::make_shared<LinkOutcome>();
    RunWorker(this,
              WorkerPlan{{},
                         [this, outcome] { *outcome = LinkTest(); },
                         [this, outcome] {
                             // Set whether the test passed or not: from now on LinkTest takes its
                             // values from the fields and no longer from the saved row.
                             m_firstTestDone = true;
                             TFrm_WaitLoading1::hidePrivate(this);
                             // A test that passed closes the dialog in this same step: a
                             // repaint of the dialog enabled again would be thrown away.
                             if (outcome->message.isEmpty())
                                 finishLinkTest(*outcome);
                         },
                         // A failure's message comes once the wait window is gone.
                         [this, outcome] {
                             if (!outcome->message.isEmpty())
                                 Synchronize([this, outcome] { finishLinkTest(*outcome); });
                         }});
}

// Runs off the UI thread, so it touches the widgets only through Synchronize or a queued call.
// Failures inside the try block are thrown as exceptions and end the same way: details to the
// error log, kFailureText in the outcome. The outcome also carries the tested values, so
// finishLinkTest need not read the fields again.
TFrm_Clt_ConCfg::LinkOutcome TFrm_Clt_ConCfg::LinkTest()
{
    Session &s = session();
    QString message = QStringLiteral("连接服务器失败！");
    QString url;
    Fields tested;
    try {
        QString error;
        QSqlDatabase db = LocalDatabase::connection(s.ConDefConCfg, &error);
        if (!db.isValid() || !db.isOpen())
            throw std::runtime_error(error.isEmpty() ? "cltconcfg.mdb cannot be opened"
                                                     : error.toStdString());
        std::optional<SrvCfgTable::Row> saved;
        if (!SrvCfgTable::read(db, &saved, &error))
            throw std::runtime_error(error.toStdString());
        // The fields start from the saved row (or, without one, from the session) for the
        // first test of a start; from then on what the operator typed is what is tested.
        if (m_mode == 0 && !m_firstTestDone) {
            const Fields start = startFields(saved);
            // The fields are filled while the window is still being painted, without waiting for
            // it: the dialog is disabled until the test ends, so they hold just these values.
            // Shown at the start already, they are left as they are.
            QMetaObject::invokeMethod(
                this,
                [this, start] {
                    if (readFields() != start)
                        fillFields(start);
                },
                Qt::QueuedConnection);
            // The test goes on with its own copy and does not depend on when the queued call fills
            // the fields.
            tested = start;
        } else {
            // The lambda writes to a local variable by reference, so this relies on Synchronize
            // returning only after it has run.
            Synchronize([this, &tested] { tested = readFields(); });
        }

        QString host = tested.host;
        // In mode 2 the typed text is an account: it goes into the session and GetWanAddress
        // supplies the host. tested.host keeps the account, so that is what gets saved and shown
        // next time, not the address found for it.
        if (tested.flag == 2) {
            s.SrvAccountName = tested.host;
            host = GetWanAddress();
        }
        // Only a host name or address: an answer of the lookup site holding "/", "@" or
        // "#" would lead the request somewhere else.
        QUrl check;
        check.setHost(host.trimmed(), QUrl::StrictMode);
        if (host.trimmed().isEmpty() || !check.isValid() || check.host().isEmpty())
            throw std::runtime_error(QStringLiteral("服务器地址无效：%1").arg(host).toStdString());
        // The base for the server's methods. finishLinkTest keeps it as SrvBaseUrl once the test
        // has passed.
        url = QStringLiteral("http://") + host + QLatin1Char(':') + tested.port + QStringLiteral("/ZQVSrv/") +
              FormatVersion(s.ClientVersion) + QStringLiteral("/TServerMethods1/");
        ServerReply reply = ServerRequest(Endpoint::AA_LinkSrv, ServerRequest::Envelope::LinkSrv)
                                .text(QStringLiteral("cltpwd"), tested.pwd)
                                .postTo(NHP_Conn, url);
        if (!reply.ok())
            throw std::runtime_error(reply.error().toStdString());
        message = requireText(reply, "linkstatus");
        // The three versions enter the session before the refusal check below, so a server that
        // answers but refuses the link still updates them.
        s.SrvBuild = wholeOrThrow(requireText(reply, "srv_version"));
        s.SrvSysDbVer = wholeOrThrow(requireText(reply, "srv_sys_dbver"));
        s.SrvActDbVer = wholeOrThrow(requireText(reply, "srv_act_dbver"));
        // Accepted only if linkstatus is "ok" and neither srv_status nor srv_pwd is "0". The ||
        // stops at the first hit, so the later keys are not even required once an earlier one
        // refuses.
        if (message != QLatin1String("ok") || requireText(reply, "srv_status") == QLatin1String("0") ||
            requireText(reply, "srv_pwd") == QLatin1String("0"))
            throw std::runtime_error(kRefused.toStdString());
        // Empty already means success, yet a bad port or a failed save below still counts as a
        // failure: both throw, and the catch block sets the message again.
        message.clear();
        bool portOk = false;
        const int port = tested.port.trimmed().toInt(&portOk);
        if (!portOk)
            throw std::runtime_error("the port is no integer");
        if (!SrvCfgTable::save(db, {tested.flag, tested.host, port, tested.pwd}, &error))
            throw std::runtime_error(error.toStdString());
    } catch (const std::exception &e) {
        WriteErrorLog(0, -1, -1, ErrorCode::LinkTest, QString::fromUtf8(e.what()));
        message = kFailureText;
    } catch (...) {
        WriteErrorLog(0, -1, -1, ErrorCode::LinkTest, QStringLiteral("link test failed"));
        message = kFailureText;
    }
    // Reached after success and failure alike, since the catch blocks do not leave the function.
    // The db handle ended with the try block, so this function no longer holds the connection when
    // it is closed.
    LocalDatabase::disconnect(s.ConDefConCfg);
    return {message, url, tested};
}

// Only a passed test puts the address, mode, port and password into the session; after a failed
// one the former connection values remain.
void TFrm_Clt_ConCfg::finishLinkTest(const LinkOutcome &outcome)
{
    if (outcome.message.isEmpty()) {
        Session &s = session();
        s.SrvBaseUrl = outcome.url;
        s.SrvFlag = outcome.tested.flag;
        s.SrvHost = outcome.tested.host;
        s.SrvPort = outcome.tested.port.trimmed().toInt();
        s.SrvPwd = outcome.tested.pwd;
        s.Connected = true;
        // A test over before the window's first paint still lets it be seen: it closes once
        // painted (or soon, should it never be).
        if (isVisible() && !m_painted) {
            // m_testing stays set while the close is pending, so the operator cannot start another
            // test or cancel in between.
            m_closeAfterPaint = true;
            QTimer::singleShot(kCloseUnpaintedAfterMs, this, [this] { closeConnected(); });
            return;
        }
        closeConnected();
        return;
    }
    // Cleared ahead of the message and the signal, so whoever hears linkTestFinished(false) finds
    // a dialog that can be closed or tested again.
    m_testing = false;
    ShowInfo(outcome.message);
    m_edit1->setFocus();
    m_edit1->setCursorPosition(int(m_edit1->text().size()));
    emit linkTestFinished(false);
}

void TFrm_Clt_ConCfg::closeConnected()
{
    // After a test that beat the first paint, both the paint and the fallback timer lead here. The
    // first to arrive clears m_testing; the second finds it cleared and returns, so the signal is
    // sent once.
    if (!m_testing)
        return;
    m_closeAfterPaint = false;
    // Must be cleared before accept(), which ends in done(), and done() does nothing while a test
    // is running.
    m_testing = false;
    emit linkTestFinished(true);
    accept();
}

void TFrm_Clt_ConCfg::done(int result)
{
    // Never closes under its running test.
    if (m_testing)
        return;
    // The flag holds for one dialog: the next one is built by parentFor with a parent again,
    // unless the flag has been set anew.
    session().ConCfgOwnWindow = false;
    FramelessDialog::done(result);
}

void TFrm_Clt_ConCfg::closeEvent(QCloseEvent *event)
{
    // The event has to be ignored explicitly, because a close event arrives accepted and the
    // window would otherwise go. The registry is asked only when no test is running.
    if (m_testing || WorkerRegistry::refuseCloseWhileBusy(this, event)) {
        event->ignore();
        return;
    }
    FramelessDialog::closeEvent(event);
}

bool TFrm_Clt_ConCfg::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Enter walks from mode to address, port, password and then the connect button, where the
        // next Enter presses it. Returning true swallows the key, so a half-filled form is not
        // sent by the default button. Both the main and the keypad key count.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == m_combo)
                m_edit1->setFocus();
            else if (watched == m_edit1)
                m_edit2->setFocus();
            else if (watched == m_edit2)
                m_edit3->setFocus();
            else if (watched == m_edit3)
                m_connect->setFocus();
            else
                return FramelessDialog::eventFilter(watched, event);
            return true;
        }
    }
    return FramelessDialog::eventFilter(watched, event);
}
