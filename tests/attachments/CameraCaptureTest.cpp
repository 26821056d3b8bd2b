/*
 * Drives the camera capture window as an operator would, through clicks and keys, while a fake
 * source stands in for the device. The fixture installs a factory before a window opens; the
 * source it makes writes its calls into a log held by the fixture. Tests then compare that log,
 * the widgets and the recorded messages with what a click should have caused. Pictures are saved
 * below a temporary program folder, so the disk can be checked too.
 */
#include "attachments/CameraPreview.h"
#include "attachments/QtCameraSource.h"
#include "attachments/TFrm_Clt_PicFile5.h"
#include "core/session/Session.h"
#include "tests/attachments/FakeCameraSource.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/ScreenshotFolder.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpression>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// The capture window on the fake camera (this machine has none), in a fresh program folder.
class CameraCaptureTest : public ::testing::Test
{
protected:
    // The session's program folder must point at the temporary one before a window saves, because
    // the picture folder MyCamera is expected below it.
    void SetUp() override
    {
        ASSERT_TRUE(appDir.isValid());
        session().AppDir = appDir.path();
        session().MainClientWidth = 1200;
        session().MainClientHeight = 800;
        useDevices(FakeCameraSource::twoCameras());
    }
    // The factory is static and its lambda holds this fixture's address, so it has to be dropped
    // before the fixture dies.
    void TearDown() override { TFrm_Clt_PicFile5::setSourceFactory({}); }

    // Acts on windows opened afterwards, so a test that wants other devices calls it before
    // open(). Ownership of the source passes to the caller of the factory; the fixture keeps a
    // plain pointer.
    void useDevices(QList<FakeCameraSource::Device> devices)
    {
        TFrm_Clt_PicFile5::setSourceFactory([this, devices] {
            auto s = std::make_unique<FakeCameraSource>(devices, &log);
            fake = s.get();
            return s;
        });
    }
    // Waits for exposure, so that clicks and item positions are taken from a window that is
    // already laid out.
    std::unique_ptr<TFrm_Clt_PicFile5> open()
    {
        auto w = std::make_unique<TFrm_Clt_PicFile5>();
        w->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        return w;
    }
    // The fatal assertion leaves this helper but not the calling test, which goes on with the
    // camera stopped. A test of a failing start clicks the button itself, as the button does not
    // stay down there.
    static void startCamera(TFrm_Clt_PicFile5 &w)
    {
        QTest::mouseClick(w.SpeedButton1, Qt::LeftButton);
        ASSERT_TRUE(w.SpeedButton1->isChecked());
    }
    static void snap(TFrm_Clt_PicFile5 &w, int times = 1)
    {
        for (int i = 0; i < times; ++i)
            QTest::mouseClick(w.SpeedButton3, Qt::LeftButton);
    }
    static QStringList comboTexts(const QComboBox *box)
    {
        QStringList texts;
        for (int i = 0; i < box->count(); ++i)
            texts << box->itemText(i);
        return texts;
    }

    QTemporaryDir appDir;
    // Lives in the fixture so that it outlasts the windows, which are local to the tests; the fake
    // source holds a bare pointer to it.
    FakeCameraSource::Log log;
    // Null until the factory runs, then the latest source made. It is not owned here and is valid
    // just as long as that source.
    FakeCameraSource *fake = nullptr;
    MessageRecorder messages;
};

