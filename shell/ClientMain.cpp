/*
 * Starts the client and takes it from command line to main window and shutdown. ClientMain fills
 * the shared Session with defaults, lets config.ini and then the options override them, and checks
 * for a second instance and the local files. The connection dialog then runs, and StartAfterLink
 * compares builds to choose between login, update and refusal. The steps pass their results on
 * through Session flags such as Connected and LoggedIn, so their order matters.
 */
#include "shell/ClientMain.h"

#include "core/protocol/UpdateCheck.h"
#include "core/runtime/MessageSink.h"
#include "core/runtime/WindowFactoryRegistry.h"
#include "core/runtime/WorkerRegistry.h"
#include "core/session/ErrorLog.h"
#include "core/session/MachineIdentity.h"
#include "core/session/Session.h"
#include "core/session/SharedUtils.h"
#include "core/session/WindowUtils.h"
#include "platform/sys/FontSetupAhead.h"
#include "platform/sys/SingleInstance.h"
#include "platform/widgets/AfterFirstPaint.h"
#include "shell/ClientConfigIni.h"
#include "shell/DataModuleAccess.h"
#include "shell/LoginIdentity.h"
#include "shell/TFrm_Clt_ConCfg.h"
#include "shell/TFrm_Clt_LoginUser.h"
#include "shell/TFrm_Main.h"
#include "shell/TFrm_WaitLoading1.h"
#include "shell/TFrm_XT_WelcomeHtml.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QTranslator>
#include <QUuid>

#include <exception>

namespace {

QString newGuid()
{
    return QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
}

void parseCommandLine(QApplication &app)
{
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption appDir(QStringLiteral("appdir"), QStringLiteral("Program folder."),
                                    QStringLiteral("DIR"));
    // The session's connection before the first saved one (srvcfg still empty).
    const QCommandLineOption server(QStringLiteral("server"), QStringLiteral("Default server address."),
                                    QStringLiteral("HOST"));
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Default server port."),
                                  QStringLiteral("PORT"));
    const QCommandLineOption site(QStringLiteral("site"), QStringLiteral("Address-lookup and update site."),
                                  QStringLiteral("URL"));
    const QCommandLineOption timeServer(QStringLiteral("time-server"),
                                        QStringLiteral("Network time server, over config.ini."),
                                        QStringLiteral("HOST[:PORT]"));
    parser.addOptions({appDir, server, port, site, timeServer});
    // Ends the process itself after printing, when help is asked for or an option is not valid;
    // the code below sees only well-formed arguments.
    parser.process(app);

    Session &s = session();
    // Comes before ReadInstallationSettings, because config.ini is looked up in AppDir.
    s.AppDir = QDir::cleanPath(parser.isSet(appDir) ? QDir(parser.value(appDir)).absolutePath()
                                                    : QCoreApplication::applicationDirPath());
    ReadInstallationSettings();
    // Runs after the config.ini value was applied so that it wins. A malformed option changes
    // nothing and leaves the earlier server in place.
    if (parser.isSet(timeServer))
        SetTimeServer(parser.value(timeServer));
    if (parser.isSet(server) && !parser.value(server).trimmed().isEmpty())
        s.SrvHost = parser.value(server).trimmed();
    if (parser.isSet(port)) {
        bool ok = false;
        const int p = parser.value(port).toInt(&ok);
        // A port that is no number or lies outside 1 to 65535 is ignored, and the default stays.
        if (ok && p > 0 && p < 65536)
            s.SrvPort = p;
    }
    // The default site is already filled in by now, so an option given with empty text clears it.
    if (parser.isSet(site))
        s.SiteBaseUrl = parser.value(site).trimmed();
}

void showStartupError(const QString &text)
{
    QMessageBox::critical(nullptr, ApplicationTitle(), text);
}

} // namespace

// Must run before the other set-up steps: it overwrites its fields unconditionally and would undo
// values taken from config.ini or the command line. InitClientGlobals also needs the ClientVersion
// set here.
void InitSessionDefaults()
{
    Session &s = session();
    s.SrvActDbVer = 7;
    s.ClientBuild = 2023080701;
    s.SoftID = 9;
    s.ClientVersion = 9.2;
    s.SrvFlag = 0;
    s.SrvHost = QStringLiteral("127.0.0.1");
    s.SrvPort = 6092;
    s.SrvPwd.clear();
    s.UpdatePublicKey = BuiltInUpdatePublicKey();
    s.TimeServerHost = ProductSettings::TimeServer;
    s.TimeServerPort = 123;
    s.Connected = false;
    s.LoggedIn = false;
    s.ConCfgOwnWindow = true;
    s.LoginOwnWindow = true;
    s.CopyHeadSaleID = 0;
    s.CopyLineSaleID = 0;
    s.ColorQty = QColor(0, 0, 255);
    s.ColorPrice = QColor(255, 0, 0);
    s.ColorAmt = QColor(255, 140, 26);
    s.ColorCostPrice = QColor(255, 53, 154);
}

