#pragma once

#include <QObject>

#include <functional>

// Remembers when the user last pressed a key or used the mouse anywhere in the
// application: an event filter on the application object. The time comes from a source
// the owner may replace (the client's own clock, so that tests can move it); by default
// the system's wall clock in milliseconds. UI thread only.
class IdleInputFilter : public QObject
{
    Q_OBJECT
public:
    using TimeSource = std::function<qint64()>; // milliseconds

    // The application's filter, installed on first use; null without an application.
    static IdleInputFilter *instance();

    void setTimeSource(TimeSource source);
    qint64 now() const;
    // The time of the last keyboard or mouse input; the installation counts as input.
    qint64 lastInputMsecs() const { return m_lastInput; }
    void markInput(); // as if the user had just done something
    // Whole seconds since the last input; a clock set back counts as no idle time.
    qint64 idleSeconds() const;

    static bool isUserInput(int eventType);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    IdleInputFilter();

    TimeSource m_source;
    qint64 m_lastInput = 0;
};
