#include "core/session/AccountSettings.h"
#include "documents/TFrm_Clt_HistoryPrice1.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportPreview.h"
#include "printing/PrintCfgTable.h"
#include "printing/PrintOutputHooks.h"
#include "tests/documents/SaleQueryFixture.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>

namespace {

// Not a check: with DELIVERY_SCREENSHOT_PNG set (under Xvfb, QT_QPA_PLATFORM=xcb) it shows
// the delivery-note query on this month's demo notes, two of them ticked, and saves a
// picture of the main window there ("<name>.png"), and of the price history of a demo
// line ("<name>-history.png"), and of the print preview of a ticked note
// ("<name>-preview.png"). The account set's settings are loaded as at a login.
class SaleQueryScreenshot : public SaleQueryFixture
{
};

TEST_F(SaleQueryScreenshot, SavesPicturesOfTheQuery)
{
    const QString file = qEnvironmentVariable("DELIVERY_SCREENSHOT_PNG");
    if (file.isEmpty())
        GTEST_SKIP() << "set DELIVERY_SCREENSHOT_PNG to save the pictures";
    openMain();
    showMainAtScreenshotSize();
    ASSERT_TRUE(main->LoadAccountSettings());
    ASSERT_TRUE(main->runMainCommand(QStringLiteral("B_S_BillCx")));
    settle();
    auto *w = qobject_cast<BillQueryWindow *>(main->findChildWindow(QStringLiteral("送货查询")));
    ASSERT_NE(w, nullptr);
    clickPreset(w, QStringLiteral("本月"));
    tick(w, {1, 2});
    w->cxGDBTV_M->setCurrentTableRow(2);
    settle();
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(main->grab().save(file));

    TFrm_Clt_HistoryPrice1 h(main.get());
    h.CompanyID = 0;
    h.GoodsCode = scalar(QStringLiteral("select tablecode from aa_goods where goodsid=61")).toString();
    h.show();
    settle();
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QString second = file;
    second.replace(QStringLiteral(".png"), QStringLiteral("-history.png"));
    EXPECT_TRUE(h.grab().save(second));
    h.reject();

    // The print preview of a ticked note, through the query's print menu.
    tick(w, {2});
    QAction *item = sampleNoteStyleItem(w);
    ASSERT_NE(item, nullptr);
    QString third = file;
    third.replace(QStringLiteral(".png"), QStringLiteral("-preview.png"));
    int shots = 0;
    PrintOutputHooks::instance().showPreview = [&](ReportEngine &engine, QWidget *parent) {
        if (shots++ > 0)
            return;
        ReportPreview preview(engine, parent);
        preview.show();
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_TRUE(preview.grab().save(third));
    };
    item->trigger();
    settle();
    PrintOutputHooks::instance().reset();
    EXPECT_GT(shots, 0);
}

} // namespace
