/*
 * Runs the address and machine lookup on its own thread and hands the result to the session once,
 * when finish() asks for it. A request is first only a flag, then a pending future, and collecting
 * the future clears it again; one mutex guards both states.
 */
#include "shell/LoginIdentity.h"

#include "core/session/MachineIdentity.h"
#include "core/session/Session.h"
#include "platform/widgets/AfterFirstPaint.h"

#include <QMutex>
#include <QMutexLocker>
#include <QString>

#include <future>
#include <optional>
#include <utility>

namespace {

QMutex LoginIdentityMutex;
std::optional<std::future<std::pair<QString, QString>>> PendingLoginIdentity;
// A search the start-up asked for once its dialog is painted, not yet started.
bool DeferredLoginIdentity = false;

// Under the mutex.
void startSearch()
{
    // Cleared even when a search is already pending, because that search serves this request too.
    DeferredLoginIdentity = false;
    if (PendingLoginIdentity)
        return;
    // The port is read here and captured by value, so the worker itself does not touch the
    // session.
    const int port = session().SrvPort;
    PendingLoginIdentity = std::async(std::launch::async, [port] {
        return std::pair{GetClientAddressText() + QLatin1Char(':') + QString::number(port),
                         QStringLiteral("PC") + GetMachineText()};
    });
}

// Under the mutex.
void collectSearch()
{
    if (!PendingLoginIdentity)
        return;
    auto [clt, machine] = PendingLoginIdentity->get();
    PendingLoginIdentity.reset();
    Session &s = session();
    s.LoginClt = std::move(clt);
    s.LoginMachine = std::move(machine);
}

} // namespace

void LoginIdentity::startAfterFirstPaint(QWidget *dialog)
{
    {
        QMutexLocker lock(&LoginIdentityMutex);
        DeferredLoginIdentity = true;
    }
    AfterFirstPaint::run(dialog, [] {
        QMutexLocker lock(&LoginIdentityMutex);
        // finish() may have run before the paint and cleared the flag; without this test a second
        // search would start.
        if (DeferredLoginIdentity)
            startSearch();
    });
}

void LoginIdentity::finish()
{
    QMutexLocker lock(&LoginIdentityMutex);
    if (DeferredLoginIdentity)
        startSearch();
    collectSearch();
}
