/*
 * Checks where WriteErrorLog puts its lines and in which bytes: one UTF-16LE file per day in
 * ErrorLog below the program folder, with a byte order mark at its start and CRLF after each
 * entry. The fixture points session().AppDir to a temporary folder and fixes Clock, which supplies
 * the day of the file name and the time of the entry. The tests then move the clock, make the
 * folder unusable or write from two threads.
 */
#include "core/session/ErrorLog.h"
#include "core/runtime/Clock.h"
#include "core/session/Session.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>

namespace {

// Writes the low byte first by hand, so the expected bytes do not depend on the machine's byte
// order: '[' (U+005B) becomes 5B 00.
QByteArray utf16le(const QString &text)
{
    QByteArray out;
    for (QChar c : text) {
        out.append(char(c.unicode() & 0xFF));
        out.append(char(c.unicode() >> 8));
    }
    return out;
}

// A file that cannot be opened reads as empty, so a comparison fails instead of the helper.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class ErrorLog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        savedAppDir = session().AppDir;
        session().AppDir = dir.path();
        Clock::setFixed(QDateTime(QDate(2023, 8, 7), QTime(9, 30, 5)));
    }
    // The clock and AppDir are shared by the whole process, so both are put back for the tests
    // that follow.
    void TearDown() override
    {
        Clock::clearFixed();
        session().AppDir = savedAppDir;
    }
    QString logFile(const char *day) const
    {
        return dir.path() + QStringLiteral("/ErrorLog/") + day + ".txt";
    }

    QTemporaryDir dir;
    QString savedAppDir;
};

TEST_F(ErrorLog, FirstLineOfTheDayCreatesTheFileWithTheMarkLaterLinesAppend)
{
    ASSERT_FALSE(QDir(dir.path() + QStringLiteral("/ErrorLog")).exists());
    WriteErrorLog(0, -1, 0, QStringLiteral("U_10000"), QString::fromUtf16(u"读取失败"));
    Clock::setFixed(QDateTime(QDate(2023, 8, 7), QTime(23, 59, 59)));
    WriteErrorLog(0, 12, 345, QStringLiteral("C_10000"), QStringLiteral("two\r\nlines"));

    // The mark stands once, before the first entry; a second one ahead of the later entry would
    // break the comparison. A line break inside the text is kept, so one entry can span two lines
    // of the file.
    const QByteArray expected =
        QByteArray("\xFF\xFE", 2) +
        utf16le(QString::fromUtf16(u"[2023-08-07 09:30:05] [U_10000] [0_-1_0] 读取失败\r\n")) +
        utf16le(QStringLiteral("[2023-08-07 23:59:59] [C_10000] [0_12_345] two\r\nlines\r\n"));
    EXPECT_EQ(readAll(logFile("2023-08-07")), expected);
    EXPECT_EQ(ErrorLogFile(QDate(2023, 8, 7)), logFile("2023-08-07"));
}

TEST_F(ErrorLog, ANewDayStartsANewFile)
{
    WriteErrorLog(0, -1, -1, QStringLiteral("W_10001"), QStringLiteral("a"));
    Clock::setFixed(QDateTime(QDate(2023, 8, 8), QTime(0, 0, 1)));
    WriteErrorLog(0, -1, -1, QStringLiteral("L_10000"), QStringLiteral("b"));

    EXPECT_EQ(readAll(logFile("2023-08-08")),
              QByteArray("\xFF\xFE", 2) +
                  utf16le(QStringLiteral("[2023-08-08 00:00:01] [L_10000] [0_-1_-1] b\r\n")));
    EXPECT_EQ(readAll(logFile("2023-08-07")),
              QByteArray("\xFF\xFE", 2) +
                  utf16le(QStringLiteral("[2023-08-07 09:30:05] [W_10001] [0_-1_-1] a\r\n")));
}

TEST_F(ErrorLog, AFolderThatCannotBeMadeLosesTheLineSilently)
{
    // The program folder is a file: ErrorLog/ cannot be created below it.
    const QString file = dir.path() + QStringLiteral("/not-a-folder");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    session().AppDir = file;
    WriteErrorLog(0, -1, -1, QStringLiteral("W_10001"), QStringLiteral("lost"));
    // The call has to return normally and leave the file that blocks the folder empty.
    EXPECT_EQ(QFileInfo(file).size(), 0);

    session().AppDir.clear(); // no program folder yet: nothing at the root
    WriteErrorLog(0, -1, -1, QStringLiteral("W_10001"), QStringLiteral("lost"));
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/ErrorLog/2023-08-07.txt")));
}

// With the clock fixed, both threads write to the same file with the same time, and just the code
// and the number tell the 800 entries apart.
TEST_F(ErrorLog, TwoThreadsWritingAtOnceLoseNoLine)
{
    constexpr int kLines = 400;
    auto writer = [](const char *code) {
        for (int i = 0; i < kLines; ++i)
            WriteErrorLog(0, i, 0, QLatin1String(code), QStringLiteral("line %1").arg(i));
    };
    std::thread a(writer, "A_1");
    std::thread b(writer, "B_1");
    a.join();
    b.join();

    const QByteArray bytes = readAll(logFile("2023-08-07"));
    ASSERT_GE(bytes.size(), 2);
    ASSERT_EQ(bytes.left(2), QByteArray("\xFF\xFE", 2));
    const QString text = QStringDecoder(QStringConverter::Utf16LE).decode(bytes.mid(2));
    ASSERT_TRUE(text.endsWith(QStringLiteral("\r\n")));
    // The text ends in CRLF, so the split yields an empty last part, which is removed before
    // counting.
    QStringList lines = text.split(QStringLiteral("\r\n"));
    lines.removeLast();
    ASSERT_EQ(lines.size(), 2 * kLines);
    QSet<QString> seen(lines.begin(), lines.end());
    for (int i = 0; i < kLines; ++i)
        for (const char *code : {"A_1", "B_1"})
            EXPECT_TRUE(seen.contains(QStringLiteral("[2023-08-07 09:30:05] [%1] [0_%2_0] line %2")
                                          .arg(QLatin1String(code))
                                          .arg(i)))
                << code << " " << i;
}

} // namespace
