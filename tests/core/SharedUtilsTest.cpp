/*
 * Checks the shared helpers for quoting, URL encoding, dates, upload size and folder cleaning by
 * comparing their results with literal expectations. The text helpers run through tables of inputs
 * whose failures print the offending input. The folder tests build real trees under a
 * QTemporaryDir and look at what is left on disk. Two tests change process-wide state, the clock
 * and the session's AppDir, and put it back at their end.
 */
#include "core/session/SharedUtils.h"
#include "core/runtime/Clock.h"
#include "core/session/Session.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(SharedUtils, EscapeQuotesDoublesEverySingleQuote)
{
    EXPECT_EQ(EscapeQuotes(QStringLiteral("O'Brien's")), QStringLiteral("O''Brien''s"));
    EXPECT_EQ(EscapeQuotes(QStringLiteral("plain")), QStringLiteral("plain"));
}

TEST(SharedUtils, UrlPathEncodeKeepsANameInsideItsQueryValue)
{
    // A space becomes %20 and other text is encoded byte by byte as UTF-8, so the two Chinese
    // characters give six escapes. In the last row &, =, #, /, ? and + would otherwise split or
    // end the query value.
    struct Case
    {
        QString in;
        QString out;
    } cases[] = {
        {QStringLiteral("abc-1._~"), QStringLiteral("abc-1._~")},
        {QStringLiteral("my shop"), QStringLiteral("my%20shop")},
        {QString::fromUtf16(u"张三"), QStringLiteral("%E5%BC%A0%E4%B8%89")},
        {QStringLiteral("a&type=1#x/y?+"), QStringLiteral("a%26type%3D1%23x%2Fy%3F%2B")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(UrlPathEncode(c.in), c.out) << c.in.toStdString();
}

TEST(SharedUtils, BirthdayFromIdCard)
{
    struct Case
    {
        const char *card;
        const char *birthday;
    } cases[] = {
        {"", ""},
        {"110101850307123", "1985-03-07"},    // 15 characters: year 19 + 7-8
        {"110101198503071234", "1985-03-07"}, // 18 characters
        {"11010119850230123X", ""},           // no 30 February
        {"1101011985030712", ""},             // 16 characters
        {"1101011985A3071234", ""},           // not digits
        {"110101200002291234", "2000-02-29"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(BirthdayFromIdCard(QLatin1String(c.card)), QLatin1String(c.birthday)) << c.card;
}

TEST(SharedUtils, NormalizeDateText)
{
    // Mode 2 falls back to today's date, so the clock is pinned to make 2024-01-31 a stable
    // answer.
    Clock::setFixed(QDateTime(QDate(2024, 1, 31), QTime(8, 0)));
    // Modes 0, 2 and 3 give a date alone, 1 and 4 a date with time. Only mode 2 replaces empty or
    // unreadable text; the others return empty. A missing time becomes midnight, and 2023/8/7 9:05
    // is padded to 2023-08-07 09:05:00, but mixed separators are rejected.
    struct Case
    {
        int mode;
        const char *text;
        const char *result;
    } cases[] = {
        {0, "", ""},
        {2, "", "2024-01-31"},
        {2, "not a date", "2024-01-31"},
        {1, "", ""},
        {3, "2023-02-30", ""},
        {1, "2023-08-07", "2023-08-07 00:00:00"},
        {0, "2023-08-07 15:30:00", "2023-08-07"},
        {4, "2023-08-07 15:30:09", "2023-08-07 15:30:09"},
        {1, "2023/8/7 9:05", "2023-08-07 09:05:00"},
        {3, " 2023.08.07 ", "2023-08-07"},
        {1, "2023-08-07T15:30:00", "2023-08-07 15:30:00"},
        {1, "2023-08-07 25:00:00", ""},
        {0, "2023-08/07", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(NormalizeDateText(c.mode, QLatin1String(c.text)), QLatin1String(c.result))
            << c.mode << " " << c.text;
    Clock::clearFixed();
}

TEST(SharedUtils, UploadSizeLimitIs51200Kb)
{
    EXPECT_TRUE(UploadSizeOk(0));
    // The limit itself still passes; 51201 is the first size refused.
    EXPECT_TRUE(UploadSizeOk(51200));
    EXPECT_FALSE(UploadSizeOk(51201));
}

void touch(const QString &path)
{
    // A failed ASSERT here leaves only this helper, not the calling test. The file is flushed and
    // closed when f goes out of scope.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
}

TEST(SharedUtils, DeleteFolderContentsKeepsTheFolderAndNeverFollowsLinks)
{
    QTemporaryDir dir;
    const QString root = dir.path() + QStringLiteral("/work");
    const QString outside = dir.path() + QStringLiteral("/outside");
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/a/b/c")));
    ASSERT_TRUE(QDir().mkpath(outside));
    touch(root + QStringLiteral("/top.txt"));
    touch(root + QStringLiteral("/.hidden"));
    touch(root + QStringLiteral("/a/b/c/deep.txt"));
    touch(outside + QStringLiteral("/keep.txt"));
    ASSERT_TRUE(QFile::link(outside, root + QStringLiteral("/link-to-outside")));

    DeleteFolderContents(root);

    EXPECT_TRUE(QDir(root).exists());
    // Without the Hidden and System flags a leftover .hidden or a dangling link could go
    // unnoticed.
    EXPECT_TRUE(QDir(root)
                    .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
                    .isEmpty());
    EXPECT_TRUE(QFile::exists(outside + QStringLiteral("/keep.txt")));

    // QDir treats an empty path as the current directory, so this call must return early rather
    // than empty the working directory.
    DeleteFolderContents(QString());                            // nothing to do
    DeleteFolderContents(dir.path() + QStringLiteral("/none")); // no such folder
}

TEST(SharedUtils, ClearTmpFolderRemovesTmp)
{
    QTemporaryDir dir;
    const QString saved = session().AppDir;
    session().AppDir = dir.path();
    ASSERT_TRUE(QDir().mkpath(dir.path() + QStringLiteral("/Tmp/sub")));
    touch(dir.path() + QStringLiteral("/Tmp/sub/f.pdf"));
    // A sibling of Tmp, to show that the removal stays inside that one folder.
    touch(dir.path() + QStringLiteral("/config.ini"));

    ClearTmpFolder();
    EXPECT_FALSE(QFileInfo::exists(dir.path() + QStringLiteral("/Tmp")));
    EXPECT_TRUE(QFile::exists(dir.path() + QStringLiteral("/config.ini")));
    ClearTmpFolder(); // already gone
    session().AppDir = saved;
}

} // namespace
