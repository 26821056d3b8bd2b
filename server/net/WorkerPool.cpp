#include "server/net/WorkerPool.h"

#include <QElapsedTimer>

#include <algorithm>

namespace {
constexpr qsizetype kAtOnceBodyBytes = 8 * 1024;
// One sync of the log acknowledges at most this many writes, run within about this time.
constexpr size_t kWriteBatchRequests = 64;
constexpr qint64 kWriteBatchMs = 20;
} // namespace

WorkerPool::WorkerPool(const ServerSettings &settings, SessionStore &sessions)
    : m_settings(settings), m_sessions(sessions)
{
}

WorkerPool::~WorkerPool()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_reads.jobs.clear();
        m_writes.jobs.clear();
    }
    for (const auto &wake : m_readerWakes)
        wake->notify_all();
    m_writes.wake.notify_all();
    for (const auto &t : m_threads)
        t->wait();
}

bool WorkerPool::start(int readers, QString *error)
{
    m_atOnceDispatcher = std::make_unique<RequestDispatcher>(m_settings, m_sessions);
    if (!m_atOnceDispatcher->open(error))
        return false;
    for (const QString &endpoint : m_atOnceDispatcher->endpoints())
        if (m_atOnceDispatcher->answersAtOnce(endpoint))
            m_atOnce.insert(endpoint);
    m_startThread = QThread::currentThread();
    const int count = std::max(1, readers);
    for (int i = 0; i < count; ++i)
        m_readerWakes.push_back(std::make_unique<std::condition_variable>());
    for (int i = 0; i <= count; ++i) {
        Queue *queue = i < count ? &m_reads : &m_writes;
        std::condition_variable *wake = i < count ? m_readerWakes[size_t(i)].get() : nullptr;
        m_threads.emplace_back(QThread::create([this, queue, wake] { run(*queue, wake); }));
        m_threads.back()->setObjectName(i < count ? QStringLiteral("ServerReader%1").arg(i + 1)
                                                  : QStringLiteral("ServerWriter"));
        m_threads.back()->start();
    }
    std::unique_lock lock(m_mutex);
    m_opened.wait(lock, [this] { return m_openCount + m_failCount >= int(m_threads.size()); });
    if (m_failCount > 0) {
        if (error)
            *error = m_openError;
        return false;
    }
    return true;
}

void WorkerPool::submit(RequestDispatcher::Request request, Done done)
{
    if (!request.since.isValid())
        request.since.start();
    // A small body only: a large one is parsed on a worker, not on the connections' thread.
    if (m_atOnce.contains(request.endpoint) && request.body.size() <= kAtOnceBodyBytes &&
        QThread::currentThread() == m_startThread) {
        RequestDispatcher::Reply reply = m_atOnceDispatcher->dispatch(request);
        if (done)
            done(std::move(reply));
        return;
    }
    std::condition_variable *wake = nullptr;
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping)
            return;
        // An unknown endpoint is refused without touching the database: a reader does it.
        Queue *queue = m_writable.contains(request.endpoint) ? &m_writes : &m_reads;
        queue->jobs.push_back(Job{std::move(request), std::move(done)});
        if (queue == &m_writes) {
            wake = &m_writes.wake;
        } else if (!m_idleReaders.empty()) {
            // With none idle, the first reader done takes it.
            wake = m_idleReaders.back();
            m_idleReaders.pop_back();
        }
    }
    if (wake)
        wake->notify_one();
}

int WorkerPool::waiting() const
{
    std::lock_guard lock(m_mutex);
    return int(m_reads.jobs.size() + m_writes.jobs.size());
}

void WorkerPool::run(Queue &queue, std::condition_variable *ownWake)
{
    const bool writer = &queue == &m_writes;
    RequestDispatcher dispatcher(m_settings, m_sessions);
    QString error;
    const bool opened = dispatcher.open(&error) && (!writer || dispatcher.deferLogSync(&error));
    {
        std::lock_guard lock(m_mutex);
        if (opened) {
            ++m_openCount;
            if (m_writable.isEmpty() && m_readOnly.isEmpty()) {
                for (const QString &endpoint : dispatcher.endpoints())
                    (dispatcher.readsOnly(endpoint) ? m_readOnly : m_writable).insert(endpoint);
            }
        } else {
            ++m_failCount;
            m_openError = error;
        }
    }
    m_opened.notify_all();
    if (!opened)
        return;
    if (writer) {
        runWrites(queue, dispatcher);
        return;
    }
    for (;;) {
        Job job;
        {
            std::unique_lock lock(m_mutex);
            while (!m_stopping && queue.jobs.empty()) {
                m_idleReaders.push_back(ownWake);
                ownWake->wait(lock);
                // Woken for a read another reader took, or for nothing: idle again at the back.
                std::erase(m_idleReaders, ownWake);
            }
            if (m_stopping)
                return;
            job = std::move(queue.jobs.front());
            queue.jobs.pop_front();
        }
        RequestDispatcher::Reply reply = dispatcher.dispatch(job.request);
        if (job.done)
            job.done(std::move(reply));
    }
}

void WorkerPool::runWrites(Queue &queue, RequestDispatcher &dispatcher)
{
    // The writes that wait are run one after another, each in its own transaction; the
    // log is then synced once for all of them, and only then is any acknowledged. A
    // batch ends when nothing more waits, or at its cap of requests or time.
    struct Held
    {
        Job job;
        RequestDispatcher::Reply reply;
    };
    std::vector<Held> held;
    QElapsedTimer batch;
    for (;;) {
        Job job;
        bool taken = false;
        bool stopping = false;
        {
            std::unique_lock lock(m_mutex);
            queue.wake.wait(lock, [&] { return m_stopping || !held.empty() || !queue.jobs.empty(); });
            stopping = m_stopping;
            if (!stopping && !queue.jobs.empty() &&
                (held.empty() || (held.size() < kWriteBatchRequests && batch.elapsed() < kWriteBatchMs))) {
                job = std::move(queue.jobs.front());
                queue.jobs.pop_front();
                taken = true;
            }
        }
        if (taken) {
            if (held.empty())
                batch.start();
            RequestDispatcher::Reply reply = dispatcher.dispatch(job.request);
            held.push_back(Held{std::move(job), std::move(reply)});
            continue;
        }
        const bool wrote =
            std::any_of(held.cbegin(), held.cend(), [](const Held &h) { return h.reply.committedWrite; });
        QString why;
        if (wrote && !dispatcher.syncLog(&why)) {
            // Kept, but not known to be on the disk: never acknowledged as saved.
            qWarning("delivery-server: %s", qPrintable(why));
            for (Held &h : held)
                if (h.reply.committedWrite)
                    h.reply = RequestDispatcher::message(QStringLiteral("数据库写入失败！"));
        }
        for (Held &h : held)
            if (h.job.done)
                h.job.done(std::move(h.reply));
        held.clear();
        if (stopping)
            return;
    }
}