void InitClientGlobals()
{
    Session &s = session();
    // Dates and times are written one way whatever the desktop's regional settings.
    QLocale::setDefault(QLocale::c());
    s.DateSeparator = QLatin1Char('-');
    s.TimeSeparator = QLatin1Char(':');
    s.ShortDateFormat = QStringLiteral("yyyy-MM-dd");
    s.LongDateFormat = QStringLiteral("yyyy-MM-dd");
    s.ShortTimeFormat = QStringLiteral("hh:mm:ss");
    s.LongTimeFormat = QStringLiteral("hh:mm:ss");

    // One new GUID per call prefixes the three connection definition names below, so they differ
    // from those of another running client.
    const QString g = newGuid();
    s.WaitTextLoad = QStringLiteral("正在加载数据，请稍候......");
    s.WaitTextSave = QStringLiteral("正在保存数据，请稍候......");
    s.WaitTextDelete = QStringLiteral("正在删除数据，请稍候......");
    s.WaitTextGridCfg = QStringLiteral("正在配置表格，请稍候......");
    s.EmptyGridText = QStringLiteral("提示：当前没有可显示的数据！");
    // These three texts are filled only while empty, so a value set earlier survives.
    if (s.FooterCaption.isEmpty())
        s.FooterCaption = ProductSettings::FooterCaption;
    if (s.FooterNotice.isEmpty())
        s.FooterNotice = ProductSettings::FooterNotice;
    if (s.SiteBaseUrl.isEmpty())
        s.SiteBaseUrl = ProductSettings::SiteBaseUrl;

    const QString version = FormatVersion(s.ClientVersion);
    s.ConDefConCfg = g + QStringLiteral("_Pool_Clt_ConCfg_") + version;
    s.ConDefGridCfg = g + QStringLiteral("_Pool_Clt_GridCfg_") + version;
    s.ConDefPrintCfg = g + QStringLiteral("_Pool_Clt_PrintCfg_") + version;

    s.WaitTextConnect = QStringLiteral("正在连接服务器，请稍候......");
    s.WaitTextExit = QStringLiteral("正在退出系统，请稍候......");
}

// Applies config.ini over the defaults. Missing entries keep what the session has, and so does a
// time server that SetTimeServer rejects.
void ReadInstallationSettings()
{
    const QString key = ClientConfigIni::updatePublicKey();
    if (!key.isEmpty())
        session().UpdatePublicKey = key;
    const QString time = ClientConfigIni::timeServer();
    if (!time.isEmpty())
        SetTimeServer(time);
}

// Accepts "host" or "host:port" and writes to the session only once both parts are valid, so a
// false result leaves the former server untouched. "host:1123" gives port 1123 and "host" gives
// 123, while "host:", "host:0" and ":123" are refused.
bool SetTimeServer(const QString &text)
{
    const QString t = text.trimmed();
    QString host = t;
    int port = 123;
    const qsizetype colon = t.lastIndexOf(QLatin1Char(':'));
    if (colon >= 0) {
        bool ok = false;
        port = t.mid(colon + 1).toInt(&ok);
        if (!ok || port < 1 || port > 65535)
            return false;
        host = t.left(colon);
    }
    if (host.isEmpty() || host.contains(QLatin1Char(' ')))
        return false;
    session().TimeServerHost = host;
    session().TimeServerPort = port;
    return true;
}

QTranslator *InstallQtTranslations(QObject *owner)
{
    auto *qt = new QTranslator(owner);
    // The short circuit matters: the translator is installed only after its file has loaded. If
    // either step fails it is deleted here and the caller gets null; otherwise the owner deletes
    // it.
    if (!qt->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
                  QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(qt)) {
        delete qt;
        return nullptr;
    }
    return qt;
}

QString ApplicationTitle()
{
    const Session &s = session();
    return s.ProductTitle + FormatVersion(s.ClientVersion);
}

bool CheckSingleInstance()
{
    // A non-zero MoreSoft, set by hand, lets exactly the next start through.
    if (ClientConfigIni::moreSoft() != 0) {
        // Cleared before the start goes on, so the permission is used up even if a later step
        // fails. This path skips the acquire call altogether.
        ClientConfigIni::setMoreSoft(0);
        return true;
    }
    return SingleInstance::acquire(ApplicationTitle());
}

bool CheckLocalConfigFiles()
{
    const struct
    {
        const char *file;
        QString message;
    } files[] = {
        {"/cltconcfg.mdb", QStringLiteral("客户端连接配置文件丢失！")},
        {"/cltgridcfg.mdb", QStringLiteral("客户端表格配置文件丢失！")},
        {"/cltprintcfg.mdb", QStringLiteral("客户端打印配置文件丢失！")},
    };
    // Stops at the first file not found, so the operator sees one message even when several are
    // gone.
    for (const auto &f : files) {
        if (!QFileInfo::exists(session().AppDir + QLatin1String(f.file))) {
            ShowInfo(f.message);
            return false;
        }
    }
    return true;
}

bool CreateStartupDataModule()
{
    QString error;
    if (CreateDataModule(&error))
        return true;
    ShowInfo(QStringLiteral("系统启动失败！详细信息：") + error);
    return false;
}

