/*
 * Fills a demo database on the first request for a set of settings and serves later requests by
 * copying that file. The folder and the table of filled files are shared by all callers in the
 * process.
 */
#include "tests/support/DemoDatabaseFile.h"

#include "server/store/ServerDatabase.h"
#include "server/store/ServerSettings.h"

#include <QFile>
#include <QHash>
#include <QMutex>
#include <QStringList>
#include <QTemporaryDir>

bool DemoDatabaseFile::copyTo(const QString &file, const ServerSettings &settings, QString *error)
{
    static QMutex mutex;
    static QTemporaryDir dir;
    static QHash<QString, QString> filled;
    // The null character between the parts keeps "ab" with "c" apart from "a" with "bc".
    const QString key = QStringList{settings.adminName, settings.adminPassword, settings.operatorName,
                                    settings.operatorPassword, QString::number(settings.cheapDemoHashes)}
                            .join(QChar(0));
    // Held through filling and copying, so a second caller waits for the finished file.
    QMutexLocker lock(&mutex);
    QString demo = filled.value(key);
    if (demo.isEmpty()) {
        if (!dir.isValid()) {
            *error = QStringLiteral("No temporary folder: ") + dir.errorString();
            return false;
        }
        demo = dir.filePath(QStringLiteral("demo%1.sqlite").arg(filled.size()));
        {
            ServerDatabase db(demo);
            if (!db.open(error) || !db.fillDemoData(settings, error))
                return false;
        }
        // Closing the last connection folds the write-ahead log into the file.
        if (QFile::exists(demo + QStringLiteral("-wal"))) {
            *error = QStringLiteral("The demo database kept its write-ahead log");
            return false;
        }
        // Entered only once filled and closed, so a failed attempt is not handed out later.
        filled.insert(key, demo);
    }
    if (!QFile::copy(demo, file)) {
        *error = QStringLiteral("Cannot copy the demo database to ") + file;
        return false;
    }
    return true;
}
