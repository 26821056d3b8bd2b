/*
 * Sets up what the windows share: request timeouts, grid styles, state images, database
 * definitions, the print connection, control texts and report functions, nearly all in one pass of
 * the constructor. The order matters there, since the definitions must be registered before the
 * print database is opened by its name. The destructor takes the translator out, closes the
 * connections, drops their definitions and clears the global registrations. Apart from the
 * instance, a mutex, an owner and a depth counter let one thread at a time hold the print objects.
 */
#include "shell/TClt_DM1.h"

#include "platform/widgets/IniTranslator.h"

#include "core/numbers/ChineseAmount.h"
#include "core/runtime/Clock.h"
#include "core/grid/ColumnSettings.h"
#include "core/grid/GridStateImages.h"
#include "core/session/Session.h"
#include "core/session/SharedUtils.h"
#include "core/protocol/UpdateCheck.h"
#include "platform/data/LocalDatabase.h"
#include "shell/StartPictures.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QMutex>
#include <QPalette>
#include <QThread>
#include <QUuid>

TClt_DM1 *Clt_DM1 = nullptr;

namespace {

TClt_DM1::GridStyle style(const QColor &background, const QColor &text, bool bold = false)
{
    TClt_DM1::GridStyle s;
    s.font = QFont(QStringLiteral("Tahoma"));
    s.font.setPixelSize(15);
    s.font.setBold(bold);
    s.background = background;
    s.text = text;
    return s;
}

} // namespace

TClt_DM1::TClt_DM1(QObject *owner) : QObject(owner)
{
    setObjectName(QStringLiteral("Clt_DM1"));
    Session &s = session();

    for (HttpClient *client : {&NHP_GridCfg, &NHP_LabelCfg, &NHP_Treeview, &NHP_GoodsPrice, &NHP_Print}) {
        client->setTimeouts(HttpClient::kConnectMs, HttpClient::kResponseMs);
        client->setJsonHeaders(true);
    }
    makeStyles();
    makeImageLists();
    // The first instance alone hands out pointers to its tables, which is why the destructor sets
    // them back to null. A further module works on its own members and leaves these registrations
    // as they are.
    if (!Clt_DM1) {
        Clt_DM1 = this;
        SetColumnSettingsTables(&FDM_GridCfg, &NHP_GridCfg, &FDM_LabelCfg, &NHP_LabelCfg);
        SetGridStateImages(cxImgs_BillStatus, cxImgs_PrintStatus, cxImgs_BillSource);
    }

    ExportKeyField.clear();
    s.SkipUpgrader = true;

    // A program left by an earlier update, and its signature; the next download writes both anew.
    s.UpgraderPath = s.AppDir + QStringLiteral("/ZqvUpgrader.exe");
    for (const QString &left : {s.UpgraderPath, UpdateSignaturePath(s.UpgraderPath)}) {
        if (QFile::exists(left))
            QFile::remove(left);
    }

    const QString version = FormatVersion(s.ClientVersion);
    s.UpdateSerial = 18;
    s.UpdateExeUrl = s.SiteBaseUrl + QStringLiteral("/down/upload/soft/x86/") + version +
                     QStringLiteral("/c/cltupdate.exe");
    s.UpdateIniUrl =
        s.SiteBaseUrl + QStringLiteral("/down/upload/soft/x86/") + version + QStringLiteral("/c/clt.ini");

    // Has to come before the print connection below, which is opened by the name this call fills
    // in and defines.
    RegisterConnectionDefs();

    // The query is dropped before its connection, and both before the disconnect: Qt expects no
    // query or connection copy to be in use when a named connection is removed.
    Query_Print = QSqlQuery();
    Con_Print = QSqlDatabase();
    LocalDatabase::disconnect(s.ConDefPrintCfg);
    QString error;
    Con_Print = LocalDatabase::connection(s.ConDefPrintCfg, &error);
    // The constructor does not throw when the connection fails; it keeps the text for
    // startupError() and carries on with the rest of the set-up.
    if (Con_Print.isValid())
        Query_Print = QSqlQuery(Con_Print);
    else
        m_startupError = error;

    const QString localizerFile = s.AppDir + QStringLiteral("/Res_DevChs.ini");
    if (QFile::exists(localizerFile)) {
        cxLocalizer1.FileName = localizerFile;
        cxLocalizer1.Active = true;
        cxLocalizer1.Locale = 2052;
        // Its texts for locale 2052 replace the controls' own; a file that cannot be read
        // leaves them as they are.
        auto *texts = new IniTranslator(this);
        if (texts->loadFile(localizerFile, cxLocalizer1.Locale) && QCoreApplication::instance())
            QCoreApplication::installTranslator(texts);
        m_localizerTexts = texts;
    }

    DataModuleCreate();
}

