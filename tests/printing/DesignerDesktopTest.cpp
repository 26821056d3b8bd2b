#include "platform/report/ReportDesigner.h"
#include "printing/TFrm_PR_PrintCfgList.h"
#include "tests/printing/StyleWindowsFixture.h"
#include "tests/support/DesktopSession.h"
#include "tests/support/ModalDriver.h"

#include <QPushButton>

// Where the report designer lands on a desktop of 1024×768 with title bars and a task bar.
// The suite runs offscreen, where windows get no title bar, so the case runs this program
// once more on such a desktop; there the operator opens the designer from the print-style
// list and the case looks at its frame.
namespace {

TEST(DesignerOnADesktop, FitsTheScreenWithItsTitleBarAt1024x768)
{
    DesktopSession::expectCasesPass(QStringLiteral("DesignerDesktop.*"));
}

class DesignerDesktop : public StyleWindowsFixture
{
};

TEST_F(DesignerDesktop, DISABLED_TheDesignerOfANoteStyle)
{
    ASSERT_TRUE(DesktopSession::waitForWindowManager());
    PrintOutputHooks::instance().reset(); // the real designer
    addNumbered(0, 1, QStringLiteral("标准送货单"), true);
    TFrm_PR_PrintCfgList list;
    list.show();
    waitWorkers();
    ASSERT_TRUE(DesktopSession::waitUntilFramed(&list));

    DesktopSession::Landing landing;
    ModalDriver<ReportDesigner> driver([&](ReportDesigner *designer) {
        landing = DesktopSession::landingOf(designer, QStringLiteral("designer-desktop"));
        designer->reject();
    });
    list.findChild<QPushButton *>(QStringLiteral("SpBtDesign"))->click();
    waitWorkers();
    ASSERT_EQ(driver.runs(), 1);
    DesktopSession::expectInsideAndTall(landing);
}

} // namespace
