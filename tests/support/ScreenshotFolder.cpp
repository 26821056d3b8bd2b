/*
 * Grabs a widget or the whole screen, saves the picture under a name made of folder, stem and
 * suffix, and checks the file by reading it back. The two factories fix those name parts from an
 * environment variable or a temporary folder. Both ways of taking a picture let the windows settle
 * first and end in saveAndCheck.
 */
#include "tests/support/ScreenshotFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

bool screenshotFolderOneColour(const QImage &picture)
{
    // With 32-bit pixels a scan line can be read as QRgb, whatever format the file was loaded in.
    const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
    const QRgb first = argb.pixel(0, 0);
    for (int y = 0; y < argb.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x)
            if (line[x] != first)
                return false;
    }
    return true;
}

// Lets the windows draw what their last changes and workers asked for.
void screenshotFolderSettle()
{
    // Handling events can queue further ones, such as repaints, hence the repeated passes. The 20
    // ms limits a pass and is no fixed wait: processEvents returns early when nothing is pending.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

} // namespace

ScreenshotFolder ScreenshotFolder::fromFolderVariable(const char *variable)
{
    ScreenshotFolder shots;
    shots.m_folder = qEnvironmentVariable(variable);
    if (shots.m_folder.isEmpty()) {
        shots.m_temporary = std::make_unique<QTemporaryDir>();
        shots.m_folder = shots.m_temporary->path();
    }
    shots.m_folder += u'/';
    return shots;
}

ScreenshotFolder ScreenshotFolder::fromFileVariable(const char *variable, const QString &unsetName)
{
    ScreenshotFolder shots;
    QString file = qEnvironmentVariable(variable);
    if (file.isEmpty()) {
        shots.m_temporary = std::make_unique<QTemporaryDir>();
        file = shots.m_temporary->filePath(unsetName);
    }
    const QFileInfo info(file);
    shots.m_folder = info.absolutePath() + u'/';
    // shots/sale.png gives the stem "sale" and the suffix ".png". Only the last dot splits them,
    // so a.b.png gives "a.b"; a file without a suffix keeps the default one.
    shots.m_stem = info.completeBaseName();
    if (!info.suffix().isEmpty())
        shots.m_suffix = u'.' + info.suffix();
    return shots;
}

QString ScreenshotFolder::filePath(const QString &name) const
{
    return m_folder + m_stem + name + m_suffix;
}

void ScreenshotFolder::take(QWidget *widget, const QString &name)
{
    // A failed ASSERT leaves this function only: the test is marked as failed, but the caller goes
    // on.
    ASSERT_NE(widget, nullptr) << filePath(name).toStdString();
    screenshotFolderSettle();
    // The grab is measured in device pixels, so a widget of 100 x 50 at a ratio of 2 must give 200
    // x 100.
    saveAndCheck(widget->grab(), widget->size() * widget->devicePixelRatioF(), name);
}

void ScreenshotFolder::takeScreen(const QString &name)
{
    screenshotFolderSettle();
    QScreen *screen = QGuiApplication::primaryScreen();
    saveAndCheck(screen->grabWindow(0), screen->geometry().size() * screen->devicePixelRatio(), name);
}

void ScreenshotFolder::saveAndCheck(const QPixmap &grabbed, const QSize &expected, const QString &name) const
{
    const QString file = filePath(name);
    const std::string shown = file.toStdString();
    if (m_temporary)
        ASSERT_TRUE(m_temporary->isValid()) << shown << ": " << m_temporary->errorString().toStdString();
    else
        QDir().mkpath(m_folder);
    ASSERT_TRUE(grabbed.save(file)) << shown << " was not saved";
    // Loading the file again checks what reached the disk, not the pixmap in memory.
    const QImage saved(file);
    ASSERT_FALSE(saved.isNull()) << shown << " does not read back as a picture";
    EXPECT_EQ(saved.width(), expected.width()) << shown;
    EXPECT_EQ(saved.height(), expected.height()) << shown;
    EXPECT_FALSE(screenshotFolderOneColour(saved)) << shown << " is of one colour: nothing was drawn";
}
