#include "tests/documents/ChargeFixture.h"

#include "documents/BillQueryWindow.h"
#include "documents/TFrm_SS_ChargeQuery1.h"

#include <QPushButton>
#include <QTreeWidget>

namespace {

// Not a check: with DELIVERY_SCREENSHOT_PNG set (under Xvfb, QT_QPA_PLATFORM=xcb) it saves
// pictures of 待收款送货单 with a customer clicked ("<name>.png"), of a new receipt for two
// of his notes after 全收 ("<name>-receipt.png"), and of 收款查询 once it is saved
// ("<name>-query.png"). The account set's settings are loaded as at a login.
class ChargeScreenshot : public ChargeFixture
{
};

TEST_F(ChargeScreenshot, SavesPicturesOfTheReceiptWindows)
{
    const QString file = qEnvironmentVariable("DELIVERY_SCREENSHOT_PNG");
    if (file.isEmpty())
        GTEST_SKIP() << "set DELIVERY_SCREENSHOT_PNG to save the pictures";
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
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(main->grab().save(file));

    TFrm_SS_ChargeEdit1 *f = newReceipt({4, 13});
    QTest::mouseClick(f->BitBtn4, Qt::LeftButton);
    f->Edit7->setValue(8.85);
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QString second = file;
    second.replace(QStringLiteral(".png"), QStringLiteral("-receipt.png"));
    EXPECT_TRUE(f->grab().save(second));

    // The receipt saved, 收款查询 on it.
    saveReceipt(f);
    f->close();
    ASSERT_TRUE(main->runMainCommand(QStringLiteral("B_S_Skcx")));
    settle();
    auto *q = qobject_cast<BillQueryWindow *>(main->findChildWindow(QStringLiteral("收款查询")));
    ASSERT_NE(q, nullptr);
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QString third = file;
    third.replace(QStringLiteral(".png"), QStringLiteral("-query.png"));
    EXPECT_TRUE(main->grab().save(third));
}

} // namespace
