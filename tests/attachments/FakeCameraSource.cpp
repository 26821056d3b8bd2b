/*
 * Plays a camera without hardware: it keeps a list of devices, draws numbered frames and writes
 * the calls that drive it into a shared log. A caller selects a device, connects, reads formats
 * and sources, then runs. Frames go out through deliverFrame() or are fetched with sample(). The
 * frame counter and the error to simulate are in the log, so a test can set or read them from
 * outside.
 */
#include "tests/attachments/FakeCameraSource.h"

#include <QPainter>

// The log is not owned; it must not be null and has to outlive the source.
FakeCameraSource::FakeCameraSource(QList<Device> devices, Log *log)
    : m_devices(std::move(devices)), m_log(log)
{
}

// The second camera has a 0x0 format and two sources, for the cases that the first one does not
// cover.
QList<FakeCameraSource::Device> FakeCameraSource::twoCameras()
{
    return {{QStringLiteral("USB Camera"), {QSize(640, 480), QSize(1280, 720)}, {QStringLiteral("Camera")}},
            {QStringLiteral("Document Camera"),
             {QSize(320, 240), QSize(0, 0), QSize(800, 600)},
             {QStringLiteral("Composite"), QStringLiteral("S-Video")}}};
}

QStringList FakeCameraSource::videoInputs() const
{
    QStringList names;
    for (const Device &d : m_devices)
        names << d.name;
    return names;
}

// Just stores the choice; an index out of range is refused later by connectGraph().
void FakeCameraSource::setVideoInput(int device, int instance, const QSize &size)
{
    m_log->calls << QStringLiteral("setVideoInput %1 %2 %3x%4")
                        .arg(device)
                        .arg(instance)
                        .arg(size.width())
                        .arg(size.height());
    m_device = device;
    m_size = size;
}

bool FakeCameraSource::connectGraph(QString *error)
{
    m_log->calls << QStringLiteral("connect");
    if (m_device < 0 || m_device >= m_devices.size()) {
        *error = QStringLiteral("no such device");
        return false;
    }
    m_connected = true;
    m_log->connectedSize = nativeSize();
    return true;
}

// Empty until connected, so a caller has to connect before it can list formats.
QList<QSize> FakeCameraSource::videoFormats() const
{
    return m_connected ? m_devices.at(m_device).formats : QList<QSize>();
}

QStringList FakeCameraSource::inputSources() const
{
    return m_connected ? m_devices.at(m_device).sources : QStringList();
}

void FakeCameraSource::setInputSource(int index)
{
    m_log->calls << QStringLiteral("setInputSource %1").arg(index);
    m_log->inputSource = index;
}

bool FakeCameraSource::run(QString *error)
{
    m_log->calls << QStringLiteral("run");
    if (!m_log->failRun.isEmpty()) {
        *error = m_log->failRun;
        return false;
    }
    // Must be set before pushFrame(), which does nothing while the source is stopped. The first
    // frame is thus delivered before run() returns.
    m_running = true;
    pushFrame();
    return true;
}

void FakeCameraSource::disconnectGraph()
{
    // Logged only when there was a graph, so a repeated call leaves no second entry.
    if (m_connected)
        m_log->calls << QStringLiteral("disconnect");
    m_connected = false;
    m_running = false;
}

// The chosen size wins, else the device's first format: an unset size on "USB Camera" gives
// 640x480. Without either, the size is invalid.
QSize FakeCameraSource::nativeSize() const
{
    if (m_size.isValid() && !m_size.isEmpty())
        return m_size;
    return m_device >= 0 && m_device < m_devices.size() && !m_devices.at(m_device).formats.isEmpty()
               ? m_devices.at(m_device).formats.first()
               : QSize();
}

QImage FakeCameraSource::frame() const
{
    QImage image(nativeSize(), QImage::Format_RGB888);
    // Each frame differs, so that pictures can be told apart by their colour.
    image.fill(QColor::fromHsv((m_log->frames * 37) % 360, 160, 220));
    QPainter p(&image);
    p.setPen(Qt::black);
    QFont f = p.font();
    f.setPixelSize(qMax(12, image.height() / 8));
    p.setFont(f);
    p.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("Frame %1").arg(m_log->frames));
    return image;
}

void FakeCameraSource::pushFrame()
{
    if (!m_running)
        return;
    ++m_log->frames;
    deliverFrame(frame());
}

QImage FakeCameraSource::sample() const
{
    if (!m_running)
        return QImage();
    // A sample is a new frame with its own number, not a copy of the last one delivered.
    ++m_log->frames;
    return frame();
}
