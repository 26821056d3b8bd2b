#include "platform/report/ReportDesigner.h"
#include "printing/TFrm_PR_PrintCfgList.h"
#include "tests/printing/StyleWindowsFixture.h"
#include "tests/support/DesktopSession.h"
#include "tests/support/ModalDriver.h"

#include <QPushButton>
#include <QScreen>

// Where the report designer lands on a desktop of 1024×768 with title bars and a task bar.
// The suite runs offscreen, where windows get no title bar, so the case runs this program
// once more on such a desktop; there the operator opens the designer from the print-style
// list and the case looks at its frame.
namespace {

TEST(DesignerOnADesktop, FitsTheScreenWithItsTitleBarAt1024x768)
{
    const QString missing = DesktopSession::missingTools();
    if (!missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();
    const DesktopSession::Run run = DesktopSession::runCases(QStringLiteral("DesignerDesktop.*"));
    ASSERT_TRUE(run.started);
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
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

    bool framed = false;
    QRect frame, available;
    ModalDriver<ReportDesigner> driver([&](ReportDesigner *designer) {
        framed = DesktopSession::waitUntilFramed(designer);
        frame = designer->frameGeometry();
        available = designer->screen()->availableGeometry();
        const QString folder = qEnvironmentVariable("DELIVERY_SCREENSHOT_DIR");
        if (!folder.isEmpty())
            designer->screen()->grabWindow(0).save(folder + QStringLiteral("/designer-desktop.png"));
        designer->reject();
    });
    list.findChild<QPushButton *>(QStringLiteral("SpBtDesign"))->click();
    waitWorkers();
    ASSERT_EQ(driver.runs(), 1);
    ASSERT_TRUE(framed);
    EXPECT_TRUE(available.contains(frame))
        << DesktopSession::text(frame) << " on " << DesktopSession::text(available);
    EXPECT_GE(frame.height(), available.height() * 9 / 10) << DesktopSession::text(frame);
}

} // namespace
