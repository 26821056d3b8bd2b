#pragma once

#include <QObject>

#include <functional>
#include <memory>

// The body of a new anonymous worker thread: a window's method, bound to the window.
class TMyAnonymousProcedure
{
public:
    explicit TMyAnonymousProcedure(std::function<void()> method) : m_method(std::move(method)) {}
    void Invoke() { m_method(); }

private:
    std::function<void()> m_method;
};
using TProc = std::shared_ptr<TMyAnonymousProcedure>;

template <typename Obj, typename R>
TProc NewAnonymousProc(Obj *object, R (Obj::*method)())
{
    return std::make_shared<TMyAnonymousProcedure>([object, method] { (object->*method)(); });
}

// Starts the procedure on a new thread that frees itself when the body ends. The owner
// counts as busy until then (see WorkerRegistry), so it is not destroyed under its worker.
void StartAnonymousThread(const TProc &proc, QObject *owner);