TClt_DM1::~TClt_DM1()
{
    // The translator is a child of this object and still alive here, because QObject deletes its
    // children after this body has run.
    if (m_localizerTexts && QCoreApplication::instance())
        QCoreApplication::removeTranslator(m_localizerTexts);
    // The connections close first, while the names in m_definitions are still defined.
    CloseLocalDatabases();
    for (const QString &name : std::as_const(m_definitions))
        LocalDatabase::undefine(name);
    if (Clt_DM1 == this) {
        SetColumnSettingsTables(nullptr, nullptr, nullptr, nullptr);
        Clt_DM1 = nullptr;
    }
}

// Can be called again: the names defined last time are undefined first, so a changed name leaves
// no stale definition behind.
void TClt_DM1::RegisterConnectionDefs()
{
    Session &s = session();
    for (const QString &name : std::as_const(m_definitions))
        LocalDatabase::undefine(name);
    m_definitions.clear();

    // The start-up names the definitions; a module made without it still gets names of
    // its own run rather than three empty, colliding ones.
    const QString g = QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
    const QString version = FormatVersion(s.ClientVersion);
    // A name already set is kept. An empty one becomes the GUID in braces, the kind and the
    // version; the kind keeps the three apart, as they share one GUID.
    for (const auto &[name, kind] : {std::pair{&s.ConDefConCfg, "_Pool_Clt_ConCfg_"},
                                     {&s.ConDefGridCfg, "_Pool_Clt_GridCfg_"},
                                     {&s.ConDefPrintCfg, "_Pool_Clt_PrintCfg_"}})
        if (name->isEmpty())
            *name = g + QLatin1String(kind) + version;
    const std::pair<QString, QString> defs[] = {
        {s.ConDefConCfg, QStringLiteral("/cltconcfg.mdb")},
        {s.ConDefGridCfg, QStringLiteral("/cltgridcfg.mdb")},
        {s.ConDefPrintCfg, QStringLiteral("/cltprintcfg.mdb")},
    };
    for (const auto &[name, file] : defs) {
        LocalDatabase::define(name, s.AppDir + file);
        m_definitions << name;
    }
}

void TClt_DM1::DataModuleCreate()
{
    MemTable *tables[] = {&FDM_Print1, &FDM_Print2, &FDM_Print3, &FDM_Print4, &FDM_Print5};
    // The dataset names count from 1 and the array from 0: tables[0] is served as "frxDBDataset1",
    // tables[4] as "frxDBDataset5".
    for (int i = 0; i < 5; ++i)
        frxReport1.setDataset(QStringLiteral("frxDBDataset%1").arg(i + 1), tables[i]);
    frxReport1.setClock([] { return Clock::now(); });
    // Runs parallel to reportFunctions(): entry i of both belongs to the same function. A new
    // function needs a place in both lists and a branch in frxReport1UserFunction, else it yields
    // an invalid value.
    static const char *const names[] = {"AmtToCN", "NumToCN", "AmtToNum"};
    const QList<ReportFunction> &functions = reportFunctions();
    for (int i = 0; i < functions.size(); ++i) {
        const QString name = QLatin1String(names[i]);
        frxReport1.functions().add(
            name, [name](const QVariantList &params) { return frxReport1UserFunction(name, params); },
            functions[i].declaration, functions[i].category, functions[i].description);
    }
}

