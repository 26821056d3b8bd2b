#pragma once

#include <QString>
#include <QTemporaryDir>

// A program folder as an installation has it before its first connection, and a runtime
// folder of its own for the client's single-instance lock.
class StartupFolder
{
public:
    StartupFolder();
    bool ok() const { return m_ok; }
    QString app() const { return m_dir.filePath(QStringLiteral("app")); }
    QString runtime() const { return m_dir.filePath(QStringLiteral("run")); }

private:
    QTemporaryDir m_dir;
    bool m_ok = false;
};
