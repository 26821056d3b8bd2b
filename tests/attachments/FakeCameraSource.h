#pragma once

#include "attachments/CameraFrameSource.h"

#include <QList>
#include <QSize>
#include <QStringList>

// A camera for the capture window's tests: devices with the formats given, every call
// recorded, a frame drawn on demand at the size the window connected with.
class FakeCameraSource : public CameraFrameSource
{
public:
    struct Device
    {
        QString name;
        QList<QSize> formats;
        QStringList sources;
    };
    // What the window did with the camera, shared with the test that made it.
    struct Log
    {
        QStringList calls;
        QSize connectedSize; // the size of the last connect
        int inputSource = 0;
        int frames = 0;
        QString failRun; // run fails with this text when set
    };

    FakeCameraSource(QList<Device> devices, Log *log);

    static QList<Device> twoCameras();

    QStringList videoInputs() const override;
    void setVideoInput(int device, int instance, const QSize &size) override;
    bool connectGraph(QString *error) override;
    bool graphCreated() const override { return m_connected; }
    QList<QSize> videoFormats() const override;
    QStringList inputSources() const override;
    int inputSource() const override { return m_log->inputSource; }
    void setInputSource(int index) override;
    bool run(QString *error) override;
    void disconnectGraph() override;
    QSize nativeSize() const override;
    QImage sample() const override;
    bool running() const { return m_running; }

    // A frame as the camera delivers it while running.
    void pushFrame();

private:
    QImage frame() const;

    QList<Device> m_devices;
    Log *m_log;
    int m_device = -1;
    QSize m_size;
    bool m_connected = false;
    bool m_running = false;
};
