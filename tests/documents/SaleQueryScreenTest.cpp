#include "tests/documents/SaleQueryFixture.h"
#include "tests/support/GridTextCheck.h"

// The delivery-note query on this month's demo notes as a 1024×768 and a 1920×1080 screen show
// it, the account set's settings loaded as at a login: its notes and the lines of the current
// note are shown whole, 送货单号 and the dates included.
namespace {

class SaleQueryScreen : public SaleQueryFixture
{
};

TEST_F(SaleQueryScreen, TheNotesAndTheirLinesAreShownWholeAtEitherScreenSize)
{
    for (const QSize size : {QSize(1024, 768), QSize(1920, 1080)}) {
        openMain();
        main->resize(size);
        QCoreApplication::processEvents();
        session().MainClientWidth = main->mdiArea()->width();
        session().MainClientHeight = main->mdiArea()->height();
        ASSERT_TRUE(main->LoadAccountSettings());
        ASSERT_TRUE(main->runMainCommand(QStringLiteral("B_S_BillCx")));
        settle();
        auto *w = qobject_cast<BillQueryWindow *>(main->findChildWindow(QStringLiteral("送货查询")));
        ASSERT_NE(w, nullptr);
        clickPreset(w, QStringLiteral("本月"));
        ASSERT_GT(w->cxGDBTV_M->recordCount(), 10) << size.width();
        ASSERT_GT(w->cxGDBTV_D1->recordCount(), 0) << size.width();
        EXPECT_EQ(CutGridTexts(*w->cxGDBTV_M), QStringList()) << size.width();
        EXPECT_EQ(CutGridTexts(*w->cxGDBTV_D1), QStringList()) << size.width();
        settle();
        main.reset();
    }
}

} // namespace
