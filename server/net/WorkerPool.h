#pragma once

#include "server/net/RequestDispatcher.h"

#include <QSet>
#include <QThread>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// The threads that answer the protocol's requests, each with a dispatcher of its own (and so
// its own SQLite connection): requests that only read go to a pool of readers, which the
// database's write-ahead log lets run beside each other and beside a write; requests that
// may write go to one writer, in turn, so that no two of the server's connections ever wait
// for the write lock (a request's wait in the queue counts against its time budget). Each
// write is its own transaction; the writes that waited together share one wait for the
// disk, and none is acknowledged before it. A slow request holds up one thread, not the
// server. Each queue is taken in the order it came. Of the readers that wait, the one that
// became idle last takes the next read: its connection's caches are still warm, and readers
// not needed sleep on.
// Endpoints that touch no table (the link test) are answered at once on the thread that
// submits them, by a dispatcher of that thread, so that they never wait behind the workers.
class WorkerPool
{
public:
    using Done = std::function<void(RequestDispatcher::Reply reply)>; // called on the worker

    WorkerPool(const ServerSettings &settings, SessionStore &sessions);
    ~WorkerPool(); // lets the running requests finish, drops the waiting ones
    WorkerPool(const WorkerPool &) = delete;
    WorkerPool &operator=(const WorkerPool &) = delete;

    // Starts `readers` reading threads and the writer, and waits until each has opened its
    // connection; the dispatcher of the endpoints answered at once belongs to the calling
    // thread.
    bool start(int readers, QString *error);
    // From the thread that started the pool.
    void submit(RequestDispatcher::Request request, Done done);
    int waiting() const;

private:
    struct Job
    {
        RequestDispatcher::Request request;
        Done done;
    };
    struct Queue
    {
        std::deque<Job> jobs;
        std::condition_variable wake;
    };
    void run(Queue &queue, std::condition_variable *ownWake);
    void runWrites(Queue &queue, RequestDispatcher &dispatcher);

    ServerSettings m_settings;
    SessionStore &m_sessions;
    // The standard ones, not Qt's: a Qt wait condition relocks its mutex inside libQt6Core,
    // where the thread checker cannot see it, and every queue access after a wait then
    // looked like a race.
    mutable std::mutex m_mutex;
    std::condition_variable m_opened;
    Queue m_reads; // its readers are woken each by their own wake
    std::vector<std::unique_ptr<std::condition_variable>> m_readerWakes;
    std::vector<std::condition_variable *> m_idleReaders; // the one idle last at the back
    Queue m_writes;
    // The endpoints as the dispatchers declare them: those that only read, those that may write.
    QSet<QString> m_readOnly;
    QSet<QString> m_writable;
    QSet<QString> m_atOnce;
    std::unique_ptr<RequestDispatcher> m_atOnceDispatcher; // the starting thread's
    QThread *m_startThread = nullptr;
    bool m_stopping = false;
    int m_openCount = 0;
    int m_failCount = 0;
    QString m_openError;
    std::vector<std::unique_ptr<QThread>> m_threads;
};