TEST_F(CameraCaptureTest, ListsTheDevicesAndTheFormatsAndSourcesOfTheChosenOne)
{
    auto w = open();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("图像采集"));
    EXPECT_EQ(comboTexts(w->ComboBox1), (QStringList{"USB Camera", "Document Camera"}));
    EXPECT_EQ(comboTexts(w->ComboBox3), (QStringList{"640x480", "1280x720"}));
    EXPECT_EQ(comboTexts(w->ComboBox2), (QStringList{"Camera"}));
    EXPECT_EQ(w->ComboBox3->currentIndex(), 0);
    // The formats can be read only from a connected graph, so opening connects once and lets go
    // again. No size is chosen yet: an unset QSize prints as -1x-1.
    EXPECT_EQ(log.calls, (QStringList{"setVideoInput 0 0 -1x-1", "connect", "disconnect"}));
    EXPECT_EQ(w->Label2->text(), QStringLiteral("Zoom (100%)"));

    // Another camera: a format without a size is left out; the instance number goes along.
    log.calls.clear();
    // Text that is not a number must count as instance 0, as the logged call below shows.
    w->Edit4->setText(QStringLiteral("x"));
    w->ComboBox1->setCurrentIndex(1);
    w->ComboBox1Change();
    // value(0) gives an empty string on an empty log, so a call that was not made fails as a
    // mismatch instead of stopping the run.
    EXPECT_EQ(log.calls.value(0), QStringLiteral("setVideoInput 1 0 -1x-1"));
    // The device offers 320x240, 0x0 and 800x600. With the middle one dropped, 800x600 is row 1 of
    // the box but entry 2 of the device, so a row must not be used as an index into the device's
    // list.
    EXPECT_EQ(comboTexts(w->ComboBox3), (QStringList{"320x240", "800x600"}));
    EXPECT_EQ(comboTexts(w->ComboBox2), (QStringList{"Composite", "S-Video"}));
    w->ComboBox2->setCurrentIndex(1);
    w->ComboBox2Change();
    EXPECT_EQ(log.inputSource, 1);
    w->Edit4->setText(QStringLiteral("2"));
    w->ComboBox1Change();
    EXPECT_TRUE(log.calls.contains(QStringLiteral("setVideoInput 1 2 -1x-1")));
}

TEST_F(CameraCaptureTest, TheSecondFormatStartsThePreviewAtItsSizeAndTheButtonStopsIt)
{
    auto w = open();
    w->ComboBox3->setCurrentIndex(1);
    log.calls.clear();
    startCamera(*w);
    // The chosen size has to be handed over before the graph is connected, and the graph connected
    // before it runs; the log checks this exact order.
    EXPECT_EQ(log.calls, (QStringList{"setVideoInput 0 0 1280x720", "connect", "run"}));
    EXPECT_EQ(log.connectedSize, QSize(1280, 720));
    // The fake delivers a frame from within run(), so the view has its image without any waiting.
    EXPECT_EQ(w->ImageEnView1->image().size(), QSize(1280, 720));

    // Up: disconnected. Down again: a new graph.
    log.calls.clear();
    QTest::mouseClick(w->SpeedButton1, Qt::LeftButton);
    EXPECT_FALSE(w->SpeedButton1->isChecked());
    EXPECT_EQ(log.calls, (QStringList{"disconnect"}));
    EXPECT_FALSE(fake->graphCreated());
}

TEST_F(CameraCaptureTest, ASnapshotReleasesTheStartButtonAndASecondStartOnlyRunsAgain)
{
    auto w = open();
    startCamera(*w);
    snap(*w);
    EXPECT_FALSE(w->SpeedButton1->isChecked());
    EXPECT_TRUE(w->SpeedButton3->isChecked());
    EXPECT_TRUE(fake->running()); // releasing by the group stops nothing
    // Cleared here so that the log shows the second start alone. The graph is still connected
    // after a snapshot, hence a single "run" with no new setVideoInput or connect.
    log.calls.clear();
    QTest::mouseClick(w->SpeedButton1, Qt::LeftButton);
    EXPECT_FALSE(w->SpeedButton3->isChecked());
    EXPECT_EQ(log.calls, (QStringList{"run"}));
}

TEST_F(CameraCaptureTest, AFailingStartShowsTheErrorAndTheWindowStays)
{
    auto w = open();
    // The fake's run() hands this text back as its error, and the window adds it to its own
    // message.
    log.failRun = QStringLiteral("device busy");
    QTest::mouseClick(w->SpeedButton1, Qt::LeftButton);
    EXPECT_EQ(messages.texts(), (QStringList{QStringLiteral("开启摄像头失败！详细信息：device busy")}));
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(w->SpeedButton1->isChecked());
}

TEST_F(CameraCaptureTest, KeepsAtMostOneHundredSnapshots)
{
    auto w = open();
    startCamera(*w);
    // The hundredth picture is still taken silently; the next click is the first to be refused,
    // with one message and the count unchanged.
    snap(*w, 100);
    EXPECT_EQ(w->ImageEnMView1->count(), 100);
    EXPECT_TRUE(messages.texts().isEmpty());
    snap(*w);
    EXPECT_EQ(w->ImageEnMView1->count(), 100);
    EXPECT_EQ(messages.texts(), (QStringList{QStringLiteral("不能超过100张图像！")}));
    // The caption is width, height and bits per pixel: the first format is 640x480 and the fake's
    // RGB888 frames have 24 bits.
    EXPECT_EQ(w->ImageEnMView1->item(0)->text(), QStringLiteral("640 x 480 x 24"));
}

