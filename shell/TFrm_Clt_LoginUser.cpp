/*
 * Signs an operator in against the server: an account set and an operator are picked from lists,
 * and their ids are posted with the password. m_mode decides what is prefilled, which ids are sent
 * and what cancelling means. Logging in and loading a list both run through RunWorker; results
 * come back to the widgets through Synchronize, and busy() holds off the main buttons and closing.
 * The two lists share one popup, one table (FDM_Pop) and one search condition, with m_pickerKind
 * telling them apart. A good login fills session(), updates the remembered pick outside mode 3,
 * emits loginFinished and accepts.
 */
#include "shell/TFrm_Clt_LoginUser.h"
#include "shell/StartDialogFrame.h"
#include "shell/StartPictures.h"

#include "core/grid/GridStyles.h"
#include "core/protocol/Endpoints.h"
#include "core/protocol/ServerRequest.h"
#include "core/runtime/BusyWorker.h"
#include "core/runtime/MessageSink.h"
#include "core/runtime/SyncProcedure.h"
#include "core/runtime/WorkerRegistry.h"
#include "core/session/Session.h"
#include "core/session/SharedUtils.h"
#include "core/session/WindowUtils.h"
#include "platform/data/PayloadReader.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/GridHelpers.h"
#include "platform/widgets/ActivityIndicator.h"
#include "shell/ClientConfigIni.h"
#include "shell/DialogHooks.h"
#include "shell/HelpFile.h"
#include "shell/LoginIdentity.h"
#include "shell/LoginPickBox.h"
#include "shell/TFrm_Clt_ConCfg.h"
#include "shell/TFrm_Main.h"
#include "shell/TFrm_WaitLoading1.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kBannerGap = 10; // the panel's left margin beside the banner
// Every login attempt starts with this text as its outcome, and finishLogin() falls back to it
// when a refusal carries no text.
const QString kLoginError = QStringLiteral("登陆错误！");

} // namespace

// The owner need not become the parent: parentFor() decides from the owner and
// session().LoginOwnWindow. Nothing built here depends on m_mode; FormShow() applies it on the
// first show, so the mode must be in place before then.
TFrm_Clt_LoginUser::TFrm_Clt_LoginUser(QWidget *owner)
    : FramelessDialog(StartDialogFrame::parentFor(owner, session().LoginOwnWindow))
{
    InstallDialogHooks();
    setObjectName(QStringLiteral("TFrm_Clt_LoginUser"));
    setWindowTitle(QStringLiteral("系统登陆"));
    setEscapeCloses(false);
    session().LoggedIn = false;
    NHP_User.setTimeouts(HttpClient::kConnectMs, HttpClient::kResponseMs);
    NHP_Pop.setTimeouts(HttpClient::kConnectMs, HttpClient::kResponseMs);
    buildUi();
    // Without a parent, Qt's object tree does not delete the dialog along with its owner, so this
    // connection takes over that job. deleteLater() leaves the deletion to the event loop instead
    // of running it inside the owner's destruction.
    if (owner && !parentWidget())
        connect(owner, &QObject::destroyed, this, &QObject::deleteLater);
}

TFrm_Clt_LoginUser::~TFrm_Clt_LoginUser() = default;

