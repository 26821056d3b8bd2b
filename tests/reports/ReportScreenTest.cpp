#include "core/grid/GridCfgSeed.h"
#include "core/runtime/PrintBillRoute.h"
#include "platform/data/LocalDatabase.h"
#include "printing/PrintCfgTable.h"
#include "printing/PrintEngine.h"
#include "reports/ReportWindow.h"
#include "reports/ReportsWindowFactories.h"
#include "shell/TClt_DM1.h"
#include "tests/shell/MainWindowFixture.h"
#include "tests/support/GridTextCheck.h"
#include "tests/support/ScreenshotFolder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include "tests/support/QStringPrinter.h"

// The receipt reports as they open in the main window of a 1024×768 screen, from the ribbon,
// on the demo month with the account set's settings loaded as at a login.
namespace {

class ReportScreen : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        QString error;
        ASSERT_TRUE(GridCfgSeed::build(appDir.path() + QStringLiteral("/cltgridcfg.mdb"),
                                       GridCfgSeed::builtIn(), &error))
            << error.toStdString();
        ASSERT_TRUE(PrintCfgTable::createDatabase(appDir.path() + QStringLiteral("/cltprintcfg.mdb"), &error))
            << error.toStdString();
        session().ConDefConCfg.clear();
        session().ConDefGridCfg.clear();
        session().ConDefPrintCfg.clear();
        dm = std::make_unique<TClt_DM1>();
        ASSERT_TRUE(dm->startupError().isEmpty()) << dm->startupError().toStdString();
        RegisterReportsWindows(WindowFactoryRegistry::instance());
        SetPrintBillRoutine(&PrintBill);
        Clock::setFixed(QDateTime(QDate(2023, 8, 31), QTime(10, 0)));
    }
    void TearDown() override
    {
        WorkerRegistry::instance().waitForAll(30000);
        MainWindowFixture::TearDown();
        SetPrintBillRoutine({});
        dm.reset();
        LocalDatabase::disconnectThread();
    }

    ReportWindow *openAt1024(const char *command, const QString &caption)
    {
        openMain();
        // What a maximised main window keeps of a 1024×768 screen under a task bar and its
        // own title bar.
        main->resize(1024, 700);
        QCoreApplication::processEvents();
        session().MainClientWidth = main->mdiArea()->width();
        session().MainClientHeight = main->mdiArea()->height();
        EXPECT_TRUE(main->LoadAccountSettings());
        EXPECT_TRUE(main->runMainCommand(QLatin1String(command)));
        EXPECT_TRUE(WorkerRegistry::instance().waitForAll(30000));
        QCoreApplication::processEvents();
        return qobject_cast<ReportWindow *>(main->findChildWindow(caption));
    }

    // What of the window the operator cannot reach in the main window's work area.
    QStringList notShown(ReportWindow *w)
    {
        QStringList out;
        QWidget *area = main->mdiArea()->viewport();
        auto *footer = w->cxGDBTV_M->findChild<GridFooter *>();
        QList<QWidget *> parts{w->SpeedButton3, w->SpeedButton26, w->SpeedButton27,
                               w->SpeedButton2, w->SpBtClose,     w->CheckBox23,
                               footer};
        // The scroll bar where the columns are wider than the grid.
        if (w->cxGDBTV_M->horizontalScrollBar()->maximum() > 0)
            parts << w->cxGDBTV_M->horizontalScrollBar();
        for (QWidget *c : std::as_const(parts))
            if (!ShownWholeIn(c, area))
                out << (c ? c->objectName() + u' ' + c->metaObject()->className() : QStringLiteral("<none>"));
        return out;
    }

    std::unique_ptr<TClt_DM1> dm;
};

TEST_F(ReportScreen, TheReceiptDetailShowsItsValuesAndButtonsWholeAt1024x768)
{
    ReportWindow *w = openAt1024("B_J_Skmxtj", QStringLiteral("收款明细统计"));
    ASSERT_NE(w, nullptr);
    ASSERT_GT(w->cxGDBTV_M->recordCount(), 0);
    EXPECT_EQ(CutGridTexts(*w->cxGDBTV_M), QStringList());
    EXPECT_EQ(notShown(w), QStringList());
}

