#pragma once

#include <QString>

#include <functional>

// When the server answers that the login has lapsed (it was restarted, or the session
// ended), the client does not take the answer as an empty result: the recovery the shell
// sets brings up the login dialog, as the idle lock does, and the request that met the
// lapse is sent once more after the operator has logged in again.
class LoginLapse
{
public:
    // Runs on the UI thread; true when the operator is logged in again.
    using Recovery = std::function<bool()>;
    static void setRecovery(Recovery recovery);

    static QString text(); // "登录已失效，请重新登录！"

    // The recoveries so far: a request remembers the count before it is sent.
    static quint64 generation();
    // For a request sent at `sentAt` that met the lapse, from any thread: true when it is to
    // be sent again. One recovery runs at a time; a worker that meets the lapse meanwhile
    // waits for its end, and a request sent before a recovery takes that one's outcome
    // instead of another dialog. False without a recovery, or when the operator did not
    // log in again.
    static bool recover(quint64 sentAt);
};
