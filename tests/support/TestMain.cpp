#include <QCoreApplication>

#include <gtest/gtest.h>

// One Qt application object for the whole test program; tests that need an event loop
// on another thread start their own.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
