#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class QObject;
class QTranslator;
class TFrm_Clt_LoginUser;
class TFrm_Main;

// The start of the client: session values, fixed formats, one instance per user session,
// the local files, the data module, the connection dialog, the build comparison, the
// login and the main window, then the message loop. Returns 0 in every case.
int ClientMain(int argc, char **argv);

// The steps of the start, in the order ClientMain runs them.

// The session's initial values of a new run (build, version, connection defaults, the
// dialogs' own-window flags, the bill hand-over values).
void InitSessionDefaults();
// Fixed date and time formats, the fixed texts, the names of the local database
// definitions.
void InitClientGlobals();
// The installation's settings in config.ini over the built-in defaults: the update key
// ([Update] PublicKey) and the network time server ([Time] Server). Needs AppDir.
void ReadInstallationSettings();
// "host" or "host:port" into the session's network time server; false for a text that is
// neither (the session keeps its server).
bool SetTimeServer(const QString &text);
// Qt's own Chinese texts for its standard dialogs (file, print, page set-up) and controls,
// from the translations the Qt installation carries; nullptr when there are none.
QTranslator *InstallQtTranslations(QObject *owner);
// The application title: ProductTitle followed by the version ("9.2").
QString ApplicationTitle();
// True when this process may run: config.ini [Other] "MoreSoft" non-zero (then written
// back as 0) or no other client of the same title runs.
bool CheckSingleInstance();
// True when the three local databases stand in the program folder; otherwise shows the
// message of the first one missing.
bool CheckLocalConfigFiles();
// Makes the data module; false after showing "系统启动失败！详细信息：" and the reason.
bool CreateStartupDataModule();
// What the start does once the link stands: 0 same build (login), 1 the server is newer
// (online update), -1 the client is newer (the version message).
int CompareBuilds(int serverBuild, int clientBuild);
// The online-update dialog in start-up mode, when the program has one.
void OpenUpdateAtStart();
// What follows a link that stands, by the build comparison: the login (mode 1) and, when
// it succeeds, the main window with the wait window, shown, for the message loop; the
// online update in start-up mode; or the message that the client is newer. Nothing is
// returned when the program ends here.
TFrm_Main *StartAfterLink();
// The same with the login dialog made ahead (none: made here); freed whichever way it goes.
TFrm_Main *StartAfterLink(std::unique_ptr<TFrm_Clt_LoginUser> login);

// The build settings of the product, replaceable on the command line.
namespace ProductSettings {
inline const QString FooterCaption = QStringLiteral("版权所有 © 送货单管理系统  保留所有权利");
inline const QString FooterNotice =
    QStringLiteral("本软件受著作权法保护。未经权利人书面许可，任何单位和个人不得复制、修改、传播或用于"
                   "商业用途。\r\n\r\n送货单管理系统 版权所有，保留所有权利。");
inline const QString SiteBaseUrl = QStringLiteral("http://127.0.0.1:6092");
// A public SNTP server; an installation names its own in config.ini.
inline const QString TimeServer = QStringLiteral("ntp.aliyun.com");
} // namespace ProductSettings
