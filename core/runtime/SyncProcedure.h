#pragma once

#include <functional>
#include <memory>
#include <tuple>
#include <type_traits>

// A step that a worker hands to the UI thread: the bound method and copies of its
// arguments, so that changing a value in the worker afterwards does not change the step.
class TThreadProcedure
{
public:
    virtual ~TThreadProcedure() = default;
    virtual void Invoke() = 0;
};
using TThreadProcedureRef = std::shared_ptr<TThreadProcedure>;

// Runs the step on the UI thread and returns when it has run; an exception the step
// throws is thrown again here. Called on the UI thread itself, it runs the step at once.
void Synchronize(const std::function<void()> &step);
void Synchronize(const TThreadProcedureRef &proc);

class TMySyncProcedure : public TThreadProcedure
{
public:
    explicit TMySyncProcedure(std::function<void()> method) : m_method(std::move(method)) {}
    void Invoke() override { m_method(); }

private:
    std::function<void()> m_method;
};

template <typename... Args>
class TMySyncProcedureN : public TThreadProcedure
{
public:
    using Method = std::function<void(const std::decay_t<Args> &...)>;
    TMySyncProcedureN(Method method, std::decay_t<Args>... args)
        : m_args(std::move(args)...), m_method(std::move(method))
    {
    }
    void Invoke() override { std::apply(m_method, m_args); }

private:
    std::tuple<std::decay_t<Args>...> m_args;
    Method m_method;
};

template <typename A1> using TMySyncProcedure1 = TMySyncProcedureN<A1>;
template <typename A1, typename A2> using TMySyncProcedure2 = TMySyncProcedureN<A1, A2>;
template <typename A1, typename A2, typename A3> using TMySyncProcedure3 = TMySyncProcedureN<A1, A2, A3>;
template <typename A1, typename A2, typename A3, typename A4>
using TMySyncProcedure4 = TMySyncProcedureN<A1, A2, A3, A4>;

// Makes a step of a window's method with its argument values and stores it in the holder,
// replacing what the holder held before.
template <typename Obj, typename R, typename... Args>
TThreadProcedureRef &NewSyncProc(TThreadProcedureRef &holder, Obj *object, R (Obj::*method)(Args...),
                                 std::type_identity_t<std::decay_t<Args>>... args)
{
    static_assert(sizeof...(Args) >= 1 && sizeof...(Args) <= 4, "steps take one to four arguments");
    holder = std::make_shared<TMySyncProcedureN<Args...>>(
        [object, method](const std::decay_t<Args> &...a) { (object->*method)(a...); }, std::move(args)...);
    return holder;
}

// Synchronize with a step made on the spot, released right after it has run.
template <typename Obj, typename R, typename... Args>
void SyncStep(Obj *object, R (Obj::*method)(Args...), std::type_identity_t<std::decay_t<Args>>... args)
{
    TThreadProcedureRef holder;
    if constexpr (sizeof...(Args) == 0)
        holder = std::make_shared<TMySyncProcedure>([object, method] { (object->*method)(); });
    else
        NewSyncProc(holder, object, method, std::move(args)...);
    Synchronize(holder);
}
