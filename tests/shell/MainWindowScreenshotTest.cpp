#include "tests/shell/MainWindowFixture.h"

#include "shell/TFrm_XT_Welcome.h"
#include "tests/support/ScreenshotFolder.h"

#include <QElapsedTimer>

namespace {

// The logged-in main window opens with the real navigation page and two lists and draws at
// its size. With DELIVERY_SCREENSHOT_SECONDS set (under Xvfb, QT_QPA_PLATFORM=xcb) it is held
// on the display that long first, so that a screenshot can be taken from outside; with
// DELIVERY_SCREENSHOT_DIR set its picture is kept there as main-window.png.
class MainWindowScreenshot : public MainWindowFixture
{
};

TEST_F(MainWindowScreenshot, HoldsTheWindowForAScreenshot)
{
    ScreenshotFolder shots = ScreenshotFolder::fromFolderVariable("DELIVERY_SCREENSHOT_DIR");
    WindowFactoryRegistry::instance().addChild(
        QStringLiteral("TFrm_XT_Welcome"),
        [](QWidget *owner, const QVariantMap &) { return new TFrm_XT_Welcome(owner); });
    openMain();
    ASSERT_TRUE(main->runMainCommand(QStringLiteral("B_B_GoodsList")));
    ASSERT_TRUE(main->runMainCommand(QStringLiteral("B_S_BillCx")));
    main->cxPageControl1()->setCurrentIndex(0);
    const int seconds = qEnvironmentVariableIntValue("DELIVERY_SCREENSHOT_SECONDS");
    QElapsedTimer held;
    held.start();
    while (held.elapsed() < seconds * 1000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    shots.take(main.get(), QStringLiteral("main-window"));
}

} // namespace
