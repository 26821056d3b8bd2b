#pragma once

#include "core/runtime/WorkerRegistry.h"

#include <QApplication>
#include <QTimer>

#include <functional>

// Acts on the next modal window of type T once it is up and none of its workers runs, as a
// user would: the action fills it in and closes it. It polls rather than firing once, so a
// loaded machine that opens the window late cannot make it miss. Lives as long as the test
// needs it.
template <typename T> class ModalDriver
{
public:
    explicit ModalDriver(std::function<void(T *)> action) : m_action(std::move(action))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto *w = qobject_cast<T *>(QApplication::activeModalWidget());
            if (!w || WorkerRegistry::instance().isBusy(w))
                return;
            m_timer.stop();
            ++m_runs;
            m_action(w);
        });
        m_timer.start(20);
    }
    int runs() const { return m_runs; }

private:
    std::function<void(T *)> m_action;
    QTimer m_timer;
    int m_runs = 0;
};
