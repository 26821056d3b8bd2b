/*
 * Lets requests that meet a lapsed login share one recovery. A request takes generation() before
 * it is sent and hands it to recover() when it meets the lapse; the state behind the mutex then
 * decides whether to wait, take a finished outcome or run the callback.
 */
#include "core/protocol/LoginLapse.h"

#include "core/runtime/SyncProcedure.h"

#include <QCoreApplication>
#include <QMutex>
#include <QThread>
#include <QWaitCondition>

namespace {

struct LoginLapseState
{
    QMutex mutex;
    QWaitCondition ended;
    LoginLapse::Recovery recovery;
    quint64 generation = 0; // recoveries ended
    bool lastLoggedIn = false;
    bool running = false;
};

LoginLapseState &loginLapseState()
{
    static LoginLapseState s;
    return s;
}

} // namespace

void LoginLapse::setRecovery(Recovery recovery)
{
    LoginLapseState &s = loginLapseState();
    QMutexLocker lock(&s.mutex);
    s.recovery = std::move(recovery);
}

QString LoginLapse::text()
{
    return QStringLiteral("登录已失效，请重新登录！");
}

quint64 LoginLapse::generation()
{
    LoginLapseState &s = loginLapseState();
    QMutexLocker lock(&s.mutex);
    return s.generation;
}

bool LoginLapse::recover(quint64 sentAt)
{
    LoginLapseState &s = loginLapseState();
    const bool uiThread =
        QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
    Recovery recovery;
    {
        QMutexLocker lock(&s.mutex);
        if (!s.recovery)
            return false;
        // The UI thread cannot wait for a recovery it runs itself (a request from inside the
        // login dialog's loop).
        while (s.running && !uiThread)
            s.ended.wait(&s.mutex);
        // Sent at 4 with the count now 5 means a recovery has ended since, so its outcome answers
        // this request too.
        if (s.generation != sentAt)
            return s.lastLoggedIn;
        if (s.running)
            return false;
        s.running = true;
        // Copied so that it runs with the mutex released; a request made from the login dialog may
        // need this same mutex and would otherwise deadlock.
        recovery = s.recovery;
    }
    bool loggedIn = false;
    // An exception counts as a failed login; letting it out would leave running set and the
    // waiting workers stuck.
    try {
        Synchronize([&] { loggedIn = recovery(); });
    } catch (...) {
        loggedIn = false;
    }
    QMutexLocker lock(&s.mutex);
    s.running = false;
    s.lastLoggedIn = loggedIn;
    ++s.generation;
    s.ended.wakeAll();
    return loggedIn;
}
