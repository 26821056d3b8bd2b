/*
 * Replaces the process's PATH with a temporary bin directory and puts the saved value back in the
 * destructor. The second constructor runs the first by delegation, then lays out an installation
 * under the same root and links its script into bin. Steps are chained on m_valid, so a failure
 * skips the later ones and shows only in isValid().
 */
#include "tests/attachments/FakeOffice.h"

#include <QDir>
#include <QFile>

namespace {
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // Comparing the count makes a short write fail too.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}
} // namespace

FakeOffice::FakeOffice() : m_savedPath(qgetenv("PATH"))
{
    m_valid = m_root.isValid() && QDir(m_root.path()).mkpath(QStringLiteral("bin"));
    qputenv("PATH", QFile::encodeName(m_root.filePath(QStringLiteral("bin"))));
}

FakeOffice::FakeOffice(const QStringList &components, const QByteArray &body) : FakeOffice()
{
    QDir root(m_root.path());
    const QString office = QStringLiteral("lib/libreoffice");
    m_valid = m_valid && root.mkpath(office + QStringLiteral("/program")) &&
              root.mkpath(office + QStringLiteral("/share/registry"));
    for (const QString &module : QStringList{QStringLiteral("main")} + components)
        m_valid = m_valid && writeFile(root.filePath(office + QStringLiteral("/share/registry/") + module +
                                                     QStringLiteral(".xcd")),
                                       "<?xml version=\"1.0\"?>\n");
    // The search path is the fake's alone, so the script names its own.
    const QString program = root.filePath(office + QStringLiteral("/program/soffice"));
    // The link comes last, so bin/soffice appears only once the script is written and executable.
    // The local variable hides the method of the same name, hence this->program().
    m_valid = m_valid &&
              writeFile(program, "#!/bin/sh\nPATH=/usr/bin:/bin\ntouch '" +
                                     QFile::encodeName(m_root.filePath(QStringLiteral("started"))) + "'\n" +
                                     body + '\n') &&
              QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner) &&
              QFile::link(program, this->program());
}

FakeOffice::~FakeOffice()
{
    qputenv("PATH", m_savedPath);
}

QString FakeOffice::program() const
{
    return m_root.filePath(QStringLiteral("bin/soffice"));
}

bool FakeOffice::started() const
{
    return QFile::exists(m_root.filePath(QStringLiteral("started")));
}