// Gives the sign of server minus client without subtracting: server 2023080702 against client
// 2023080701 gives 1, which leads to the update window.
int CompareBuilds(int serverBuild, int clientBuild)
{
    if (serverBuild == clientBuild)
        return 0;
    return serverBuild > clientBuild ? 1 : -1;
}

void OpenUpdateAtStart()
{
    session().UpdateDlgMode = 2;
    WindowFactoryRegistry::instance().showModal(QStringLiteral("TFrm_PC_UpdateVer"), nullptr);
}

TFrm_Main *StartAfterLink()
{
    return StartAfterLink(nullptr);
}

// Returns the shown main window, which the caller must delete, or null when the program should
// end. A login dialog made ahead is used only when the builds match; on the other branches the
// unique_ptr destroys it unseen.
TFrm_Main *StartAfterLink(std::unique_ptr<TFrm_Clt_LoginUser> login)
{
    Session &s = session();
    switch (CompareBuilds(s.SrvBuild, s.ClientBuild)) {
    case 0: {
        // The overload without a dialog passes null, so one is made here.
        if (!login)
            login = std::make_unique<TFrm_Clt_LoginUser>(nullptr);
        login->setMode(1);
        // The address and machine texts are found beside the dialog once it is up; the login
        // waits for them.
        LoginIdentity::startAfterFirstPaint(login.get());
        login->exec();
        login.reset();
        LoginIdentity::finish();
        // Success is read from the session, not from the result of exec.
        if (!s.LoggedIn)
            return nullptr;
        // The navigation page's style sheet, script and pictures beside the page it writes;
        // only the main window shows that page, so the dialogs before it do not wait for them.
        QString navigatorError;
        // A failure is logged but does not stop the start.
        if (!NavigatorHtml::installFiles(s.AppDir, &navigatorError))
            WriteErrorLog(0, 0, 0, QStringLiteral("S_10000"), navigatorError);
        auto *main = new TFrm_Main(nullptr);
        // ClientMain deletes the window itself after the event loop; deletion on close would make
        // that a second delete.
        main->setAttribute(Qt::WA_DeleteOnClose, false);
        main->show();
        Frm_WaitLoading1 = new TFrm_WaitLoading1(main);
        return main;
    }
    case 1:
        OpenUpdateAtStart();
        return nullptr;
    default:
        ShowInfo(QStringLiteral(
            "您当前使用的客户端版本高于服务器版本，请使用在线升级或下载安装最新的服务器版本！"));
        return nullptr;
    }
}

// Each handled way out returns 0, including a refused start and a caught exception, so the exit
// code does not tell them apart. The application object is built before the try block and
// therefore still exists when a handler shows its message box.
int ClientMain(int argc, char **argv)
{
    // The font configuration loads beside the application's set-up; the first window waits.
    FontSetupAhead fonts;
    QApplication app(argc, argv);
    try {
        Session &s = session();
        InitSessionDefaults();
        InitClientGlobals();
        parseCommandLine(app);
        InstallQtTranslations(&app);
        QApplication::setApplicationDisplayName(QString());
        // Needs the version that InitSessionDefaults has set, since the title includes it.
        QApplication::setApplicationName(ApplicationTitle());
        // The dialogs before the main window close without ending the program.
        QApplication::setQuitOnLastWindowClosed(false);

        if (!CheckSingleInstance())
            return 0;
        if (!CheckLocalConfigFiles())
            return 0;
        s.LoginGuid = newGuid();
        if (!CreateStartupDataModule())
            return 0;

        // The login dialog is made while the connection dialog, painted, waits for its first
        // test's answer; a start that ends otherwise throws it away unseen.
        std::unique_ptr<TFrm_Clt_LoginUser> login;
        // The dialog below is the first window of a normal start, so the fonts must be ready here.
        fonts.wait();
        {
            TFrm_Clt_ConCfg connection(nullptr);
            connection.setMode(0);
            // The callback holds a reference to login, which is declared outside this block and so
            // outlives the dialog.
            AfterFirstPaint::run(&connection,
                                 [&login] { login = std::make_unique<TFrm_Clt_LoginUser>(nullptr); });
            connection.exec();
        }
        // The dialog reports its outcome through this session flag; closing it without a
        // connection ends the program quietly.
        if (!s.Connected)
            return 0;

        TFrm_Main *main = StartAfterLink(std::move(login));
        if (!main)
            return 0;
        // Closing the last window does not end this loop, as that was switched off above; it runs
        // until the application is told to quit.
        app.exec();
        // Workers of child windows finish their last steps before the windows go.
        WorkerRegistry::instance().waitForAll(30000);
        // The wait window is a child of the main window, which would delete it too. Deleting it
        // first and clearing the global pointer avoids a dangling pointer and a double delete.
        delete Frm_WaitLoading1;
        Frm_WaitLoading1 = nullptr;
        delete main;
        return 0;
    } catch (const std::exception &e) {
        showStartupError(QString::fromUtf8(e.what()));
    } catch (...) {
        showStartupError(QStringLiteral("未知错误"));
    }
    return 0;
}
