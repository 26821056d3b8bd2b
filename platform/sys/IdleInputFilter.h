#pragma once

#include <QObject>

#include <functional>
#include <optional>

// How long the user has left keyboard and mouse alone. On X11 that is the whole session's
// idle time, from the X server's screen-saver extension; elsewhere (Wayland, offscreen) the
// time since the last input to this application, which an event filter on the application
// object notes. The program's own mark (markInput) counts as input in both cases.
//
// Times come from a monotonic source the owner may replace (the client's tick clock, so
// that tests can move it); by default the steady clock in milliseconds. UI thread only.
class IdleInputFilter : public QObject
{
    Q_OBJECT
public:
    using TimeSource = std::function<qint64()>; // milliseconds, monotonic
    // Milliseconds since the session's last input; nothing when it is not known.
    using SessionIdleSource = std::function<std::optional<qint64>()>;

    // The application's filter, installed on first use; null without an application.
    static IdleInputFilter *instance();

    void setTimeSource(TimeSource source);
    // The X11 screen-saver query by default; tests put their own here.
    void setSessionIdleSource(SessionIdleSource source);
    qint64 now() const;
    // The time of the last keyboard or mouse input; the installation counts as input.
    qint64 lastInputMsecs() const { return m_lastInput; }
    void markInput(); // as if the user had just done something
    // Whole seconds since the last input of the session, or of this program when the
    // session's is not known; a later mark of the program's own shortens it.
    qint64 idleSeconds() const;

    static bool isUserInput(int eventType);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    IdleInputFilter();

    TimeSource m_source;
    SessionIdleSource m_sessionIdle;
    qint64 m_lastInput = 0;
};