// Lays the panel out on grid columns 0 to 5: captions take 0 and 1, the inputs 2 to 5. The pick
// list is not built here, so m_popup, m_search, m_grid and the popup's buttons must not be used
// before popup() has run.
void TFrm_Clt_LoginUser::buildUi()
{
    const Session &s = session();
    const StartDialogFrame frame = StartDialogFrame::build(this, StartPictures::kLoginBanner);
    QLabel *banner = frame.banner;

    // As a child of the banner the label lies on top of the picture. QLabel has no clicked signal,
    // so a click is caught as a mouse release in eventFilter().
    m_version = new QLabel(banner);
    m_version->setObjectName(QStringLiteral("LB_Ver"));
    QFont verFont(QStringLiteral("华文新魏"));
    verFont.setPixelSize(12);
    m_version->setFont(verFont);
    m_version->setStyleSheet(QStringLiteral("color: white;"));
    m_version->move(8, 8);
    m_version->setCursor(Qt::PointingHandCursor);
    m_version->installEventFilter(this);

    QWidget *panel = frame.panel;
    QGridLayout *grid = frame.grid;
    // Nothing of the panel touches the banner.
    grid->setContentsMargins(kBannerGap, 0, 0, 0);
    // Minimum heights of rows 0 to 17, together 520 pixels before spacing. The loop bound has to
    // match the number of entries when a row is added or removed.
    const int rowHeights[] = {30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 10, 30, 30, 40, 40, 10};
    for (int r = 0; r < 18; ++r)
        grid->setRowMinimumHeight(r, rowHeights[r]);
    // Spare height goes to the gap above the buttons, so the input rows keep their distances.
    grid->setRowStretch(12, 1);

    m_srvCfg = new QPushButton(QStringLiteral("修改服务器配置"), panel);
    m_srvCfg->setObjectName(QStringLiteral("BtnSrvCfg"));
    m_srvCfg->setFlat(true);
    m_srvCfg->setToolTip(QStringLiteral("点击修改服务器配置"));
    // Stays hidden until FormShow() knows the mode; mode 1 is the one that shows it.
    m_srvCfg->hide();
    grid->addWidget(m_srvCfg, 0, 1, 1, 2);

    m_help = new QLabel(QStringLiteral("<a href=\"#\">使用说明</a>"), panel);
    m_help->setObjectName(QStringLiteral("LB_Help"));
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
    addLabel(QStringLiteral("账   套："), 5);
    addLabel(QStringLiteral("操作员："), 7);
    addLabel(QStringLiteral("密   码："), 9);

    QFont boxFont(QStringLiteral("Tahoma"));
    boxFont.setPixelSize(13);
    boxFont.setBold(true);
    m_boxAct = new LoginPickBox(panel);
    m_boxAct->setObjectName(QStringLiteral("Box_LoginAct"));
    m_boxAct->setFont(boxFont);
    m_boxAct->setPlaceholderText(QStringLiteral("请选择账套"));
    grid->addWidget(m_boxAct, 5, 2, 1, 4);
    m_boxUser = new LoginPickBox(panel);
    m_boxUser->setObjectName(QStringLiteral("Box_LoginUser"));
    m_boxUser->setFont(boxFont);
    m_boxUser->setPlaceholderText(QStringLiteral("请选择操作员"));
    grid->addWidget(m_boxUser, 7, 2, 1, 4);

    m_password = new QLineEdit(panel);
    m_password->setObjectName(QStringLiteral("MaskEdit1"));
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setPlaceholderText(QStringLiteral("请输入密码"));
    grid->addWidget(m_password, 9, 2, 1, 4);

    m_login = new QPushButton(QStringLiteral("登陆(&O)"), panel);
    m_login->setObjectName(QStringLiteral("BtnLogin"));
    m_login->setMinimumHeight(40);
    grid->addWidget(m_login, 13, 1, 2, 2);
    m_cancel = new QPushButton(QStringLiteral("取消(&C)"), panel);
    m_cancel->setObjectName(QStringLiteral("BtnCancel"));
    m_cancel->setMinimumHeight(40);
    grid->addWidget(m_cancel, 13, 4, 2, 2);
    // Enter presses the focused button, else "登陆(&O)" (also from the password field).
    for (QPushButton *b : {m_srvCfg, m_login, m_cancel})
        b->setAutoDefault(true);
    m_login->setDefault(true);

    m_remember = new QCheckBox(QStringLiteral("记住密码"), panel);
    m_remember->setObjectName(QStringLiteral("CheckBox_Remember"));
    m_remember->setStyleSheet(QStringLiteral("color: grey; font-size: 12px;"));
    // Under the login button, clear of the banner.
    grid->addWidget(m_remember, 15, 1, 1, 3);

    setFooterTexts(s.FooterCaption, s.FooterNotice, s.SiteBaseUrl);
    grid->addWidget(footerLabel(), 16, 0, 1, 3);
    grid->addWidget(siteLabel(), 16, 3, 1, 3);

    connect(m_login, &QPushButton::clicked, this, &TFrm_Clt_LoginUser::BtnLoginClick);
    connect(m_cancel, &QPushButton::clicked, this, &TFrm_Clt_LoginUser::BtnCancelClick);
    connect(m_srvCfg, &QPushButton::clicked, this, &TFrm_Clt_LoginUser::BtnSrvCfgClick);
    // 0 stands for account sets and 1 for operators. The number ends up in m_pickerKind and is
    // also posted as loadflag, so it cannot be renumbered on this side alone.
    connect(m_boxAct, &LoginPickBox::popupRequested, this, [this] { OpenPicker(0); });
    connect(m_boxUser, &LoginPickBox::popupRequested, this, [this] { OpenPicker(1); });
    connect(m_boxAct, &LoginPickBox::enterPressed, this, [this] { m_boxUser->setFocus(); });
    connect(m_boxUser, &LoginPickBox::enterPressed, this, [this] { m_password->setFocus(); });
    addDragHandle(panel);
    addDragHandle(banner);
}