QVariant TClt_DM1::frxReport1UserFunction(const QString &name, const QVariantList &params)
{
    // A parameter the template left out reads as an invalid QVariant, which converts to 0 or an
    // empty string, so AmtToCN without an argument is worked out for 0.
    const auto param = [&](int i) { return i < params.size() ? params[i] : QVariant(); };
    if (name.compare(QLatin1String("AmtToCN"), Qt::CaseInsensitive) == 0)
        return AmtToCN(param(0).toDouble());
    if (name.compare(QLatin1String("NumToCN"), Qt::CaseInsensitive) == 0)
        return NumToCN(param(0).toString());
    if (name.compare(QLatin1String("AmtToNum"), Qt::CaseInsensitive) == 0)
        return AmtToNum(param(0).toInt(), param(1).toDouble());
    return {};
}

namespace {
// The thread that holds the print objects, and how many uses of it are open: an export
// that holds them prints each bill through the engine, which asks again on the same thread.
QMutex printUseMutex;
Qt::HANDLE printUseOwner = nullptr;
int printUseDepth = 0;
} // namespace

// Does not wait: a second thread gets false at once. Each true must be paired with one endPrintUse
// on the same thread; a thread that asks twice stands at depth 2 and frees the objects with its
// second end.
bool TClt_DM1::tryBeginPrintUse()
{
    QMutexLocker lock(&printUseMutex);
    const Qt::HANDLE me = QThread::currentThreadId();
    if (printUseDepth > 0 && printUseOwner != me)
        return false;
    printUseOwner = me;
    ++printUseDepth;
    return true;
}

void TClt_DM1::endPrintUse()
{
    QMutexLocker lock(&printUseMutex);
    // The decrement stands last in the condition, so a call from a thread that is not the holder,
    // or with nothing held, leaves the depth alone. The owner is cleared only when the depth
    // reaches 0.
    if (printUseDepth > 0 && printUseOwner == QThread::currentThreadId() && --printUseDepth == 0)
        printUseOwner = nullptr;
}

bool TClt_DM1::printInUse()
{
    // The answer can be out of date once the lock is released; to claim the objects, rely on the
    // result of tryBeginPrintUse.
    QMutexLocker lock(&printUseMutex);
    return printUseDepth > 0;
}

const QList<TClt_DM1::ReportFunction> &TClt_DM1::reportFunctions()
{
    static const QList<ReportFunction> functions{
        {QStringLiteral("function AmtToCN(dAmt: Double): String;"), QStringLiteral("小写金额转大写"),
         QStringLiteral("小写金额转大写的函数")},
        {QStringLiteral("function NumToCN(sTmp: String): String;"), QStringLiteral("数字转大写"),
         QStringLiteral("数字转大写的函数")},
        {QStringLiteral("function AmtToNum(iFlag: Integer,dMoney: Double): String;"),
         QStringLiteral("金额转数字"), QStringLiteral("金额转数字的函数")},
    };
    return functions;
}

// m_definitions is kept, so the names stay defined and can be connected again; the destructor and
// RegisterConnectionDefs are what undefine them.
void TClt_DM1::CloseLocalDatabases()
{
    Query_Print = QSqlQuery();
    Con_Print = QSqlDatabase();
    for (const QString &name : std::as_const(m_definitions))
        LocalDatabase::disconnect(name);
}

void TClt_DM1::makeStyles()
{
    // The palette is read once, when the module is made; a later change of the system colours does
    // not reach these styles.
    const QPalette pal = QApplication::palette();
    const QColor window = pal.color(QPalette::Base);
    const QColor windowText = pal.color(QPalette::Text);
    Style_Content = style(window, windowText);
    Style_ContentEven = style(QColor(), windowText);
    Style_ContentOdd = style(pal.color(QPalette::ToolTipBase), windowText);
    Style_Selection = style(QColor(Qt::yellow), QColor(128, 0, 0), true);
    Style_Header = style(QColor(), windowText);
    Style_Footer = style(window, QColor(Qt::red), true);
    Style_Group = style(window, QColor(Qt::blue), true);
    Style_GroupSummary = style(QColor(255, 255, 128), QColor(255, 0, 255), true);
    Style_Background = style(window, QColor());
}

void TClt_DM1::makeImageLists()
{
    // A picture's place in its list is its state number, so a missing number ends the list there
    // and leaves the higher states without an image.
    cxImgs_BillStatus = StartPictures::list(StartPictures::kBillStatus);
    cxImgs_PrintStatus = StartPictures::list(StartPictures::kPrintStatus);
    cxImgs_BillSource = StartPictures::list(StartPictures::kBillSource);
}
