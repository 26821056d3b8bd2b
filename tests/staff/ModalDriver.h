#pragma once

#include "core/TFrm_Clt_ShowBillInfo.h"
#include "core/WorkerRegistry.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTimer>

#include <functional>

// Acts on the next modal window of type T once it is up and none of its workers runs, as a
// user would: the action fills it in and closes it. Lives as long as the test needs it.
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

// Reads and closes the failed-records dialog when it comes up.
class FailedRecordsReader
{
public:
    FailedRecordsReader()
        : m_driver([this](TFrm_Clt_ShowBillInfo *d) {
              m_text = d->Memo1->toPlainText();
              d->reject();
          })
    {
    }
    bool seen() const { return m_driver.runs() > 0; }
    QString text() const { return m_text; }

private:
    QString m_text;
    ModalDriver<TFrm_Clt_ShowBillInfo> m_driver;
};
