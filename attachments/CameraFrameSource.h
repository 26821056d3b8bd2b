#pragma once

#include <QImage>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>

// What the capture window needs of a camera: its devices, the formats and input sources
// of the chosen one, building the capture (connect), running it, taking it down, the
// size it renders at and the current frame. Frames and late errors are handed to the
// handlers on the UI thread. The program's source is Qt Multimedia (QtCameraSource);
// tests give the window a source of their own.
class CameraFrameSource
{
public:
    virtual ~CameraFrameSource() = default;

    // Camera devices, by name, in the system's order.
    virtual QStringList videoInputs() const = 0;
    // The device for the next connect: its index in videoInputs, the instance number
    // among devices of the same name, and the frame size (empty: the device's own).
    virtual void setVideoInput(int device, int instance, const QSize &size) = 0;
    virtual bool connectGraph(QString *error) = 0;
    virtual bool graphCreated() const = 0;
    // The largest frame size of each format of the connected device.
    virtual QList<QSize> videoFormats() const = 0;
    virtual QStringList inputSources() const = 0;
    virtual int inputSource() const = 0;
    virtual void setInputSource(int index) = 0;
    virtual bool run(QString *error) = 0;
    virtual void disconnectGraph() = 0;
    virtual QSize nativeSize() const = 0;
    // The current frame; a null image while none has arrived.
    virtual QImage sample() const = 0;

    using FrameHandler = std::function<void(const QImage &frame)>;
    using ErrorHandler = std::function<void(const QString &error)>;
    void setFrameHandler(FrameHandler handler) { m_frameHandler = std::move(handler); }
    void setErrorHandler(ErrorHandler handler) { m_errorHandler = std::move(handler); }

protected:
    void deliverFrame(const QImage &frame)
    {
        if (m_frameHandler)
            m_frameHandler(frame);
    }
    void reportError(const QString &error)
    {
        if (m_errorHandler)
            m_errorHandler(error);
    }

private:
    FrameHandler m_frameHandler;
    ErrorHandler m_errorHandler;
};
