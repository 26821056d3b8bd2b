/*
 * Runs the rows' part of a schema upgrade on a background thread, with one entry per database file
 * in a process-wide map. start() launches runJob(), which opens its own connection, calls
 * SchemaUpgrade::finish() and records how it ended; wait() and stop() sleep on the job's condition
 * variable until then. The map has one mutex and each job another: runJob() takes only the job's,
 * which lets start() and stop() join its thread while they hold the map's.
 */
#include "server/store/SchemaUpgradeJob.h"

#include "server/store/SchemaUpgrade.h"

#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QVariant>

#include <sqlite3.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace {

struct UpgradeJobState
{
    // Atomic because finish() and the busy handler read it during the work without taking the
    // mutex, which guards running and failed.
    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::condition_variable ended;
    // True from construction, so a job counts as running before its thread has done anything.
    bool running = true;
    bool failed = false;
    std::thread thread;
};

// The jobs of the process by database file. Made at the first open that starts one, after
// the library's own connection registry: gone before it, each job stopped.
class UpgradeJobs
{
public:
    static UpgradeJobs &instance()
    {
        static UpgradeJobs jobs;
        return jobs;
    }
    ~UpgradeJobs()
    {
        for (auto &[file, job] : m_jobs) {
            job->stop = true;
            if (job->thread.joinable())
                job->thread.join();
        }
    }
    std::mutex mutex;
    std::map<QString, std::shared_ptr<UpgradeJobState>> m_jobs;
};

// One key for different spellings of a path: "./a.db" and "a.db" give the same one. The canonical
// path is empty for a file that does not exist, hence the absolute one.
QString jobKey(const QString &file)
{
    const QFileInfo info(file);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

// Waits for other writers as a connection's busy timeout would, unless the job is to stop.
int waitUnlessStopped(void *stop, int tries)
{
    // 30000 tries of 2 ms make about 60 seconds; answering 0 makes SQLite give the statement up as
    // busy.
    if (static_cast<std::atomic<bool> *>(stop)->load() || tries >= 30000)
        return 0;
    QThread::usleep(2000);
    return 1;
}

void runJob(const QString &file, UpgradeJobState *job)
{
    static std::atomic<quint64> s_jobs{0};
    const QString name = QStringLiteral("delivery-server-upgrade-%1").arg(++s_jobs);
    bool ok = false;
    QString error;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        if (db.open()) {
            const QVariant handle = db.driver()->handle();
            // The cast below is valid only if the variant really holds an sqlite3 pointer. SQLite
            // keeps one busy handler per connection, so this one replaces the driver's time-out.
            if (handle.isValid() && std::strcmp(handle.typeName(), "sqlite3*") == 0)
                sqlite3_busy_handler(*static_cast<sqlite3 *const *>(handle.constData()), waitUnlessStopped,
                                     &job->stop);
            QSqlQuery q(db);
            if (q.exec(QStringLiteral("pragma foreign_keys=on")))
                ok = SchemaUpgrade::finish(db, &job->stop, true, &error);
            else
                error = q.lastError().text();
        } else {
            error = db.lastError().text();
        }
        db.close();
    }
    // Qt wants no database object or query left on a connection when it is removed, hence the
    // block above.
    QSqlDatabase::removeDatabase(name);
    const bool stopped = job->stop.load();
    if (!ok && !stopped && !error.isEmpty())
        qWarning("delivery-server: the upgrade of the stored rows did not finish (the next start does it "
                 "again): %s",
                 qPrintable(error));
    {
        std::lock_guard lock(job->mutex);
        job->running = false;
        // Not started again by this process's next open, but by its next start (or after
        // stop(), which forgets it).
        job->failed = !ok && !stopped;
    }
    job->ended.notify_all();
}

} // namespace

void SchemaUpgradeJob::start(const QString &file)
{
    UpgradeJobs &jobs = UpgradeJobs::instance();
    const QString key = jobKey(file);
    std::lock_guard lock(jobs.mutex);
    auto it = jobs.m_jobs.find(key);
    if (it != jobs.m_jobs.end()) {
        {
            std::lock_guard held(it->second->mutex);
            if (it->second->running || it->second->failed)
                return;
        }
        // The thread has cleared running and is at its end, so this join is short. The job's own
        // lock is released before erase() can destroy its mutex.
        it->second->thread.join();
        jobs.m_jobs.erase(it);
    }
    auto job = std::make_shared<UpgradeJobState>();
    // The raw pointer holds because an entry is erased only after its thread is joined.
    job->thread = std::thread(runJob, file, job.get());
    jobs.m_jobs.emplace(key, std::move(job));
}

bool SchemaUpgradeJob::wait(const QString &file, int ms)
{
    UpgradeJobs &jobs = UpgradeJobs::instance();
    std::shared_ptr<UpgradeJobState> job;
    {
        std::lock_guard lock(jobs.mutex);
        const auto it = jobs.m_jobs.find(jobKey(file));
        if (it == jobs.m_jobs.end())
            return true;
        // The shared pointer keeps the state alive if another thread erases the entry during the
        // wait.
        job = it->second;
    }
    std::unique_lock lock(job->mutex);
    if (ms < 0) {
        job->ended.wait(lock, [&] { return !job->running; });
        return true;
    }
    return job->ended.wait_for(lock, std::chrono::milliseconds(ms), [&] { return !job->running; });
}

void SchemaUpgradeJob::stop(const QString &file)
{
    UpgradeJobs &jobs = UpgradeJobs::instance();
    const QString key = jobKey(file);
    std::shared_ptr<UpgradeJobState> job;
    {
        std::lock_guard lock(jobs.mutex);
        const auto it = jobs.m_jobs.find(key);
        if (it == jobs.m_jobs.end())
            return;
        job = it->second;
    }
    job->stop = true;
    {
        std::unique_lock lock(job->mutex);
        job->ended.wait(lock, [&] { return !job->running; });
    }
    // Forgotten: the next open starts it again.
    std::lock_guard lock(jobs.mutex);
    // Looked up again because the map was unlocked during the wait: another stop() may have joined
    // and erased this job, or start() put a new one in its place.
    const auto it = jobs.m_jobs.find(key);
    if (it != jobs.m_jobs.end() && it->second == job) {
        job->thread.join();
        jobs.m_jobs.erase(it);
    }
}
