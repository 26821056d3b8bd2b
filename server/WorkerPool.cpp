/*
 * Worker threads take jobs from one queue guarded by m_mutex, and each answers them with a
 * dispatcher it builds and opens on its own thread. start() blocks until the threads have reported
 * success or failure through m_opened; submit() then queues a job and wakes one sleeper. The
 * settings are copied but the session store is held by reference, so it must outlive the pool.
 */
#include "server/WorkerPool.h"

#include <QMutexLocker>

WorkerPool::WorkerPool(const ServerSettings &settings, SessionStore &sessions)
    : m_settings(settings), m_sessions(sessions)
{
}

WorkerPool::~WorkerPool()
{
    {
        // The lock is released before the joins below: a worker needs it to see m_stopping and
        // leave.
        QMutexLocker lock(&m_mutex);
        m_stopping = true;
        m_jobs.clear();
    }
    m_wake.wakeAll();
    for (const auto &t : m_threads)
        t->wait();
}

bool WorkerPool::start(int threads, QString *error)
{
    for (int i = 0; i < std::max(1, threads); ++i) {
        m_threads.emplace_back(QThread::create([this] { run(); }));
        m_threads.back()->setObjectName(QStringLiteral("ServerWorker%1").arg(i + 1));
        m_threads.back()->start();
    }
    QMutexLocker lock(&m_mutex);
    // A failed open counts too, so 3 opened and 1 failed end the wait for 4 threads.
    while (m_openCount + m_failCount < int(m_threads.size()))
        m_opened.wait(&m_mutex);
    if (m_failCount > 0) {
        if (error)
            *error = m_openError;
        return false;
    }
    return true;
}

void WorkerPool::submit(RequestDispatcher::Request request, Done done)
{
    {
        QMutexLocker lock(&m_mutex);
        if (m_stopping)
            return;
        m_jobs.push_back(Job{std::move(request), std::move(done)});
    }
    m_wake.wakeOne();
}

int WorkerPool::waiting() const
{
    QMutexLocker lock(&m_mutex);
    return int(m_jobs.size());
}

void WorkerPool::run()
{
    RequestDispatcher dispatcher(m_settings, m_sessions);
    QString error;
    const bool opened = dispatcher.open(&error);
    {
        QMutexLocker lock(&m_mutex);
        if (opened) {
            ++m_openCount;
        } else {
            ++m_failCount;
            m_openError = error;
        }
    }
    m_opened.wakeAll();
    if (!opened)
        return;
    for (;;) {
        Job job;
        {
            QMutexLocker lock(&m_mutex);
            while (!m_stopping && m_jobs.empty())
                m_wake.wait(&m_mutex);
            if (m_stopping)
                return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        // Runs unlocked, so other workers can take jobs meanwhile.
        RequestDispatcher::Reply reply = dispatcher.dispatch(job.request);
        if (job.done)
            job.done(std::move(reply));
    }
}
