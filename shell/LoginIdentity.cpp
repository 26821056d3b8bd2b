#include "shell/LoginIdentity.h"

#include "core/session/MachineIdentity.h"
#include "core/session/Session.h"

#include <QMutex>
#include <QMutexLocker>
#include <QString>

#include <future>
#include <optional>
#include <utility>

namespace {

QMutex LoginIdentityMutex;
std::optional<std::future<std::pair<QString, QString>>> PendingLoginIdentity;

} // namespace

void LoginIdentity::start()
{
    QMutexLocker lock(&LoginIdentityMutex);
    if (PendingLoginIdentity)
        return;
    const int port = session().SrvPort;
    PendingLoginIdentity = std::async(std::launch::async, [port] {
        return std::pair{GetClientAddressText() + QLatin1Char(':') + QString::number(port),
                         QStringLiteral("PC") + GetMachineText()};
    });
}

void LoginIdentity::finish()
{
    QMutexLocker lock(&LoginIdentityMutex);
    if (!PendingLoginIdentity)
        return;
    auto [clt, machine] = PendingLoginIdentity->get();
    PendingLoginIdentity.reset();
    Session &s = session();
    s.LoginClt = std::move(clt);
    s.LoginMachine = std::move(machine);
}
