#include "platform/report/ReportPreview.h"
#include "printing/PrintOutputHooks.h"
#include "tests/documents/SaleQueryFixture.h"
#include "tests/support/DesktopSession.h"
#include "tests/support/ModalDriver.h"

// Where the print preview of a note lands on a desktop of 1024×768 with title bars and a task
// bar. The suite runs offscreen, where windows get no title bar, so the case runs this
// program once more on such a desktop; there it opens the preview as the operator does and
// looks at its frame.
namespace {

TEST(SalePreviewOnADesktop, FitsTheScreenWithItsTitleBarAt1024x768)
{
    DesktopSession::expectCasesPass(QStringLiteral("SalePreviewDesktop.*"));
}

class SalePreviewDesktop : public SaleQueryFixture
{
};

TEST_F(SalePreviewDesktop, DISABLED_ThePreviewOfATickedNote)
{
    ASSERT_TRUE(DesktopSession::waitForWindowManager());
    openMain();
    main->showMaximized();
    ASSERT_TRUE(DesktopSession::waitUntilFramed(main.get()));
    session().MainClientWidth = main->mdiArea()->width();
    session().MainClientHeight = main->mdiArea()->height();
    ASSERT_TRUE(main->LoadAccountSettings());
    ASSERT_TRUE(main->runMainCommand(QStringLiteral("B_S_BillCx")));
    settle();
    auto *w = qobject_cast<BillQueryWindow *>(main->findChildWindow(QStringLiteral("送货查询")));
    ASSERT_NE(w, nullptr);
    clickPreset(w, QStringLiteral("本月"));
    tick(w, {2});
    QAction *item = sampleNoteStyleItem(w);
    ASSERT_NE(item, nullptr);

    DesktopSession::Landing landing;
    ModalDriver<ReportPreview> driver([&](ReportPreview *preview) {
        landing = DesktopSession::landingOf(preview, QStringLiteral("sale-query-preview-desktop"));
        preview->reject();
    });
    item->trigger();
    settle();
    ASSERT_EQ(driver.runs(), 1);
    DesktopSession::expectInsideAndTall(landing);
}

} // namespace