TEST_F(CameraCaptureTest, SavingWithoutPicturesSaysSoAndKeepsTheWindowOpen)
{
    auto w = open();
    QTest::mouseClick(w->SpeedButton2, Qt::LeftButton);
    EXPECT_EQ(messages.texts(), (QStringList{QStringLiteral("当前无图像！")}));
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(w->Saved);
    // Saving nothing must not leave an empty picture folder behind.
    EXPECT_FALSE(QDir(TFrm_Clt_PicFile5::pictureFolder()).exists());
}

TEST_F(CameraCaptureTest, SavesTheRemainingPicturesInListOrderAsJpegFiles)
{
    auto w = open();
    startCamera(*w);
    snap(*w, 4);
    // Copied before the deletions, so that its indexes keep meaning the order in which the
    // pictures were taken.
    const QList<QImage> taken = w->pictures();
    // Double-click deletes the selected thumbnail: the second and the last.
    for (int row : {1, 2}) {
        // Rows move up after a deletion. From pictures 0, 1, 2, 3, removing row 1 leaves 0, 2, 3;
        // row 2 is then picture 3, so 0 and 2 remain.
        QListWidgetItem *item = w->ImageEnMView1->item(row);
        // The item must be scrolled into view and events handled first, or the rectangle used for
        // the click could lie outside the viewport.
        w->ImageEnMView1->scrollToItem(item);
        QCoreApplication::processEvents();
        const QPoint at = w->ImageEnMView1->visualItemRect(item).center();
        QTest::mouseClick(w->ImageEnMView1->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(w->ImageEnMView1->viewport(), Qt::LeftButton, {}, at);
    }
    ASSERT_EQ(w->ImageEnMView1->count(), 2);
    QTest::mouseClick(w->SpeedButton2, Qt::LeftButton);
    EXPECT_TRUE(w->Saved);
    EXPECT_FALSE(w->isVisible());
    // The list has 101 entries although two pictures were saved; the entry at index 2 is already
    // empty. savedFiles() gives just the names in use.
    EXPECT_EQ(w->CameraFiles.size(), 101);
    const QStringList files = w->savedFiles();
    ASSERT_EQ(files.size(), 2);
    EXPECT_TRUE(w->CameraFiles.at(2).isEmpty());
    const QList<QImage> expected = {taken.at(0), taken.at(2)};
    for (int i = 0; i < 2; ++i) {
        const QFileInfo info(files.at(i));
        EXPECT_EQ(info.absolutePath() + u'/',
                  QDir(appDir.path()).absoluteFilePath(QStringLiteral("MyCamera/")));
        // The name is a GUID in braces: 32 upper-case hex digits and 4 hyphens make the 36
        // characters.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\{[0-9A-F-]{36}\\}\\.jpg$"))
                        .match(info.fileName())
                        .hasMatch())
            << info.fileName().toStdString();
        QImageReader reader(files.at(i));
        EXPECT_EQ(reader.format(), QByteArray("jpeg"));
        const QImage read = reader.read();
        ASSERT_EQ(read.size(), QSize(640, 480));
        // The frames differ in colour; JPEG keeps it close.
        const QColor want = expected.at(i).pixelColor(5, 5), got = read.pixelColor(5, 5);
        // Successive fake frames lie 37 degrees of hue apart, so a tolerance of 8 absorbs the JPEG
        // loss and still catches a wrong picture. Pixel (5, 5) is in the corner, clear of the
        // centred caption.
        EXPECT_NEAR(got.hue(), want.hue(), 8);
    }
}

