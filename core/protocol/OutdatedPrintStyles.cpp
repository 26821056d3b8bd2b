/*
 * Counts the server's print styles that the local printcfg table lacks or holds with an older
 * time. Each server row is looked up by its PrintFile, both times go through the same conversion,
 * and their comparison decides whether the row counts.
 */
#include "core/protocol/OutdatedPrintStyles.h"

#include "platform/data/MemTable.h"

#include <QSqlQuery>

QDateTime PrintStyleDateTime(const QVariant &value)
{
    if (value.isNull())
        return {};
    if (value.metaType().id() == QMetaType::QDateTime)
        return value.toDateTime();
    if (value.metaType().id() == QMetaType::QDate)
        return value.toDate().startOfDay();
    QString text = value.toString().trimmed();
    if (text.isEmpty())
        return {};
    // With the T replaced, 2024-05-01T08:30:00 fits the second format below; fromString needs the
    // whole text to match, so a format that is too short is refused.
    text.replace(QLatin1Char('T'), QLatin1Char(' '));
    for (const char *format :
         {"yyyy-MM-dd HH:mm:ss.zzz", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm", "yyyy-MM-dd"}) {
        const QDateTime dt = QDateTime::fromString(text, QLatin1String(format));
        if (dt.isValid())
            return dt;
    }
    return {};
}

bool PrintStyleOutdated(const std::optional<QDateTime> &local, const QDateTime &serverPost)
{
    if (!local || !local->isValid())
        return true;
    // Equal times are up to date, and so is a valid local time when the server's is missing or
    // unreadable.
    return serverPost.isValid() && *local < serverPost;
}

int CountOutdatedPrintStyles(const MemTable &serverList, QSqlDatabase db)
{
    const int fileColumn = serverList.fieldIndex(QStringLiteral("PrintFile"));
    const int timeColumn = serverList.fieldIndex(QStringLiteral("postdatetime"));
    if (fileColumn < 0)
        return 0;
    if (!db.isValid() || !db.isOpen())
        return -1;
    QSqlQuery q(db);
    if (!q.prepare(QStringLiteral("select postdatetime from printcfg where PrintFile = ?")))
        return -1;
    int count = 0;
    for (int row = 0; row < serverList.rowCount(); ++row) {
        q.bindValue(0, serverList.value(row, fileColumn).toString());
        if (!q.exec())
            return -1;
        // Stays nullopt when no local row matches, which counts as outdated; only the first match
        // is read.
        std::optional<QDateTime> local;
        if (q.next())
            local = PrintStyleDateTime(q.value(0));
        q.finish();
        const QDateTime server =
            timeColumn < 0 ? QDateTime() : PrintStyleDateTime(serverList.value(row, timeColumn));
        if (PrintStyleOutdated(local, server))
            ++count;
    }
    return count;
}
