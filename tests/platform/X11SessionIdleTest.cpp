#include "platform/sys/X11SessionIdle.h"
#include "tests/support/DesktopSession.h"

#include <QGuiApplication>
#include <QTest>

#include <gtest/gtest.h>

// The session's idle time from the X server. The suite runs offscreen, where there is none;
// the reading of a real server runs this program once more on an X desktop.
namespace {

TEST(X11SessionIdle, ComesFromTheXServerOnlyOnX11)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        EXPECT_FALSE(X11SessionIdle::idleMs().has_value());
    }
    DesktopSession::expectCasesPass(QStringLiteral("X11SessionIdleOnADesktop.*"));
}

TEST(X11SessionIdleOnADesktop, DISABLED_GrowsWhileNobodyTouchesTheSession)
{
    ASSERT_EQ(QGuiApplication::platformName(), QLatin1String("xcb"));
    const std::optional<qint64> before = X11SessionIdle::idleMs();
    ASSERT_TRUE(before.has_value()) << "the X server has no screen-saver extension";
    QTest::qWait(300);
    const std::optional<qint64> after = X11SessionIdle::idleMs();
    ASSERT_TRUE(after.has_value());
    // Nobody touches the desktop's display: the idle time only grows.
    EXPECT_GE(*after, *before + 200);
}

} // namespace
