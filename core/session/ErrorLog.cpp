#include "core/session/ErrorLog.h"

#include "core/runtime/Clock.h"
#include "core/session/Session.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QtEndian>

#include <exception>

namespace {
QMutex g_logMutex;

void appendUtf16Le(QByteArray &out, const QString &text)
{
    const qsizetype start = out.size();
    out.resize(start + text.size() * 2);
    qToLittleEndian<quint16>(text.utf16(), text.size(), out.data() + start);
}
} // namespace

QString ErrorLogFile(const QDate &day)
{
    return session().AppDir + QStringLiteral("/ErrorLog/") + day.toString(QStringLiteral("yyyy-MM-dd")) +
           QStringLiteral(".txt");
}

void WriteErrorLog(int first, int second, int third, const QString &code, const QString &message)
{
    try {
        const QDateTime now = Clock::now();
        // A line longer than the old fixed buffer is written whole rather than cut.
        const QString line = QLatin1Char('[') + now.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) +
                             QStringLiteral("] [") + code + QStringLiteral("] [") + QString::number(first) +
                             QLatin1Char('_') + QString::number(second) + QLatin1Char('_') +
                             QString::number(third) + QStringLiteral("] ") + message + QStringLiteral("\r\n");

        QMutexLocker lock(&g_logMutex);
        if (session().AppDir.isEmpty())
            return; // no program folder yet: never a folder at the file system's root
        const QString folder = session().AppDir + QStringLiteral("/ErrorLog");
        if (!QDir().mkpath(folder))
            return;
        QFile file(ErrorLogFile(now.date()));
        QByteArray bytes;
        if (!file.exists())
            bytes.append("\xFF\xFE", 2);
        appendUtf16Le(bytes, line);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
            return;
        file.write(bytes);
    } catch (const std::exception &) {
        // The log is the last resort; its own failure has nowhere to go.
    }
}
