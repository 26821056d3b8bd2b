#include "tests/support/ScreenshotFolder.h"

#include "tests/support/QStringPrinter.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace {

// The check of the pictures that stand for the windows' screenshots: a window that drew
// nothing fails it, by the picture's name.
TEST(ScreenshotFolder, APictureOfOneColourFailsNamingItsFile)
{
    ScreenshotFolder shots = ScreenshotFolder::fromFolderVariable("SCREENSHOT_FOLDER_TEST_UNSET");
    QWidget blank;
    blank.resize(120, 80);
    blank.show();
    EXPECT_NONFATAL_FAILURE(shots.take(&blank, QStringLiteral("blank")), "blank.png is of one colour");
    QLabel label(QStringLiteral("送货单"));
    label.resize(120, 80);
    label.show();
    shots.take(&label, QStringLiteral("label"));
    EXPECT_EQ(QImage(shots.filePath(QStringLiteral("label"))).size(),
              label.size() * label.devicePixelRatio());
}

// Unset, the pictures go to a folder removed afterwards; set, they stay where the variable
// says, a file variable naming the first picture and the others after it.
TEST(ScreenshotFolder, ThePicturesStayOnlyWhereAVariableSays)
{
    QLabel label(QStringLiteral("送货单"));
    label.resize(100, 60);
    label.show();
    QString temporary;
    {
        ScreenshotFolder shots =
            ScreenshotFolder::fromFileVariable("SCREENSHOT_FOLDER_TEST_UNSET", QStringLiteral("sale.png"));
        shots.take(&label, QStringLiteral("-new"));
        temporary = QFileInfo(shots.filePath(QStringLiteral("-new"))).absolutePath();
        EXPECT_TRUE(QFileInfo::exists(temporary + QStringLiteral("/sale-new.png")));
    }
    EXPECT_FALSE(QDir(temporary).exists());

    QTemporaryDir kept;
    ASSERT_TRUE(kept.isValid());
    qputenv("SCREENSHOT_FOLDER_TEST_FILE", (kept.path() + QStringLiteral("/shots/x.png")).toLocal8Bit());
    qputenv("SCREENSHOT_FOLDER_TEST_DIR", (kept.path() + QStringLiteral("/dir")).toLocal8Bit());
    {
        ScreenshotFolder file =
            ScreenshotFolder::fromFileVariable("SCREENSHOT_FOLDER_TEST_FILE", QStringLiteral("sale.png"));
        file.take(&label, QString());
        file.take(&label, QStringLiteral("-new"));
        ScreenshotFolder folder = ScreenshotFolder::fromFolderVariable("SCREENSHOT_FOLDER_TEST_DIR");
        folder.take(&label, QStringLiteral("label"));
    }
    qunsetenv("SCREENSHOT_FOLDER_TEST_FILE");
    qunsetenv("SCREENSHOT_FOLDER_TEST_DIR");
    EXPECT_EQ(QDir(kept.filePath(QStringLiteral("shots"))).entryList(QDir::Files, QDir::Name),
              (QStringList{QStringLiteral("x-new.png"), QStringLiteral("x.png")}));
    EXPECT_EQ(QDir(kept.filePath(QStringLiteral("dir"))).entryList(QDir::Files),
              QStringList{QStringLiteral("label.png")});
}

} // namespace
