/*
 * Checks that a step handed to AfterFirstPaint waits for the window's first paint, runs once, and
 * is dropped if the window dies first.
 */
#include "platform/widgets/AfterFirstPaint.h"

#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(AfterFirstPaint, TheStepRunsOnceAfterTheWindowsFirstPaint)
{
    QWidget window;
    window.resize(120, 80);
    int runs = 0;
    AfterFirstPaint::run(&window, [&] { ++runs; });
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 0) << "not before the window is shown";
    window.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return runs > 0; }, 5000));
    // More paints are forced after the first one, so a step that stayed attached would raise the
    // count to 2.
    window.repaint();
    window.update();
    QTest::qWait(20);
    EXPECT_EQ(runs, 1);
}

TEST(AfterFirstPaint, AWindowGoneBeforeItsPaintDropsTheStep)
{
    int runs = 0;
    {
        auto window = std::make_unique<QWidget>();
        AfterFirstPaint::run(window.get(), [&] { ++runs; });
        window->show();
        // Gone in the same turn as its show: no paint came.
    }
    QTest::qWait(50);
    EXPECT_EQ(runs, 0);
}

} // namespace
