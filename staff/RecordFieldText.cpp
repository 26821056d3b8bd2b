/*
 * Reads a field of a record as text or as a yes/no flag, choosing the conversion by the type the
 * value holds.
 */
#include "staff/RecordFieldText.h"

#include "platform/data/MemTable.h"

#include <QDate>
#include <QDateTime>

QString RecordFieldText(const MemTable &record, const QString &column)
{
    const QVariant v = record.fieldValue(column);
    if (!v.isValid() || v.isNull())
        return {};
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    return v.toString();
}

bool RecordFieldFlag(const MemTable &record, const QString &column)
{
    const QVariant v = record.fieldValue(column);
    // Text is judged by its wording, not its number: "1" and "TRUE" count as set, "2" does not,
    // though a numeric 2 does.
    if (v.typeId() == QMetaType::QString)
        return v.toString().trimmed() == u"1" || v.toString().compare(u"true", Qt::CaseInsensitive) == 0;
    return v.toLongLong() != 0 || v.toBool();
}
