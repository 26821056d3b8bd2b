#pragma once

#include "server/RequestDispatcher.h"

#include <QMutex>
#include <QThread>
#include <QWaitCondition>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

// A small pool of threads that answer the protocol's requests, each with a dispatcher of
// its own (and so its own SQLite connection): a slow request holds up one thread, not
// the server. Writes stay serialised by SQLite's transactions. Requests are taken in the
// order they came.
class WorkerPool
{
public:
    using Done = std::function<void(RequestDispatcher::Reply reply)>; // called on the worker

    WorkerPool(const ServerSettings &settings, SessionStore &sessions);
    ~WorkerPool(); // lets the running requests finish, drops the waiting ones
    WorkerPool(const WorkerPool &) = delete;
    WorkerPool &operator=(const WorkerPool &) = delete;

    // Starts the threads and waits until each has opened its connection.
    bool start(int threads, QString *error);
    void submit(RequestDispatcher::Request request, Done done);
    int waiting() const;

private:
    struct Job
    {
        RequestDispatcher::Request request;
        Done done;
    };
    void run();

    ServerSettings m_settings;
    SessionStore &m_sessions;
    mutable QMutex m_mutex;
    QWaitCondition m_wake;
    QWaitCondition m_opened;
    std::deque<Job> m_jobs;
    bool m_stopping = false;
    int m_openCount = 0;
    int m_failCount = 0;
    QString m_openError;
    std::vector<std::unique_ptr<QThread>> m_threads;
};
