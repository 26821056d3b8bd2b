#pragma once

#include <QProcess>
#include <QTemporaryDir>

// The reference server program on a free loopback port over a fresh demo database of its own.
class StartupServer
{
public:
    StartupServer();
    ~StartupServer();
    // 0 when it did not start.
    int port() const { return m_port; }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    int m_port = 0;
};
