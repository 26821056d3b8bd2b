#include <QByteArray>
#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include <cstdlib>

// Linked into the start-up benchmark's programs only: ends the program as soon as its first
// window has been painted, so that the time from start to exit is the time to that window.
// With DELIVERY_STARTUP_WINDOW set to a window's class name, it waits for that window instead.
namespace {

class StartupProbeFilter : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget *>(watched)->isWindow() &&
            (m_window.isEmpty() || m_window == watched->metaObject()->className())) {
            // The paint itself runs first; the program ends before anything else happens.
            QMetaObject::invokeMethod(
                this, [] { std::_Exit(0); }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    const QByteArray m_window = qgetenv("DELIVERY_STARTUP_WINDOW");
};

void startupProbeInstall()
{
    QCoreApplication::instance()->installEventFilter(new StartupProbeFilter(QCoreApplication::instance()));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(startupProbeInstall)