// Builds the pick list on the first call and returns the same frame afterwards; the dialog owns it
// as its parent. A Qt::Popup window also closes on a click outside it, without passing through
// ClosePopup(), so cleanup that must happen does not belong there.
QFrame *TFrm_Clt_LoginUser::popup()
{
    // Most starts never open a pick list: the dialog comes up without one.
    if (m_popup)
        return m_popup;
    m_popup = new QFrame(this, Qt::Popup);
    m_popup->setObjectName(QStringLiteral("PopupPanel"));
    m_popup->setFrameShape(QFrame::StyledPanel);
    m_popup->resize(300, 260);
    auto *column = new QVBoxLayout(m_popup);
    column->setContentsMargins(4, 4, 4, 4);
    column->setSpacing(4);

    auto *top = new QHBoxLayout;
    m_search = new QLineEdit(m_popup);
    m_search->setObjectName(QStringLiteral("SearchEdit"));
    m_search->setToolTip(QStringLiteral("按回车(Enter)选择数据......"));
    m_search->setPlaceholderText(QStringLiteral("请输入查询内容"));
    // The filter lets Up, Down and Enter work on the grid while the keyboard focus stays in the
    // search field.
    m_search->installEventFilter(this);
    top->addWidget(m_search, 1);
    m_clear = new QPushButton(QStringLiteral("清空数据"), m_popup);
    m_clear->setObjectName(QStringLiteral("BtnClear"));
    m_clear->setToolTip(QStringLiteral("清空已选数据"));
    top->addWidget(m_clear);
    column->addLayout(top);

    m_grid = new DataGrid(m_popup);
    m_grid->setObjectName(QStringLiteral("PopupGrid"));
    m_grid->setToolTip(QStringLiteral("双击选择数据......"));
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->horizontalHeader()->hide();
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_grid->setIndicatorWidth(35);
    ApplyGridStyles(m_grid);
    // The grid shows this member table directly, so the row numbers it hands back are used as row
    // numbers of FDM_Pop in TakeCurrentRow().
    m_grid->setTable(&FDM_Pop);
    column->addWidget(m_grid, 1);

    m_indicator = new ActivityIndicator(m_grid);
    m_indicator->setObjectName(QStringLiteral("ActivityIndicator1"));
    m_indicator->hide();

    auto *bottom = new QHBoxLayout;
    m_refresh = new QPushButton(QStringLiteral("刷新"), m_popup);
    m_refresh->setObjectName(QStringLiteral("BtnRefresh"));
    m_exit = new QPushButton(QStringLiteral("退出"), m_popup);
    m_exit->setObjectName(QStringLiteral("BtnExit"));
    bottom->addWidget(m_refresh);
    bottom->addStretch(1);
    bottom->addWidget(m_exit);
    column->addLayout(bottom);
    // Push buttons inside a QDialog are auto-default unless told otherwise. Turning that off keeps
    // Enter from pressing one of these.
    for (QPushButton *b : {m_clear, m_refresh, m_exit})
        b->setAutoDefault(false);

    connect(m_search, &QLineEdit::textChanged, this, &TFrm_Clt_LoginUser::SearchChanged);
    connect(m_clear, &QPushButton::clicked, this, &TFrm_Clt_LoginUser::ClearClick);
    connect(m_refresh, &QPushButton::clicked, this, &TFrm_Clt_LoginUser::RefreshClick);
    connect(m_exit, &QPushButton::clicked, this, &TFrm_Clt_LoginUser::ClosePopup);
    // The row passed by the signal is ignored: TakeCurrentRow() reads the grid's current row, so a
    // row activated here and Enter in the search field share one path.
    connect(m_grid, &DataGrid::tableRowActivated, this, [this](int) { TakeCurrentRow(); });
    return m_popup;
}

