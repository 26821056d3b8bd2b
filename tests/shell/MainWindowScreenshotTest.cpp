#include "tests/shell/MainWindowFixture.h"

#include "shell/TFrm_XT_Welcome.h"

#include <QElapsedTimer>

namespace {

// Not a check: with DELIVERY_SCREENSHOT_SECONDS set (under Xvfb, QT_QPA_PLATFORM=xcb) it
// shows the logged-in main window with the real navigation page and two lists for that
// long, so that a screenshot of the display can be taken from outside.
class MainWindowScreenshot : public MainWindowFixture
{
};

TEST_F(MainWindowScreenshot, HoldsTheWindowForAScreenshot)
{
    const int seconds = qEnvironmentVariableIntValue("DELIVERY_SCREENSHOT_SECONDS");
    if (seconds <= 0)
        GTEST_SKIP() << "set DELIVERY_SCREENSHOT_SECONDS to hold the window";
    WindowFactoryRegistry::instance().addChild(
        QStringLiteral("TFrm_XT_Welcome"),
        [](QWidget *owner, const QVariantMap &) { return new TFrm_XT_Welcome(owner); });
    openMain();
    main->runMainCommand(QStringLiteral("B_B_GoodsList"));
    main->runMainCommand(QStringLiteral("B_S_BillCx"));
    main->cxPageControl1()->setCurrentIndex(0);
    QElapsedTimer held;
    held.start();
    while (held.elapsed() < seconds * 1000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

} // namespace
