#include "platform/sys/SingleInstance.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Whether another process could take the lock on that file now (util-linux flock).
bool freeForAnotherProcess(const QString &file)
{
    return QProcess::execute(QStringLiteral("flock"), {QStringLiteral("-n"), file, QStringLiteral("true")}) ==
           0;
}

class SingleInstanceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        SingleInstance::setFolder(dir.path());
    }
    void TearDown() override
    {
        SingleInstance::release();
        SingleInstance::setFolder(QString());
        if (holder.state() != QProcess::NotRunning) {
            holder.kill();
            holder.waitForFinished(10000);
        }
    }

    const QString title = QStringLiteral("送货单管理系统9.2");
    QTemporaryDir dir;
    QProcess holder;
};

TEST_F(SingleInstanceTest, TheLockIsNamedByTheTitleAndHeldUntilReleased)
{
    const QString file = SingleInstance::lockFile(title);
    EXPECT_EQ(file, dir.path() + QStringLiteral("/送货单管理系统9.2.lock"));
    EXPECT_EQ(SingleInstance::lockFile(QStringLiteral("a/../b")),
              dir.path() + QStringLiteral("/a_.._b.lock"));
    ASSERT_TRUE(SingleInstance::acquire(title));
    EXPECT_TRUE(SingleInstance::acquire(title)) << "this process holds it already";
    ASSERT_TRUE(QFile::exists(file));
    EXPECT_FALSE(freeForAnotherProcess(file));
    QFile note(file);
    ASSERT_TRUE(note.open(QIODevice::ReadOnly));
    EXPECT_TRUE(note.readAll().startsWith(QByteArray::number(QCoreApplication::applicationPid()) + '\n'));
    SingleInstance::release();
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_TRUE(freeForAnotherProcess(file));
}

TEST_F(SingleInstanceTest, ATitleAnotherProcessHoldsIsRefused)
{
    const QString file = SingleInstance::lockFile(title);
    // One process that locks the file (waiting out the checks below) and then only waits.
    holder.start(QStringLiteral("sh"),
                 {QStringLiteral("-c"), QStringLiteral("exec 9>\"$0\" && flock 9 && exec sleep 60"), file});
    ASSERT_TRUE(holder.waitForStarted(10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !freeForAnotherProcess(file); }, 10000));
    EXPECT_FALSE(SingleInstance::acquire(title));
    holder.kill();
    holder.waitForFinished(10000);
    // Its lock went with it (once flock, which took it for the shell, has ended too); the
    // file it left is locked again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return freeForAnotherProcess(file); }, 10000));
    EXPECT_TRUE(SingleInstance::acquire(title));
}

// A process that ended without letting go (killed, or ended at once) leaves its file behind.
TEST_F(SingleInstanceTest, TheFileOfAProcessThatIsGoneIsTakenOver)
{
    const QString file = SingleInstance::lockFile(title);
    // The note left is longer or shorter than this process's.
    for (const QByteArray &left :
         {QByteArray("999999\n/opt/delivery/bin/delivery-client\nsome-host\n"
                     "/a/path/longer/than/the/test/program/may/have/by/far/and/more\n"),
          QByteArray("9\n")}) {
        {
            QFile leftFile(file);
            ASSERT_TRUE(leftFile.open(QIODevice::WriteOnly));
            leftFile.write(left);
        }
        ASSERT_TRUE(SingleInstance::acquire(title));
        QFile note(file);
        ASSERT_TRUE(note.open(QIODevice::ReadOnly));
        EXPECT_EQ(note.readAll(), QByteArray::number(QCoreApplication::applicationPid()) + '\n' +
                                      QFile::encodeName(QCoreApplication::applicationFilePath()) + '\n')
            << left.constData();
        SingleInstance::release();
    }
}

} // namespace