// FormShow() must run on the first show only. BtnSrvCfgClick() hides the dialog and shows it
// again, and a second run would wipe whatever the operator had already picked or typed.
void TFrm_Clt_LoginUser::showEvent(QShowEvent *event)
{
    FramelessDialog::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

// Applies m_mode to the controls. Modes 1, 2 and 4 start from empty boxes; mode 2 then fills in
// the session's account set, mode 1 the remembered pick, and mode 4 leaves everything to be
// chosen. Mode 3 fixes both boxes to the session's values and leaves the password to be typed.
void TFrm_Clt_LoginUser::FormShow()
{
    const Session &s = session();
    m_srvCfg->setVisible(m_mode == 1);
    m_version->setText(QStringLiteral("V") + FormatVersion(s.ClientVersion) + QStringLiteral("(Build") +
                       QString::number(s.ClientBuild) + QStringLiteral(")") + QStringLiteral("[A") +
                       QString::number(s.SrvActDbVer) + QStringLiteral("-S") +
                       QString::number(s.SrvSysDbVer) + QStringLiteral("]"));
    m_version->adjustSize();

    if (m_mode == 1 || m_mode == 2 || m_mode == 4) {
        m_boxAct->clearPick();
        m_boxUser->clearPick();
        m_password->clear();
        const ClientConfigIni::Remembered r = ClientConfigIni::remembered();
        if (m_mode == 2) {
            m_boxAct->setPick(s.AccountID, s.AccountName);
            m_boxUser->setFocus();
        } else if (m_mode == 1 && r.dbid > 0) {
            m_boxAct->setPick(r.dbid, r.dbname);
            // The focus goes to the first thing still open. With dbid 3 and myid 0 the account set
            // is filled in and the operator box gets the focus; with dbid 3 and myid 7 the
            // password is filled in too and the login button gets it, so Enter logs in.
            if (r.myid >= 1) {
                m_boxUser->setPick(r.myid, r.myname);
                m_password->setText(r.mypwd);
                m_remember->setChecked(true);
                m_login->setFocus();
            } else {
                m_boxUser->setFocus();
            }
        } else {
            m_boxAct->setFocus();
        }
    } else if (m_mode == 3) {
        setWindowTitle(QStringLiteral("离开锁定"));
        m_boxAct->setPick(s.AccountID, s.AccountName);
        m_boxUser->setPick(s.OpID, s.OpName);
        // A disabled box also stops OpenPicker(), which checks isEnabled(), so neither the account
        // set nor the operator can change in this mode.
        m_boxAct->setEnabled(false);
        m_boxUser->setEnabled(false);
        m_password->clear();
        m_remember->setEnabled(false);
        m_password->setFocus();
    }
}

// --- Login -----------------------------------------------------------------------------

void TFrm_Clt_LoginUser::BtnLoginClick()
{
    // A list still loading would refuse the close that ends a good login.
    if (busy())
        return;
    // The visible text is tested here, not the id behind it. An empty password is let through and
    // left for the server to judge.
    if (m_boxAct->text().isEmpty()) {
        ShowInfo(QStringLiteral("账套不能为空，请重新选择！"));
        return;
    }
    if (m_boxUser->text().isEmpty()) {
        ShowInfo(QStringLiteral("操作员不能为空，请重新选择！"));
        return;
    }
    startLogin();
}

// Starts one login in the steps of a WorkerPlan: show the wait window and copy the inputs, post,
// hide the wait window, report. The steps outlive this function, so input and outcome are shared
// pointers captured by value.
void TFrm_Clt_LoginUser::startLogin()
{
    m_loggingIn = true;
    auto input = std::make_shared<LoginInput>();
    auto outcome = std::make_shared<LoginOutcome>();
    RunWorker(this, WorkerPlan{[this, input] {
                                   TFrm_WaitLoading1::showPrivate(
                                       QStringLiteral("正在登陆系统，请稍候......"), this);
                                   // What is sent is what the boxes held when the work began.
                                   *input = {m_boxAct->tag(),   m_boxAct->text(),   m_boxUser->tag(),
                                             m_boxUser->text(), m_password->text(), m_remember->isChecked()};
                               },
                               [this, input, outcome] { *outcome = LoginWorker(*input); },
                               [this] { TFrm_WaitLoading1::hidePrivate(this); },
                               [this, input, outcome] {
                                   // finishLogin() touches widgets and may close the dialog, so it
                                   // is handed over through Synchronize, after the wait window has
                                   // been hidden.
                                   Synchronize([this, input, outcome] { finishLogin(*input, *outcome); });
                               }});
}

// Posts the login and turns the reply into an outcome. It works from the copied input and the
// session and reads no widget, because it runs as the worker step. Rights and department are
// stored in the session here; the account set and operator follow in finishLogin().
TFrm_Clt_LoginUser::LoginOutcome TFrm_Clt_LoginUser::LoginWorker(const LoginInput &input)
{
    Session &s = session();
    LoginOutcome out;
    out.message = kLoginError;
    // An exception ends the attempt as a refusal: loggedIn is still false, and the message is the
    // error text or whatever the reply had supplied by then.
    try {
        const int accountId = m_mode == 3 ? s.AccountID : input.accountId;
        // In mode 2 with operator 5 in the session and 8 picked, oldopid is 5 and newopid is 8. In
        // modes 1 and 4 both are the picked operator; in mode 3 both come from the session, as
        // does the account set, whatever the boxes hold.
        const int oldOp = (m_mode == 2 || m_mode == 3) ? s.OpID : input.opId;
        const int newOp = m_mode == 3 ? s.OpID : input.opId;
        // The start's address and machine texts, if they are still being found.
        LoginIdentity::finish();
        ServerRequest request(Endpoint::XT_LoginUser, ServerRequest::Envelope::LoginOnly);
        request.number(QStringLiteral("accountid"), accountId);
        request.text(QStringLiteral("loginguid"), s.LoginGuid);
        // Mode 4 is reported to the server as status 1; the other modes send their own number.
        if (m_mode == 4)
            request.text(QStringLiteral("loginstatus"), QStringLiteral("1"));
        else
            request.number(QStringLiteral("loginstatus"), m_mode);
        request.number(QStringLiteral("oldopid"), oldOp)
            .number(QStringLiteral("newopid"), newOp)
            .text(QStringLiteral("pwd"), input.password)
            .text(QStringLiteral("loginclt"), s.LoginClt)
            .text(QStringLiteral("loginmachine"), s.LoginMachine);
        ServerReply reply = request.post(NHP_User);
        int result = 0;
        QString msg;
        // myresult and msg are both required. If either is missing, the outcome keeps the general
        // error text and the login is refused.
        if (!reply.readInt(QStringLiteral("myresult"), result) || !reply.readText(QStringLiteral("msg"), msg))
            return out;
        out.message = msg;
        // 1 lets the operator in and leaves the session's rights as they are. 0 or less lets him
        // in only with the complete set of rights fields. 2 or more is a refusal, explained by
        // msg.
        if (result == 1) {
            out.loggedIn = true;
        } else if (result <= 0) {
            QString rightName, rightDetail, deptName, printWayName;
            int leaveMin = 0, deptId = 0, printWayId = 0;
            // All seven values are read into locals before the session is touched. If leavemin is
            // missing, for example, the chain stops there, the session keeps its old rights and
            // the login counts as refused.
            if (reply.readText(QStringLiteral("rightname"), rightName) &&
                reply.readText(QStringLiteral("rightdetail"), rightDetail) &&
                reply.readInt(QStringLiteral("leavemin"), leaveMin) &&
                reply.readInt(QStringLiteral("departmentid"), deptId) &&
                reply.readText(QStringLiteral("departmentname"), deptName) &&
                reply.readInt(QStringLiteral("printwayid"), printWayId) &&
                reply.readText(QStringLiteral("printwayname"), printWayName)) {
                s.RightName = rightName;
                s.RightDetail = rightDetail;
                s.IdleLockMin = leaveMin;
                s.DeptID = deptId;
                s.DeptName = deptName;
                s.PrintWayID = printWayId;
                s.PrintWayName = printWayName;
                out.loggedIn = true;
            }
        }
    } catch (...) {
    }
    return out;
}

// Ends the attempt. A refusal leaves the dialog open for another try; a success completes the
// session and closes the dialog.
void TFrm_Clt_LoginUser::finishLogin(const LoginInput &input, const LoginOutcome &outcome)
{
    // done() turns back while busy() holds, so the login must stop counting as running before
    // accept() is reached below.
    m_loggingIn = false;
    Session &s = session();
    if (!outcome.loggedIn) {
        s.LoggedIn = false;
        // A refusal without a text still says that the login failed.
        ShowInfo(outcome.message.isEmpty() ? kLoginError : outcome.message);
        emit loginFinished(false);
        return;
    }
    s.LoggedIn = true;
    if (!outcome.message.isEmpty())
        ShowInfo(outcome.message);
    s.AccountName = input.accountName;
    s.AccountID = m_mode == 3 ? s.AccountID : input.accountId;
    s.OpName = input.opName;
    s.OpID = m_mode == 3 ? s.OpID : input.opId;
    if (m_mode != 3) {
        // Without the tick this empty record is what gets saved, so logging in with the box
        // cleared forgets the earlier pick and password. Mode 3 leaves the saved record alone, its
        // check box being disabled.
        ClientConfigIni::Remembered r;
        if (input.remember)
            r = {s.AccountID, s.AccountName, s.OpID, s.OpName, input.password};
        ClientConfigIni::setRemembered(r);
    }
    // Emitted before accept(), so directly connected receivers run while the dialog is still open
    // and the session is already complete.
    emit loginFinished(true);
    accept();
}

// --- Cancel and server change -----------------------------------------------------------

void TFrm_Clt_LoginUser::BtnCancelClick()
{
    if (busy())
        return;
    MessageSink &sink = MessageSink::instance();
    // In these two modes cancelling means leaving the program, not just the dialog: once the
    // question is confirmed, the dialog is rejected first and then the main window, if there is
    // one, starts its logout.
    if (m_mode == 3 || m_mode == 4) {
        if (!sink.question(QStringLiteral("是否确定退出系统？"), this))
            return;
        reject();
        if (Frm_Main)
            Frm_Main->StartLogoutExit();
        return;
    }
    const QString question =
        m_mode == 2 ? QStringLiteral("是否确定取消更换操作员？") : QStringLiteral("是否确定退出系统？");
    if (sink.question(question, this))
        reject();
}

// Mode 1 only. The login dialog steps aside while the server dialog runs, then comes back with its
// inputs untouched, since showEvent() does not repeat FormShow().
void TFrm_Clt_LoginUser::BtnSrvCfgClick()
{
    if (m_mode != 1 || busy())
        return;
    Session &s = session();
    s.ConCfgOwnWindow = true;
    s.Connected = false;
    // QDialog's own hide would end the exec() this dialog runs in; only the window goes.
    QWidget::setVisible(false);
    {
        // The inner block destroys the server dialog before the login window returns. Its mode has
        // to be set before exec(), because 2 marks it as opened from here.
        TFrm_Clt_ConCfg dialog(this);
        dialog.setMode(2);
        dialog.exec();
    }
    show();
    // The previous connection stays in force when the change was cancelled.
    s.Connected = true;
}

// accept() and reject() both end here, so this is where closing is refused during a login or a
// list load. The popup is hidden first so that it does not stay behind on the screen, and
// LoginOwnWindow is reset for the next dialog.
void TFrm_Clt_LoginUser::done(int result)
{
    if (busy())
        return;
    if (m_popup)
        m_popup->hide();
    session().LoginOwnWindow = false;
    FramelessDialog::done(result);
}

// Closing the window is refused under the same busy() condition as done(), and also when the
// WorkerRegistry objects.
void TFrm_Clt_LoginUser::closeEvent(QCloseEvent *event)
{
    if (busy() || WorkerRegistry::refuseCloseWhileBusy(this, event)) {
        event->ignore();
        return;
    }
    FramelessDialog::closeEvent(event);
}

// --- Pick lists ---------------------------------------------------------------------------

void TFrm_Clt_LoginUser::OpenPicker(int kind)
{
    if (busy() || (kind == 0 ? !m_boxAct->isEnabled() : !m_boxUser->isEnabled()))
        return;
    // Operators are listed for an account set, whose id goes out with the request. An id below 1
    // means none is picked, so the focus is sent there first.
    if (kind == 1 && m_boxAct->tag() < 1) {
        m_boxAct->setFocus();
        ShowInfo(QStringLiteral("请先选择账套！"));
        return;
    }
    popup();
    m_pickerKind = kind;
    // A condition that is true for every row, so the list opens unfiltered whatever was searched
    // last time.
    m_searchPart = QStringLiteral(" 1=1");
    // Emptying the box is no search of its own: the rebuild loads the list once.
    m_building = true;
    m_search->clear();
    m_building = false;
    positionPopup();
    m_popup->show();
    m_search->setFocus();
    rebuildColumns();
}

// Sizes the popup for the current list and puts it under its box. It needs m_pickerKind set and
// popup() already called.
void TFrm_Clt_LoginUser::positionPopup()
{
    LoginPickBox *box = m_pickerKind == 0 ? m_boxAct : m_boxUser;
    // The operators' five columns need their width and their captions to be read; the
    // account sets' one column fits the designed 300 pixels.
    const bool operators = m_pickerKind == 1;
    m_grid->horizontalHeader()->setVisible(operators);
    int width = 300;
    if (operators) {
        const int columns = 5 * 100 + 35; // the five columns and the indicator
        // With a 17 pixel scroll bar, a frame of 1 and margins of 4 this gives 535 + 17 + 2 + 8 =
        // 562 pixels.
        width = std::max(width, columns + m_grid->verticalScrollBar()->sizeHint().width() +
                                    2 * m_grid->frameWidth() + m_popup->layout()->contentsMargins().left() +
                                    m_popup->layout()->contentsMargins().right());
    }
    QPoint at = box->mapToGlobal(QPoint(0, box->height()));
    if (const QScreen *screen = box->screen()) {
        const QRect area = screen->availableGeometry();
        // The width is cut to the screen before the clamp, because std::clamp needs its lower
        // bound not to exceed its upper one. QRect::right() is the last pixel inside, hence the +
        // 1: on a screen from 0 to 1919, a 562 pixel popup starts at 1358 at most, so a box at
        // 1500 gets its list moved left.
        width = std::min(width, area.width());
        at.setX(std::clamp(at.x(), area.left(), area.right() + 1 - width));
    }
    m_popup->resize(width, 260);
    m_popup->move(at);
}

// Swaps the columns for the current kind and loads its list. The old table is closed first, so
// rows of one list are not shown under the columns of the other.
void TFrm_Clt_LoginUser::rebuildColumns()
{
    m_building = true;
    FDM_Pop.close();
    m_grid->clearColumns();
    QVector<GridColumn> columns;
    if (m_pickerKind == 0) {
        columns << GridColumn::make(QStringLiteral("accountname"), QStringLiteral("账套名称"), 500);
    } else {
        columns << GridColumn::make(QStringLiteral("tablecode"), QStringLiteral("员工编号"), 100)
                << GridColumn::make(QStringLiteral("name"), QStringLiteral("员工姓名"), 100)
                << GridColumn::make(QStringLiteral("namecode"), QStringLiteral("助记码"), 100)
                << GridColumn::make(QStringLiteral("by_department"), QStringLiteral("业务部门"), 100)
                << GridColumn::make(QStringLiteral("gly_flag"), QStringLiteral("管理员"), 100,
                                    GridEditorKind::CheckBox);
    }
    for (GridColumn &c : columns)
        c.readOnly = true;
    m_grid->setColumns(columns);
    LoadLoginList();
    m_building = false;
}

// Turns the typed text into the condition for the current list and reloads it at once. Typing "ab"
// for account sets gives " a.accountname like '%ab%'".
void TFrm_Clt_LoginUser::SearchChanged(const QString &text)
{
    if (m_building)
        return;
    const QString t = EscapeQuotes(text);
    // The operators' alternatives stand in one outer pair of parentheses because listRequest()
    // joins them to its fixed condition with "and", which binds tighter than "or". Without them a
    // match on a later alternative would let in rows that fail loginflag_p=1.
    if (t.isEmpty())
        m_searchPart = QStringLiteral(" 1=1");
    else if (m_pickerKind == 0)
        m_searchPart = QStringLiteral(" a.accountname like '%") + t + QStringLiteral("%'");
    else
        m_searchPart = QStringLiteral(" (a.tablecode like '%") + t + QStringLiteral("%' or ") +
                       QStringLiteral(" (a.name like '%") + t + QStringLiteral("%' or a.namecode like '%") +
                       t + QStringLiteral("%') or") + QStringLiteral(" b.name like '%") + t +
                       QStringLiteral("%')");
    LoadLoginList();
}

// Loads FDM_Pop with the current kind and search condition. The search field is read-only
// meanwhile, so typing cannot start a second load on top of this one.
void TFrm_Clt_LoginUser::LoadLoginList()
{
    m_listLoading = true;
    auto result = std::make_shared<QString>(QStringLiteral("ok"));
    RunWorker(this, WorkerPlan{[this] {
                                   ShowGridActivity(m_grid, m_indicator, true);
                                   m_search->setReadOnly(true);
                               },
                               [this, result] {
                                   // The request runs inside a UI step: the list's table is
                                   // the grid's, and the grid belongs to the UI thread.
                                   Synchronize([this, result] {
                                       try {
                                           *result = listRequest();
                                       } catch (...) {
                                       }
                                   });
                               },
                               [this] {
                                   ShowGridActivity(m_grid, m_indicator, false);
                                   // Making the first row current lets Enter in the search field
                                   // take it straight away. This has to come before the focus goes
                                   // back to the search field.
                                   if (FDM_Pop.rowCount() > 0)
                                       m_grid->focusFirstRow();
                                   m_search->setReadOnly(false);
                                   // The popup may have been closed during the load; taking the
                                   // focus then would pull it away from the box that ClosePopup()
                                   // chose.
                                   if (m_popup->isVisible())
                                       m_search->setFocus();
                               },
                               [this, result] {
                                   const QString text = *result;
                                   // The load counts as running until this last step has
                                   // reached the window, so the window cannot go first.
                                   Synchronize([this, text] {
                                       m_listLoading = false;
                                       // "ok" is the marker for success, compared literally; other
                                       // text is shown to the operator and passed on with
                                       // listLoaded.
                                       if (text != QLatin1String("ok"))
                                           ShowInfo(text);
                                       emit listLoaded(text);
                                   });
                               }});
}

// Fetches the list into FDM_Pop and returns "ok" or a text to show. The table is closed before the
// request, so a failed request leaves an empty list and not the previous one.
QString TFrm_Clt_LoginUser::listRequest()
{
    // Each list has a fixed condition that the search can only narrow. An unfiltered account list
    // sends "a.useflag=0 and  1=1".
    m_listCondition = m_pickerKind == 0 ? QStringLiteral("a.useflag=0") : QStringLiteral("a.loginflag_p=1");
    if (!m_searchPart.isEmpty())
        m_listCondition += QStringLiteral(" and ") + m_searchPart;
    QString result = QStringLiteral("ok");
    const QString failure =
        m_pickerKind == 0 ? QStringLiteral("加载账套失败！") : QStringLiteral("登陆账套失败！");
    FDM_Pop.close();
    ServerReply reply = ServerRequest(Endpoint::AA_GetLoginData, m_boxAct->tag(), m_boxUser->tag())
                            .number(QStringLiteral("loadflag"), m_pickerKind)
                            .text(QStringLiteral("condition"), m_listCondition)
                            .post(NHP_Pop);
    QByteArray data;
    if (!reply.readBase64(QStringLiteral("datacontent"), data))
        return failure;
    // An empty payload is not an error: the table stays closed, the grid shows no rows and the
    // result is "ok". The server's msg is read only when data came with it.
    if (!data.isEmpty()) {
        QString error;
        if (!PayloadReader::load(FDM_Pop, data, &error)) {
            FDM_Pop.close();
            return failure;
        }
        FDM_Pop.first();
        if (!reply.readText(QStringLiteral("msg"), result))
            return failure;
    }
    return result;
}

// Takes the current row into the box the list was opened for, then closes the popup. It does
// nothing during a load, when the rows are about to be replaced.
void TFrm_Clt_LoginUser::TakeCurrentRow()
{
    if (m_listLoading)
        return;
    const int row = m_grid->currentTableRow();
    // No row to take counts as choosing nothing, so Enter after a search without hits empties the
    // box.
    if (FDM_Pop.rowCount() == 0 || row < 0) {
        if (m_pickerKind == 0) {
            m_boxAct->clearPick();
            m_boxUser->clearPick();
        } else {
            m_boxUser->clearPick();
        }
    } else if (m_pickerKind == 0) {
        const int id = FDM_Pop.value(row, FDM_Pop.fieldIndex(QStringLiteral("sysinfoid"))).toInt();
        m_boxAct->setPick(id,
                          FDM_Pop.value(row, FDM_Pop.fieldIndex(QStringLiteral("accountname"))).toString());
        // The operator was picked from another account set's list, so a new account set, or the
        // same one picked again, drops him.
        m_boxUser->clearPick();
    } else {
        const int id = FDM_Pop.value(row, FDM_Pop.fieldIndex(QStringLiteral("staffid"))).toInt();
        m_boxUser->setPick(id, FDM_Pop.value(row, FDM_Pop.fieldIndex(QStringLiteral("name"))).toString());
    }
    ClosePopup();
}

// Gives the focus back to the box that m_pickerKind names, so the kind must still be the one the
// popup was opened with.
void TFrm_Clt_LoginUser::ClosePopup()
{
    m_popup->hide();
    focusAtEnd(m_pickerKind == 0 ? m_boxAct : m_boxUser);
}

// Asks the server again with the search condition left as it is, so a filtered list stays
// filtered.
void TFrm_Clt_LoginUser::RefreshClick()
{
    if (m_listLoading)
        return;
    if (m_pickerKind == 1 && m_boxAct->tag() < 1) {
        ShowInfo(QStringLiteral("请先选择账套！"));
        return;
    }
    LoadLoginList();
}

// Clearing the account set clears the operator as well, since he cannot stand without it; clearing
// the operator leaves the account set.
void TFrm_Clt_LoginUser::ClearClick()
{
    if (m_pickerKind == 0)
        m_boxAct->clearPick();
    m_boxUser->clearPick();
    ClosePopup();
}

void TFrm_Clt_LoginUser::focusAtEnd(QLineEdit *edit)
{
    edit->setFocus();
    edit->setCursorPosition(int(edit->text().size()));
}

// Handles clicks on the version label and the keys of the search field. Returning true keeps an
// event from its widget; the rest goes on to the base class.
bool TFrm_Clt_LoginUser::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_version && event->type() == QEvent::MouseButtonRelease) {
        ShowInfo(m_version->text());
        return true;
    }
    if (watched == m_search) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Down || key == Qt::Key_Up) {
                // The move stops at both ends: from row 0, Up gives -1 and is dropped, and so is
                // Down from the last row. The key is swallowed either way.
                const int row = m_grid->currentTableRow();
                const int next = key == Qt::Key_Down ? row + 1 : row - 1;
                if (next >= 0 && next < FDM_Pop.rowCount())
                    m_grid->setCurrentTableRow(next);
                return true;
            }
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                TakeCurrentRow();
                return true;
            }
        } else if (event->type() == QEvent::MouseButtonDblClick) {
            // Clearing a filled field emits textChanged, so SearchChanged() reloads the whole
            // list.
            m_search->clear();
            return true;
        }
    }
    return FramelessDialog::eventFilter(watched, event);
}
