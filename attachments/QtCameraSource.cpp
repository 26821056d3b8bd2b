/*
 * Drives a camera through a capture session and hands each frame on as an RGB image.
 * setVideoInput() picks the device, connectGraph() builds camera, session and sink for it, and
 * run() starts the camera; frames then arrive in onFrame(). disconnectGraph() takes the graph down
 * and also runs before a new one is built and on destruction.
 */
#include "attachments/QtCameraSource.h"

#include <QCamera>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QVideoFrame>
#include <QVideoSink>

// The device list is taken once, so an index into videoInputs() means the same device in
// setVideoInput().
QtCameraSource::QtCameraSource(QObject *parent) : QObject(parent), m_devices(QMediaDevices::videoInputs()) {}

QtCameraSource::~QtCameraSource()
{
    disconnectGraph();
}

QStringList QtCameraSource::videoInputs() const
{
    QStringList names;
    for (const QCameraDevice &d : m_devices)
        names << d.description();
    return names;
}

void QtCameraSource::setVideoInput(int device, int instance, const QSize &size)
{
    // An index out of range gives a null device, which connectGraph() refuses.
    m_device = m_devices.value(device);
    m_size = size;
    // Several cameras of one kind share a name; the instance number tells them apart.
    if (instance > 0) {
        int seen = 0;
        // The instance counts from 0 among devices of the same name, and seen advances only on a
        // name match. With cameras A, B, A, device 0 and instance 1 select the third. Without a
        // match the device chosen by index stays.
        for (const QCameraDevice &d : std::as_const(m_devices))
            if (d.description() == m_device.description() && seen++ == instance) {
                m_device = d;
                break;
            }
    }
}

bool QtCameraSource::connectGraph(QString *error)
{
    disconnectGraph();
    if (m_device.isNull()) {
        if (error)
            *error = QStringLiteral("no camera device");
        return false;
    }
    m_camera = std::make_unique<QCamera>(m_device);
    if (m_size.isValid()) {
        QCameraFormat best;
        // Of the formats with the requested size the one with the highest frame rate wins, the
        // first on a tie. If none has that size, the camera keeps its own default format.
        for (const QCameraFormat &f : m_device.videoFormats())
            if (f.resolution() == m_size && (best.isNull() || f.maxFrameRate() > best.maxFrameRate()))
                best = f;
        if (!best.isNull())
            m_camera->setCameraFormat(best);
    }
    m_session = std::make_unique<QMediaCaptureSession>();
    m_sink = new QVideoSink(m_session.get());
    m_session->setCamera(m_camera.get());
    m_session->setVideoSink(m_sink);
    QObject::connect(m_sink, &QVideoSink::videoFrameChanged, this, &QtCameraSource::onFrame);
    QObject::connect(m_camera.get(), &QCamera::errorOccurred, this,
                     [this](QCamera::Error, const QString &text) { reportError(text); });
    return true;
}

bool QtCameraSource::graphCreated() const
{
    return m_camera != nullptr;
}

QList<QSize> QtCameraSource::videoFormats() const
{
    // Qt lists a size once per pixel format and frame rate; the operator chooses sizes.
    QList<QSize> sizes;
    for (const QCameraFormat &f : m_device.videoFormats())
        if (!sizes.contains(f.resolution()))
            sizes << f.resolution();
    return sizes;
}

QStringList QtCameraSource::inputSources() const
{
    return m_device.isNull() ? QStringList() : QStringList{m_device.description()};
}

bool QtCameraSource::run(QString *error)
{
    if (!m_camera) {
        if (error)
            *error = QStringLiteral("camera not connected");
        return false;
    }
    m_camera->start();
    if (m_camera->error() != QCamera::NoError) {
        if (error)
            *error = m_camera->errorString();
        return false;
    }
    return true;
}

void QtCameraSource::disconnectGraph()
{
    if (m_camera)
        m_camera->stop();
    // The session holds a plain pointer to the camera, so it goes first. With nothing built these
    // steps do nothing.
    m_session.reset(); // takes the sink with it
    m_sink = nullptr;
    m_camera.reset();
}

QSize QtCameraSource::nativeSize() const
{
    // The size of a real frame comes before that of the camera's format, and the requested size is
    // the last resort.
    if (!m_lastFrame.isNull())
        return m_lastFrame.size();
    if (m_camera && !m_camera->cameraFormat().isNull())
        return m_camera->cameraFormat().resolution();
    return m_size;
}

void QtCameraSource::onFrame(const QVideoFrame &frame)
{
    const QImage image = frame.toImage();
    if (image.isNull())
        return;
    // Stored before delivery, so sample() already returns this frame to whoever receives it. A
    // frame that cannot be converted leaves the previous one in place.
    m_lastFrame = image.convertToFormat(QImage::Format_RGB888);
    deliverFrame(m_lastFrame);
}
