#include "platform/sys/SingleInstance.h"

#include <QFile>
#include <QLockFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(SingleInstanceTest, TheLockIsNamedByTheTitleAndHeld)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    SingleInstance::setFolder(dir.path());
    const QString title = QStringLiteral("送货单管理系统9.2");
    EXPECT_EQ(SingleInstance::lockFile(title), dir.path() + QStringLiteral("/送货单管理系统9.2.lock"));
    EXPECT_EQ(SingleInstance::lockFile(QStringLiteral("a/../b")),
              dir.path() + QStringLiteral("/a_.._b.lock"));
    ASSERT_TRUE(SingleInstance::acquire(title));
    EXPECT_TRUE(QFile::exists(SingleInstance::lockFile(title)));
    // Another holder of the same file finds it taken.
    QLockFile other(SingleInstance::lockFile(title));
    EXPECT_FALSE(other.tryLock(0));
    SingleInstance::release();
    EXPECT_TRUE(other.tryLock(0));
    other.unlock();
    SingleInstance::setFolder(QString());
}

} // namespace
