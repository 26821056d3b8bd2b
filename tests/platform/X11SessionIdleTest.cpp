#include "platform/sys/X11SessionIdle.h"

#include <QGuiApplication>
#include <QTest>

#include <gtest/gtest.h>

// The session's idle time from the X server. Offscreen (as the suite runs) there is none;
// run under Xvfb with QT_QPA_PLATFORM=xcb to read a real server.
namespace {

TEST(X11SessionIdle, ComesFromTheXServerOnlyOnX11)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        EXPECT_FALSE(X11SessionIdle::idleMs().has_value());
        GTEST_SKIP() << "not on X11: " << QGuiApplication::platformName().toStdString();
    }
    const std::optional<qint64> before = X11SessionIdle::idleMs();
    ASSERT_TRUE(before.has_value()) << "the X server has no screen-saver extension";
    QTest::qWait(300);
    const std::optional<qint64> after = X11SessionIdle::idleMs();
    ASSERT_TRUE(after.has_value());
    // Nobody touches the test's display: the idle time only grows.
    EXPECT_GE(*after, *before + 200);
}

} // namespace
