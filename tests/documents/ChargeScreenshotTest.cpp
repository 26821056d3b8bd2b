#include "tests/documents/ChargeFixture.h"

#include "documents/BillQueryWindow.h"
#include "documents/TFrm_SS_ChargeQuery1.h"
#include "tests/support/ScreenshotFolder.h"

#include <QPushButton>
#include <QTreeWidget>

namespace {

// 待收款送货单 with a customer clicked, a new receipt for two of his notes after 全收, and
// 收款查询 once it is saved each open with demo data and draw at their size. With
// DELIVERY_SCREENSHOT_PNG set (under Xvfb, QT_QPA_PLATFORM=xcb) their pictures are kept
// there: "<name>.png", "<name>-receipt.png" and "<name>-query.png". The account set's
// settings are loaded as at a login.
class ChargeScreenshot : public ChargeFixture
{
};

TEST_F(ChargeScreenshot, SavesPicturesOfTheReceiptWindows)
{
    ScreenshotFolder shots =
        ScreenshotFolder::fromFileVariable("DELIVERY_SCREENSHOT_PNG", QStringLiteral("charge.png"));
    showMainAtScreenshotSize();
    ASSERT_TRUE(main->LoadAccountSettings()); // as at a login: the amounts' decimals
    HttpClient client;
    QString msg;
    SrvYesNoDelBill(msg, client, 0, 0, 0, 13);
    ASSERT_TRUE(main->runMainCommand(QStringLiteral("B_S_Dskshd")));
    settle();
    auto *w = qobject_cast<TFrm_SS_ChargeQuery1 *>(main->findChildWindow(QStringLiteral("待收款送货单")));
    ASSERT_NE(w, nullptr);
    for (int i = 0; i < w->TreeView1->topLevelItemCount(); ++i)
        if (w->TreeView1->topLevelItem(i)->data(0, Qt::UserRole).toInt() == 2)
            w->TreeView1->setCurrentItem(w->TreeView1->topLevelItem(i));
    w->TreeView1Click();
    settle();
    if (w->FDM_Master1.rowCount() > 0)
        w->cxGrid1->setRowChecked(0, true);
    shots.take(main.get(), QString());

    TFrm_SS_ChargeEdit1 *f = newReceipt({4, 13});
    QTest::mouseClick(f->BitBtn4, Qt::LeftButton);
    f->Edit7->setValue(8.85);
    shots.take(f, QStringLiteral("-receipt"));

    // The receipt saved, 收款查询 on it.
    saveReceipt(f);
    f->close();
    ASSERT_TRUE(main->runMainCommand(QStringLiteral("B_S_Skcx")));
    settle();
    auto *q = qobject_cast<BillQueryWindow *>(main->findChildWindow(QStringLiteral("收款查询")));
    ASSERT_NE(q, nullptr);
    shots.take(main.get(), QStringLiteral("-query"));
}

} // namespace
