/*
 * Builds the client's data module in a throw-away program folder and checks what its constructor
 * sets up and what its destructor takes back. The fixture points the shared session at that folder
 * and lays down a seeded grid database and two empty ones; a test then creates a TClt_DM1 and
 * reads the outcome from its members, the session fields, the files and the global Clt_DM1.
 * Session and Clt_DM1 outlive a single test, so the fixture resets the session fields and the
 * modules are destroyed before a test ends.
 */
#include "core/grid/ColumnSettings.h"
#include "core/grid/GridCfgSeed.h"
#include "core/session/Session.h"
#include "platform/data/LocalDatabase.h"
#include "platform/widgets/IniTranslator.h"
#include "shell/DataModuleAccess.h"
#include "shell/TClt_DM1.h"

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

// The data module in a fresh program folder holding the three local databases.
namespace {

class DataModule : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no module starts in a
        // half-made folder.
        ASSERT_TRUE(dir.isValid());
        Session &s = session();
        s.AppDir = dir.path();
        s.SiteBaseUrl = QStringLiteral("http://site.example");
        // The module keeps connection names that are already set, so names left by an earlier test
        // would be taken over unless emptied here.
        s.ConDefConCfg.clear();
        s.ConDefGridCfg.clear();
        s.ConDefPrintCfg.clear();
        // Starts as false so that the true seen after construction can only have come from the
        // module.
        s.SkipUpgrader = false;
        QString error;
        // This database needs real rows, because the thread test loads grid columns from it.
        ASSERT_TRUE(GridCfgSeed::build(path("cltgridcfg.mdb"), GridCfgSeed::builtIn(), &error))
            << error.toStdString();
        // SQLite takes a zero-length file as a valid empty database, so these two open without any
        // content.
        touch("cltprintcfg.mdb", "");
        touch("cltconcfg.mdb", "");
    }

    QString path(const char *name) const { return dir.path() + QLatin1Char('/') + QLatin1String(name); }
    // WriteOnly truncates, so a second call for the same name replaces the content. The assertion
    // leaves only this helper, though the test is still marked as failed.
    void touch(const char *name, const QByteArray &content)
    {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }

    // Removes the folder when the fixture is destroyed, which is after the modules local to a test
    // body are gone.
    QTemporaryDir dir;
};

TEST_F(DataModule, ItsClientsHaveTheProtocolTimeOuts)
{
    TClt_DM1 dm;
    ASSERT_TRUE(dm.startupError().isEmpty()) << dm.startupError().toStdString();
    for (const HttpClient *c :
         {&dm.NHP_GridCfg, &dm.NHP_LabelCfg, &dm.NHP_Treeview, &dm.NHP_GoodsPrice, &dm.NHP_Print}) {
        EXPECT_EQ(c->connectTimeoutMs(), 5000);
        EXPECT_EQ(c->responseTimeoutMs(), 30000);
    }
    // The constructor publishes the module and hands its own two tables to the column settings;
    // comparing addresses shows that these are the same objects, not copies.
    EXPECT_EQ(Clt_DM1, &dm);
    EXPECT_EQ(ColumnSettingsGridTable(), &dm.FDM_GridCfg);
    EXPECT_EQ(ColumnSettingsLabelTable(), &dm.FDM_LabelCfg);
}

