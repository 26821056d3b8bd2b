#pragma once

#include <QDialog>
#include <QImage>
#include <QList>
#include <QStringList>

#include <functional>
#include <memory>

class CameraFrameSource;
class CameraPreview;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QSlider;
class QSpinBox;
class QToolButton;

// "图像采集": takes still pictures from a camera, keeps them as thumbnails and writes them
// as JPEG files into the program folder's MyCamera/. The upload editor opens it modally
// and afterwards reads Saved and the written paths.
class TFrm_Clt_PicFile5 : public QDialog
{
    Q_OBJECT
public:
    explicit TFrm_Clt_PicFile5(QWidget *owner = nullptr);
    ~TFrm_Clt_PicFile5() override;

    static constexpr int kMaxPictures = 100;

    // Read by the opener after the window has closed.
    bool Saved = false;
    QStringList CameraFiles; // kMaxPictures + 1 slots; the used ones first
    // CameraFiles up to the first empty slot.
    QStringList savedFiles() const;

    // Where the window's frames come from; tests give their own source. An empty
    // factory restores the camera of the computer (Qt Multimedia).
    using SourceFactory = std::function<std::unique_ptr<CameraFrameSource>()>;
    static void setSourceFactory(SourceFactory factory);
    CameraFrameSource *source() const { return m_source.get(); }
    // A camera to capture from: without one the buttons do nothing.
    bool hasCamera() const;

    // The folder the pictures are written into.
    static QString pictureFolder();

    QLabel *Label2;
    QSlider *TrackBar1;
    QToolButton *SpeedButton2; // 3、保存
    QToolButton *SpBtClose;
    QListWidget *ImageEnMView1;
    CameraPreview *ImageEnView1;
    QGroupBox *GroupBox1;
    QComboBox *ComboBox1;      // 摄像头
    QLineEdit *Edit4;          // instance number
    QComboBox *ComboBox3;      // 格式
    QComboBox *ComboBox2;      // 视频源
    QSpinBox *Edit3;           // 声道 (has no effect)
    QToolButton *SpeedButton1; // 1、开启摄像头
    QToolButton *SpeedButton3; // 2、截图

    // The pictures of the thumbnails, in list order.
    const QList<QImage> &pictures() const { return m_pictures; }

    void FormShow();
    void ComboBox1Change();
    void ComboBox2Change();
    void SpeedButton1Click(bool down);
    void SpeedButton3Click();
    void SpeedButton2Click();
    void ImageEnMView1DblClick();
    void TrackBar1Change();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void listFormatsAndSources();
    void appendThumbnail(const QImage &picture);
    void showStartError(const QString &detail);
    int instanceNumber() const;

    std::unique_ptr<CameraFrameSource> m_source;
    QList<QImage> m_pictures;
    bool m_shown = false;
};