TEST_F(ReportScreen, TheReceiptSummaryShowsItsValuesAndButtonsWholeAt1024x768)
{
    ReportWindow *w = openAt1024("B_J_Skhztj", QStringLiteral("收款汇总统计"));
    ASSERT_NE(w, nullptr);
    // By month, and by customer within the month.
    for (int grouped = 0; grouped < 2; ++grouped) {
        if (grouped) {
            w->setRadioIndex(2);
            w->CheckBox23->click();
            ASSERT_TRUE(WorkerRegistry::instance().waitForAll(30000));
            QCoreApplication::processEvents();
        }
        ASSERT_GT(w->cxGDBTV_M->recordCount(), 0) << grouped;
        EXPECT_EQ(CutGridTexts(*w->cxGDBTV_M), QStringList()) << grouped;
        EXPECT_EQ(notShown(w), QStringList()) << grouped;
    }
}

// Each filter row of the first tab, box, caption and value, stands whole in the panel the
// operator sees, the note state row at its foot included; none hides behind another.
TEST_F(ReportScreen, TheSalesSummaryConditionsShowEachRowWholeAt1024x768)
{
    ReportWindow *w = openAt1024("B_J_Shhztj", QStringLiteral("送货汇总统计"));
    ASSERT_NE(w, nullptr);
    auto *conditions = w->findChild<QScrollArea *>(QStringLiteral("PL_Conditions"));
    ASSERT_NE(conditions, nullptr);
    ASSERT_EQ(w->PageControl1->currentIndex(), 0);
    ASSERT_NE(w->Box_BillState, nullptr);
    QStringList cut;
    QList<QRect> placed;
    for (QWidget *c : w->GridPanel1->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!c->isVisibleTo(w->GridPanel1))
            continue;
        if (!ShownWholeIn(c, conditions->viewport()))
            cut << c->objectName();
        const QRect r(c->mapTo(w, QPoint(0, 0)), c->size());
        for (const QRect &o : std::as_const(placed))
            if (o.intersects(r))
                cut << c->objectName() + QStringLiteral(" overlaps");
        placed << r;
    }
    EXPECT_EQ(cut, QStringList());
    EXPECT_TRUE(ShownWholeIn(w->Box_BillState, conditions->viewport()));
    EXPECT_TRUE(ShownWholeIn(w->RadioGroup1, main->mdiArea()->viewport()));
    EXPECT_EQ(notShown(w), QStringList());
}

// The main window at 1024×768 opens each receipt report (the summary by customer within the
// month) and the sales summary with demo data and draws at its size. With
// DELIVERY_SCREENSHOT_DIR set (under Xvfb, QT_QPA_PLATFORM=xcb) their pictures are kept
// there as charge-detail-main-1024.png, charge-total-main-1024.png and
// sale-total-main-1024.png.
TEST_F(ReportScreen, Screenshots)
{
    ScreenshotFolder shots = ScreenshotFolder::fromFolderVariable("DELIVERY_SCREENSHOT_DIR");
    ASSERT_NE(openAt1024("B_J_Skmxtj", QStringLiteral("收款明细统计")), nullptr);
    shots.take(main.get(), QStringLiteral("charge-detail-main-1024"));
    WorkerRegistry::instance().waitForAll(30000);
    main.reset();
    ReportWindow *w = openAt1024("B_J_Skhztj", QStringLiteral("收款汇总统计"));
    ASSERT_NE(w, nullptr);
    w->setRadioIndex(2);
    w->CheckBox23->click();
    ASSERT_TRUE(WorkerRegistry::instance().waitForAll(30000));
    shots.take(main.get(), QStringLiteral("charge-total-main-1024"));
    WorkerRegistry::instance().waitForAll(30000);
    main.reset();
    ASSERT_NE(openAt1024("B_J_Shhztj", QStringLiteral("送货汇总统计")), nullptr);
    shots.take(main.get(), QStringLiteral("sale-total-main-1024"));
}

} // namespace