TEST_F(DataModule, PreparesTheUpdatePathsAndRemovesALeftOverUpgrader)
{
    // Both files must be there before the constructor runs, since that is where they are removed.
    touch("ZqvUpgrader.exe", "old program");
    touch("ZqvUpgrader.exe.sig", "its signature");
    {
        TClt_DM1 dm;
        const Session &s = session();
        EXPECT_FALSE(QFile::exists(path("ZqvUpgrader.exe")));
        EXPECT_FALSE(QFile::exists(path("ZqvUpgrader.exe.sig")));
        EXPECT_EQ(s.UpgraderPath, path("ZqvUpgrader.exe"));
        EXPECT_EQ(s.UpdateSerial, 18);
        EXPECT_TRUE(s.SkipUpgrader);
        // The address is SiteBaseUrl, which has no trailing slash, followed by a path that begins
        // with one.
        EXPECT_EQ(s.UpdateExeUrl,
                  QStringLiteral("http://site.example/down/upload/soft/x86/9.2/c/cltupdate.exe"));
        EXPECT_EQ(s.UpdateIniUrl, QStringLiteral("http://site.example/down/upload/soft/x86/9.2/c/clt.ini"));
        EXPECT_TRUE(dm.ExportKeyField.isEmpty());
    }
    // The destructor has run by now. It has to withdraw the module and both tables, or these
    // globals would point at freed memory.
    EXPECT_EQ(Clt_DM1, nullptr);
    EXPECT_EQ(ColumnSettingsGridTable(), nullptr);
}

TEST_F(DataModule, RegistersTheThreeLocalDatabasesOfThisRun)
{
    TClt_DM1 dm;
    const Session &s = session();
    // 38 characters is the length of a GUID in braces: 32 hex digits, 4 hyphens and 2 braces. The
    // three names must share this one prefix.
    const QString g = s.ConDefGridCfg.left(38);
    EXPECT_TRUE(g.startsWith(QLatin1Char('{')) && g.endsWith(QLatin1Char('}'))) << g.toStdString();
    EXPECT_EQ(s.ConDefConCfg, g + QStringLiteral("_Pool_Clt_ConCfg_9.2"));
    EXPECT_EQ(s.ConDefGridCfg, g + QStringLiteral("_Pool_Clt_GridCfg_9.2"));
    EXPECT_EQ(s.ConDefPrintCfg, g + QStringLiteral("_Pool_Clt_PrintCfg_9.2"));
    EXPECT_EQ(LocalDatabase::fileOf(s.ConDefConCfg), path("cltconcfg.mdb"));
    EXPECT_EQ(LocalDatabase::fileOf(s.ConDefGridCfg), path("cltgridcfg.mdb"));
    EXPECT_EQ(LocalDatabase::fileOf(s.ConDefPrintCfg), path("cltprintcfg.mdb"));
    // Kept to show below that registering under a new name drops the old definition instead of
    // leaving two names for one file.
    const QString oldGrid = s.ConDefGridCfg;
    EXPECT_TRUE(dm.Con_Print.isOpen());

    // Names the start-up made are kept.
    session().ConDefGridCfg = QStringLiteral("{G}_Pool_Clt_GridCfg_9.2");
    dm.RegisterConnectionDefs();
    EXPECT_EQ(LocalDatabase::fileOf(QStringLiteral("{G}_Pool_Clt_GridCfg_9.2")), path("cltgridcfg.mdb"));
    EXPECT_FALSE(LocalDatabase::isDefined(oldGrid));
}

TEST_F(DataModule, APrintStyleFileThatIsNoDatabaseFailsTheStart)
{
    // Replaces the empty file of SetUp. Unlike an empty file, text is no SQLite header, so the
    // start has to report an error and leave no usable connection.
    touch("cltprintcfg.mdb", "plain text, not a database\n");
    TClt_DM1 dm;
    EXPECT_FALSE(dm.startupError().isEmpty());
    EXPECT_FALSE(dm.Con_Print.isValid());

    // SQLite normally creates a file that is missing when it is opened. The last check shows that
    // the module reports the loss and does not leave a new empty database behind.
    QFile::remove(path("cltprintcfg.mdb"));
    TClt_DM1 missing;
    EXPECT_FALSE(missing.startupError().isEmpty());
    EXPECT_FALSE(QFile::exists(path("cltprintcfg.mdb")));
}

