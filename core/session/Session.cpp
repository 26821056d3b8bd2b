#include "core/session/Session.h"

#include "platform/net/HttpClient.h"
#include "platform/net/HttpCookieStore.h"

Session::Session() : Cookies(std::make_shared<HttpCookieStore>()) {}

Session &session()
{
    static Session s;
    // Every client of the process sends on the session's cookies unless told otherwise.
    static const bool cookiesShared = [] {
        HttpClient::setCookieSource([](const QString &, const QByteArray &) { return session().Cookies; });
        return true;
    }();
    Q_UNUSED(cookiesShared);
    return s;
}
