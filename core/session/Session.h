#pragma once

#include <QColor>
#include <QString>

#include <atomic>
#include <memory>

class HttpCookieStore;

// The process-wide session values every part of the client reads: where the program
// lives, which server it talks to, who is logged in. Written on the UI thread or by the
// worker of a modal dialog; read freely by workers.
struct Session
{
    Session();

    // Program and build
    QString AppDir;
    QString ProductTitle = QStringLiteral("送货单管理系统");
    int ClientBuild = 2023080701;
    double ClientVersion = 9.2;
    int SoftID = 9;
    QString SiteBaseUrl;
    int UpdateSerial = 18;
    // Ed25519 key of the update programs' signer, Base64 text: built in, or config.ini
    // [Update] PublicKey
    QString UpdatePublicKey;
    // Network time (SNTP) server: a public one, or config.ini [Time] Server
    QString TimeServerHost = QStringLiteral("ntp.aliyun.com");
    int TimeServerPort = 123;
    QString FooterCaption; // short rights line of the dialogs' footer, a build setting
    QString FooterNotice;  // full rights notice (footer click, about window), a build setting

    // Server connection
    QString SrvHost = QStringLiteral("127.0.0.1");
    int SrvPort = 6092;
    QString SrvPwd;
    int SrvFlag = 0;
    QString SrvAccountName;
    QString SrvBaseUrl;
    bool Connected = false;
    int SrvBuild = 0;
    int SrvSysDbVer = 0;
    int SrvActDbVer = 7;
    // The connection and login dialogs are windows of their own (own taskbar button)
    // until they have been closed once; afterwards they belong to the main window.
    bool ConCfgOwnWindow = true;
    bool LoginOwnWindow = true;

    // Login and operator. The cookies of the login session: every HTTP client sends on
    // them (HttpClient's cookie source), so the session cookie the login brings travels
    // with every request of every window, and a new login's cookie replaces it.
    const std::shared_ptr<HttpCookieStore> Cookies;
    QString LoginGuid;
    QString LoginClt;
    QString LoginMachine;
    bool LoggedIn = false;
    int AccountID = 0;
    QString AccountName;
    int OpID = 0;
    QString OpName;
    QString RightName;
    QString RightDetail;
    int DeptID = 0;
    QString DeptName;
    int IdleLockMin = 0; // 0: the main window never locks by itself
    int PrintWayID = 0;
    QString PrintWayName;

    // Company data, read after each login (reg_name, reg_linkman, ...)
    QString CompanyName;
    QString CompanyLinkman;
    QString CompanyTel;
    QString CompanyFax;
    QString CompanyAddr;
    QString CompanyZip;

    // Defaults of new bills, read at the main window's first load and after the
    // dictionary window closes
    QString DefBatchNo;
    QString DefDeliveryType;
    QString DefCarNo;
    QString DefChargeType;
    QString DefInvoice;
    QString DefSupervisor;
    QString DefAccountant;
    QString DefCollector;
    // Kind of bill the new-bill window embeds; its command sets 0 before opening it
    int NewBillKind = 0;
    // 1: the update dialog runs from the main window; 2: before it, at start
    int UpdateDlgMode = 0;

    // Printing: the bill id the print-data request sends (0 while designing)
    std::atomic<int> PrintBillID{0};

    // Grids: colours of non-zero numbers and the text of an empty grid
    QColor ColorQty = QColor(0, 0, 255);
    QColor ColorPrice = QColor(255, 0, 0);
    QColor ColorAmt = QColor(255, 140, 26);
    QColor ColorCostPrice = QColor(255, 53, 154);
    QString EmptyGridText = QStringLiteral("提示：当前没有可显示的数据！");

    // Fixed date and time formats of the whole program (QDate/QTime format strings),
    // whatever the desktop's regional settings
    QChar DateSeparator = QLatin1Char('-');
    QChar TimeSeparator = QLatin1Char(':');
    QString ShortDateFormat = QStringLiteral("yyyy-MM-dd");
    QString LongDateFormat = QStringLiteral("yyyy-MM-dd");
    QString ShortTimeFormat = QStringLiteral("hh:mm:ss");
    QString LongTimeFormat = QStringLiteral("hh:mm:ss");

    // Texts of the wait window
    QString WaitTextLoad = QStringLiteral("正在加载数据，请稍候......");
    QString WaitTextSave = QStringLiteral("正在保存数据，请稍候......");
    QString WaitTextDelete = QStringLiteral("正在删除数据，请稍候......");
    QString WaitTextGridCfg = QStringLiteral("正在配置表格，请稍候......");
    QString WaitTextConnect = QStringLiteral("正在连接服务器，请稍候......");
    QString WaitTextExit = QStringLiteral("正在退出系统，请稍候......");

    // Bills handed from one window to another: the saleid whose header and lines a new
    // delivery note copies (read and reset to 0 by the new-bill window)
    int CopyHeadSaleID = 0;
    int CopyLineSaleID = 0;

    // The print-image export's choices
    int ExportStyleRecID = 0;
    int ExportFormat = 0;
    QString ExportFolder;
    bool ExportConfirmed = false;

    // Update
    QString UpdateVersion;
    QString UpdateTitle;
    QString UpdateContent;
    QString UpdateExeUrl;
    QString UpdateIniUrl;
    QString UpgraderPath;
    std::atomic<bool> SkipUpgrader{true}; // also read by the download worker

    // Client size of the main window, which child windows size themselves from
    int MainClientWidth = 0;
    int MainClientHeight = 0;

    // Page and row counts of the last paged read
    std::atomic<int> DataPage{0};
    std::atomic<int> DataCount{0};

    // Names of the local database definitions the data module registers: one set per run
    // of the program, so that two runs never share a definition
    QString ConDefConCfg;
    QString ConDefGridCfg;
    QString ConDefPrintCfg;
};

Session &session();