TEST_F(DataModule, TheLocalConnectionsWorkFromTwoThreads)
{
    // Qt allows a database connection to be used only in the thread that created it, so each
    // worker needs one of its own, apart from the module's.
    TClt_DM1 dm;
    ASSERT_TRUE(dm.startupError().isEmpty());
    // Both threads load at the same time, each on a connection of its own.
    std::atomic<int> ready{0};
    MemTable tables[2];
    QString connectionNames[2];
    auto work = [&](int i, const QString &grid) {
        // A small barrier: each thread counts itself in and spins until both have, so that the
        // loads overlap instead of running one after the other.
        ++ready;
        while (ready < 2)
            std::this_thread::yield();
        for (int round = 0; round < 20; ++round)
            LoadDefaultGridColumns(tables[i], grid, true);
        // Asked for inside the worker, because the connection returned depends on the calling
        // thread.
        connectionNames[i] = LocalDatabase::connection(session().ConDefGridCfg).connectionName();
    };
    std::thread a(work, 0, QStringLiteral("送货查询主项"));
    std::thread b(work, 1, QStringLiteral("客户目录主项"));
    // The workers write tables and names without a lock; reading them is in order only after both
    // joins.
    a.join();
    b.join();
    EXPECT_GT(tables[0].rowCount(), 10);
    EXPECT_GT(tables[1].rowCount(), 10);
    EXPECT_EQ(tables[0].fieldValue(QStringLiteral("gridname")).toString(), QStringLiteral("送货查询主项"));
    EXPECT_EQ(tables[1].fieldValue(QStringLiteral("gridname")).toString(), QStringLiteral("客户目录主项"));
    EXPECT_FALSE(connectionNames[0].isEmpty());
    EXPECT_NE(connectionNames[0], connectionNames[1]);
    // The UI thread's print-style connection is untouched by the workers.
    QSqlQuery q(dm.Con_Print);
    EXPECT_TRUE(q.exec(QStringLiteral("select count(*) from sqlite_master")));
}

TEST_F(DataModule, DrawsItsImageListsAndStyles)
{
    TClt_DM1 dm;
    EXPECT_EQ(dm.cxImgs_BillStatus.size(), 10);
    EXPECT_EQ(dm.cxImgs_PrintStatus.size(), 2);
    EXPECT_EQ(dm.cxImgs_BillSource.size(), 2);
    for (const auto *list : {&dm.cxImgs_BillStatus, &dm.cxImgs_PrintStatus, &dm.cxImgs_BillSource})
        for (const QPixmap &p : *list) {
            EXPECT_EQ(p.size(), QSize(24, 24));
            const QImage image = p.toImage();
            EXPECT_NE(image.pixelColor(12, 12).alpha(), 0); // something is drawn
        }
    // Two neighbouring states must differ, which one picture drawn for every state would not pass.
    EXPECT_NE(dm.cxImgs_BillStatus[1].toImage(), dm.cxImgs_BillStatus[2].toImage());

    EXPECT_EQ(dm.Style_Selection.background, QColor(Qt::yellow));
    EXPECT_EQ(dm.Style_Selection.text, QColor(128, 0, 0));
    EXPECT_TRUE(dm.Style_Selection.font.bold());
    EXPECT_EQ(dm.Style_GroupSummary.background, QColor(255, 255, 128));
    // An invalid QColor means that the style sets no background of its own.
    EXPECT_FALSE(dm.Style_ContentEven.background.isValid());
    EXPECT_EQ(dm.Style_Content.font.family(), QStringLiteral("Tahoma"));
    // Qt returns -1 here for a font sized in points, so 15 also shows that the size was given in
    // pixels.
    EXPECT_EQ(dm.Style_Content.font.pixelSize(), 15);
    EXPECT_EQ(TClt_DM1::reportFunctions().size(), 3);
}

TEST_F(DataModule, UsesTheLocalizerFileOnlyWhenItExists)
{
    {
        TClt_DM1 dm;
        EXPECT_FALSE(dm.cxLocalizer1.Active);
    }
    // Written after the first module is gone, because the file is looked for during construction.
    touch("Res_DevChs.ini", "[2052]\n");
    TClt_DM1 dm;
    EXPECT_TRUE(dm.cxLocalizer1.Active);
    EXPECT_EQ(dm.cxLocalizer1.Locale, 2052);
    EXPECT_EQ(dm.cxLocalizer1.FileName, path("Res_DevChs.ini"));
}

