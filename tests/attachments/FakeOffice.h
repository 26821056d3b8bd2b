#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A search path of the test's own in place of the machine's, for the object's life. It holds
// no LibreOffice, or one laid out as Debian installs it: bin/soffice links to
// lib/libreoffice/program/soffice, and share/registry holds main.xcd and the module of each
// component installed ("calc", "writer"). The program is a shell script that marks that it
// was started and then runs the body given.
class FakeOffice
{
public:
    FakeOffice(); // no LibreOffice at all
    FakeOffice(const QStringList &components, const QByteArray &body);
    ~FakeOffice();
    FakeOffice(const FakeOffice &) = delete;
    FakeOffice &operator=(const FakeOffice &) = delete;

    bool isValid() const { return m_valid; }
    QString program() const; // bin/soffice, as the search path finds it
    bool started() const;

private:
    QTemporaryDir m_root;
    QByteArray m_savedPath;
    bool m_valid = false;
};
