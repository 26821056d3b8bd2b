#include "core/session/AccountSettings.h"
#include "documents/TFrm_Clt_HistoryPrice1.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportPreview.h"
#include "printing/PrintCfgTable.h"
#include "printing/PrintOutputHooks.h"
#include "tests/documents/SaleQueryFixture.h"
#include "tests/support/ScreenshotFolder.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPushButton>

namespace {

// The main window with the delivery-note query on this month's demo notes, two of them
// ticked, the price history of a demo line, and the print preview of a ticked note each open
// and draw at their size. With DELIVERY_SCREENSHOT_PNG set (under Xvfb, QT_QPA_PLATFORM=xcb)
// their pictures are kept there: "<name>.png", "<name>-history.png" and
// "<name>-preview.png". The account set's settings are loaded as at a login.
class SaleQueryScreenshot : public SaleQueryFixture
{
};

TEST_F(SaleQueryScreenshot, SavesPicturesOfTheQuery)
{
    ScreenshotFolder shots =
        ScreenshotFolder::fromFileVariable("DELIVERY_SCREENSHOT_PNG", QStringLiteral("sale-query.png"));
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
    shots.take(main.get(), QString());

    TFrm_Clt_HistoryPrice1 h(main.get());
    h.CompanyID = 0;
    h.GoodsCode = scalar(QStringLiteral("select tablecode from aa_goods where goodsid=61")).toString();
    h.show();
    settle();
    shots.take(&h, QStringLiteral("-history"));
    h.reject();

    // The print preview of a ticked note, through the query's print menu.
    tick(w, {2});
    QAction *item = sampleNoteStyleItem(w);
    ASSERT_NE(item, nullptr);
    int previews = 0;
    PrintOutputHooks::instance().showPreview = [&](ReportEngine &engine, QWidget *parent) {
        if (previews++ > 0)
            return;
        ReportPreview preview(engine, parent);
        preview.show();
        shots.take(&preview, QStringLiteral("-preview"));
    };
    item->trigger();
    settle();
    PrintOutputHooks::instance().reset();
    EXPECT_GT(previews, 0);
}

} // namespace
