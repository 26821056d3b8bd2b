#pragma once

#include <QString>

#include <atomic>

// The process-wide session values every part of the client reads: where the program
// lives, which server it talks to, who is logged in. Written on the UI thread or by the
// worker of a modal dialog; read freely by workers.
struct Session
{
    // Program and build
    QString AppDir;
    QString ProductTitle = QStringLiteral("送货单管理系统");
    int ClientBuild = 2023080701;
    double ClientVersion = 9.2;
    int SoftID = 9;
    QString SiteBaseUrl;
    int UpdateSerial = 18;
    QString UpdatePublicKey; // Ed25519 key of the update programs' signer, Base64 text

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

    // Login and operator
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

    // Update
    QString UpdateVersion;
    QString UpdateTitle;
    QString UpdateContent;
    QString UpdateExeUrl;
    QString UpdateIniUrl;
    QString UpgraderPath;
    bool SkipUpgrader = true;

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