// A small file: its texts for 2052 reach the controls it names, another locale's and
// another class's do not; without the module they are gone again.
TEST_F(DataModule, TheLocalizerFilesTextsReachTheControlsItNames)
{
    QLineEdit edit;
    auto firstActionText = [&edit] {
        // The caller owns the menu. A new one is made on each call since the texts are translated
        // while the menu is built.
        std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
        for (QAction *a : menu->actions())
            if (!a->isSeparator())
                return a->text().section(QLatin1Char('\t'), 0, 0); // without the short-cut
        return QString();
    };
    const QString builtIn = firstActionText();
    touch("Res_DevChs.ini", "\xEF\xBB\xBF; the controls' own texts\n"
                            "[1033]\nQLineEdit|&Undo=wrong locale\n"
                            "[2052]\nQLineEdit|&Undo=撤消输入(&U)\nQLineEdit|Select All=全部选中\n"
                            "QTextEdit|&Undo=not this class\nQDialogButtonBox|Apply=应用=立即\n");
    {
        TClt_DM1 dm;
        ASSERT_NE(dm.localizerTexts(), nullptr);
        // Section 2052 has four entries: two for QLineEdit, one for QTextEdit and one for
        // QDialogButtonBox. The entry under 1033 is not counted.
        EXPECT_EQ(dm.localizerTexts()->count(), 4);
        EXPECT_EQ(firstActionText(), QStringLiteral("撤消输入(&U)"));
        EXPECT_EQ(QCoreApplication::translate("QLineEdit", "Select All"), QStringLiteral("全部选中"));
        // The line splits at its first equals sign after the key, so the second one stays part of
        // the text.
        EXPECT_EQ(QCoreApplication::translate("QDialogButtonBox", "Apply"), QStringLiteral("应用=立即"));
        // QTextEdit has no entry for this text and must not borrow QLineEdit's; Qt then returns
        // the source text.
        EXPECT_EQ(QCoreApplication::translate("QTextEdit", "Select All"), QStringLiteral("Select All"));
    }
    EXPECT_EQ(firstActionText(), builtIn);
}

} // namespace

namespace {

TEST_F(DataModule, CreateDataModuleMakesTheSharedInstanceAndReadsTheCurrentCaption)
{
    QString error;
    ASSERT_TRUE(CreateDataModule(&error)) << error.toStdString();
    ASSERT_NE(Clt_DM1, nullptr);
    TClt_DM1 *first = Clt_DM1;
    EXPECT_TRUE(CreateDataModule(&error)); // once per run
    EXPECT_EQ(Clt_DM1, first);
    // With no row loaded the caption is empty rather than an error.
    EXPECT_TRUE(CurrentColCaption().isEmpty());

    Clt_DM1->FDM_GridCfg.setColumns(
        {MemColumn::make(QStringLiteral("m_colcaption"), FieldDataType::WideString, 50)});
    Clt_DM1->FDM_GridCfg.addLoadedRow();
    Clt_DM1->FDM_GridCfg.setLoadedText(0, QStringLiteral("客户名称"));
    Clt_DM1->FDM_GridCfg.open();
    EXPECT_EQ(CurrentColCaption(), QStringLiteral("客户名称"));
    // The shared instance is deleted by hand; its destructor sets Clt_DM1 back to null, so a later
    // CreateDataModule builds a new one.
    delete Clt_DM1;
    EXPECT_EQ(Clt_DM1, nullptr);
}

TEST_F(DataModule, CreateDataModuleReportsWhyItCannotStart)
{
    QFile::remove(path("cltprintcfg.mdb"));
    QString error;
    EXPECT_FALSE(CreateDataModule(&error));
    EXPECT_FALSE(error.isEmpty());
    // Works whether or not the failed start left an instance, as deleting null does nothing.
    delete Clt_DM1;
}

} // namespace
