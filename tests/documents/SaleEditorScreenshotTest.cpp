#include "tests/documents/SaleEditorFixture.h"

#include "documents/TFrm_Clt_ScanBarcode1.h"
#include "tests/support/ScreenshotFolder.h"

#include <QLineEdit>

namespace {

// A demo note in the edit window, a new note, and the barcode scan after one scan each open
// and draw at their size. With DELIVERY_SCREENSHOT_PNG set (under Xvfb, QT_QPA_PLATFORM=xcb)
// their pictures are kept there: "<name>.png", "<name>-new.png" and "<name>-scan.png".
class SaleEditorScreenshot : public SaleEditorFixture
{
};

TEST_F(SaleEditorScreenshot, SavesPicturesOfTheEditor)
{
    ScreenshotFolder shots =
        ScreenshotFolder::fromFileVariable("DELIVERY_SCREENSHOT_PNG", QStringLiteral("sale-editor.png"));
    openMain();
    showMainAtScreenshotSize();
    TFrm_AA_ModalEdit1 *w = openSaved(saleWhere(QStringLiteral("companyid=8 and billstate=0")));
    shots.take(w, QString());
    w->reject();
    TFrm_SS_SaleInfo1 *f = openNewNote();
    ASSERT_NE(f, nullptr);
    shots.take(main.get(), QStringLiteral("-new"));

    TFrm_Clt_ScanBarcode1 scan(f);
    scan.LineGrid = f->cxGrid2;
    scan.LineTable = &f->FDM_Detail1;
    scan.show();
    scan.Edit1->setText(scalar(QStringLiteral("select tablecode from aa_goods where goodsid=5")).toString());
    scan.Scan();
    settle();
    scan.Edit1->setText(QStringLiteral("6901"));
    shots.take(&scan, QStringLiteral("-scan"));
}

} // namespace
