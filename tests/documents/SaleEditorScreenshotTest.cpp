#include "tests/documents/SaleEditorFixture.h"

#include "documents/TFrm_Clt_ScanBarcode1.h"

#include <QLineEdit>
#include <QPixmap>

namespace {

// Not a check: with DELIVERY_SCREENSHOT_PNG set (under Xvfb, QT_QPA_PLATFORM=xcb) it shows
// a demo note in the edit window and a new note, and saves pictures of both there
// ("<name>.png" and "<name>-new.png"), and of the barcode scan after one scan
// ("<name>-scan.png").
class SaleEditorScreenshot : public SaleEditorFixture
{
};

TEST_F(SaleEditorScreenshot, SavesPicturesOfTheEditor)
{
    const QString file = qEnvironmentVariable("DELIVERY_SCREENSHOT_PNG");
    if (file.isEmpty())
        GTEST_SKIP() << "set DELIVERY_SCREENSHOT_PNG to save the pictures";
    openMain();
    showMainAtScreenshotSize();
    TFrm_AA_ModalEdit1 *w = openSaved(saleWhere(QStringLiteral("companyid=8 and billstate=0")));
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(w->grab().save(file));
    w->reject();
    TFrm_SS_SaleInfo1 *f = openNewNote();
    ASSERT_NE(f, nullptr);
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QString second = file;
    second.replace(QStringLiteral(".png"), QStringLiteral("-new.png"));
    EXPECT_TRUE(main->grab().save(second));

    TFrm_Clt_ScanBarcode1 scan(f);
    scan.LineGrid = f->cxGrid2;
    scan.LineTable = &f->FDM_Detail1;
    scan.show();
    scan.Edit1->setText(scalar(QStringLiteral("select tablecode from aa_goods where goodsid=5")).toString());
    scan.Scan();
    settle();
    scan.Edit1->setText(QStringLiteral("6901"));
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QString third = file;
    third.replace(QStringLiteral(".png"), QStringLiteral("-scan.png"));
    EXPECT_TRUE(scan.grab().save(third));
}

} // namespace
