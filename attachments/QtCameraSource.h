#pragma once

#include "attachments/CameraFrameSource.h"

#include <QCameraDevice>
#include <QObject>

#include <memory>

class QCamera;
class QMediaCaptureSession;
class QVideoFrame;
class QVideoSink;

// The cameras of the computer through Qt Multimedia. Qt has no input sources (crossbar
// inputs) to choose from: each device offers one, named after the device.
class QtCameraSource : public QObject, public CameraFrameSource
{
    Q_OBJECT
public:
    explicit QtCameraSource(QObject *parent = nullptr);
    ~QtCameraSource() override;

    QStringList videoInputs() const override;
    void setVideoInput(int device, int instance, const QSize &size) override;
    bool connectGraph(QString *error) override;
    bool graphCreated() const override;
    QList<QSize> videoFormats() const override;
    QStringList inputSources() const override;
    int inputSource() const override { return 0; }
    void setInputSource(int) override {}
    bool run(QString *error) override;
    void disconnectGraph() override;
    QSize nativeSize() const override;
    QImage sample() const override { return m_lastFrame; }

private:
    void onFrame(const QVideoFrame &frame);

    QList<QCameraDevice> m_devices;
    QCameraDevice m_device;
    QSize m_size;
    std::unique_ptr<QMediaCaptureSession> m_session;
    std::unique_ptr<QCamera> m_camera;
    QVideoSink *m_sink = nullptr;
    QImage m_lastFrame;
};