TEST_F(CameraCaptureTest, APictureFolderThatCannotBeMadeKeepsTheWindowOpen)
{
    // A plain file with the folder's name makes creating the folder fail, whatever rights the test
    // runs with.
    QFile blocker(appDir.filePath(QStringLiteral("MyCamera")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    auto w = open();
    startCamera(*w);
    snap(*w);
    QTest::mouseClick(w->SpeedButton2, Qt::LeftButton);
    EXPECT_FALSE(w->Saved);
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->savedFiles().isEmpty());
    EXPECT_TRUE(messages.texts().value(0).startsWith(QStringLiteral("保存图像失败！")));
}

TEST_F(CameraCaptureTest, ExitAndEscCloseWithoutSaving)
{
    // Both ways out are tried with a picture already taken, so there is something that could have
    // been saved by mistake.
    for (bool esc : {false, true}) {
        auto w = open();
        startCamera(*w);
        snap(*w);
        if (esc)
            QTest::keyClick(w.get(), Qt::Key_Escape);
        else
            QTest::mouseClick(w->SpBtClose, Qt::LeftButton);
        EXPECT_FALSE(w->isVisible());
        EXPECT_FALSE(w->Saved);
        EXPECT_TRUE(w->savedFiles().isEmpty());
    }
}

TEST_F(CameraCaptureTest, TheZoomFollowsTheTrackBar)
{
    auto w = open();
    EXPECT_EQ(w->TrackBar1->minimum(), 1);
    EXPECT_EQ(w->TrackBar1->maximum(), 3000);
    w->TrackBar1->setFocus();
    // One page step is 100, so the key takes the zoom from 100 to 200. The label must also follow
    // a value set by code, as below.
    QTest::keyClick(w->TrackBar1, Qt::Key_PageUp);
    EXPECT_EQ(w->ImageEnView1->zoom(), 200);
    EXPECT_EQ(w->Label2->text(), QStringLiteral("Zoom (200%)"));
    w->TrackBar1->setValue(2550);
    EXPECT_EQ(w->Label2->text(), QStringLiteral("Zoom (2550%)"));
}

TEST_F(CameraCaptureTest, WithoutACameraTheWindowSaysSoAndItsButtonsDoNothing)
{
    useDevices({});
    auto w = open();
    EXPECT_FALSE(w->hasCamera());
    EXPECT_FALSE(w->ImageEnView1->notice().isEmpty());
    QTest::mouseClick(w->SpeedButton1, Qt::LeftButton);
    snap(*w);
    EXPECT_FALSE(w->SpeedButton1->isChecked());
    // Without a device the source is not even asked to select one, neither on opening nor by the
    // clicks.
    EXPECT_TRUE(log.calls.isEmpty());
    EXPECT_EQ(w->ImageEnMView1->count(), 0);
    EXPECT_TRUE(messages.texts().isEmpty());
}

TEST_F(CameraCaptureTest, TheComputersOwnSourceWithoutACameraLeavesTheWindowIdle)
{
    // An empty factory makes the window create its real source, which the cast below confirms.
    TFrm_Clt_PicFile5::setSourceFactory({});
    QtCameraSource probe;
    // The expectations hold only where no camera is found, so the test is skipped elsewhere.
    if (!probe.videoInputs().isEmpty())
        GTEST_SKIP() << "this computer has a camera";
    auto w = open();
    EXPECT_NE(dynamic_cast<QtCameraSource *>(w->source()), nullptr);
    EXPECT_FALSE(w->hasCamera());
    EXPECT_EQ(w->ComboBox1->count(), 0);
    EXPECT_FALSE(w->ImageEnView1->notice().isEmpty());
    QTest::mouseClick(w->SpeedButton1, Qt::LeftButton);
    snap(*w);
    EXPECT_FALSE(w->SpeedButton1->isChecked());
    EXPECT_TRUE(messages.texts().isEmpty());
    QString error;
    EXPECT_FALSE(probe.connectGraph(&error));
    EXPECT_FALSE(probe.graphCreated());
    EXPECT_TRUE(probe.sample().isNull());
}

} // namespace

namespace {

// The capture window opens on the fake camera and draws at its size after three snapshots,
// at 900×600 and 1024×768. With DELIVERY_SCREENSHOT_DIR set (under Xvfb,
// QT_QPA_PLATFORM=xcb) its pictures are kept there.
TEST_F(CameraCaptureTest, SavesAScreenshot)
{
    ScreenshotFolder shots = ScreenshotFolder::fromFolderVariable("DELIVERY_SCREENSHOT_DIR");
    for (const QSize size : {QSize(900, 600), QSize(1024, 768)}) {
        auto w = open();
        w->resize(size);
        w->ComboBox3->setCurrentIndex(1);
        startCamera(*w);
        snap(*w, 3);
        // At 50 % the 1280x720 picture is drawn 640x360.
        w->TrackBar1->setValue(50);
        // Gives the window time to paint the new zoom and the thumbnails before the picture is
        // taken.
        QTest::qWait(200);
        shots.take(w.get(), QStringLiteral("camera-%1x%2").arg(size.width()).arg(size.height()));
    }
}

} // namespace
