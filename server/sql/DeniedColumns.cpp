/*
 * Matches a bare column name, ignoring case, against the part of each denied entry that follows
 * its dot.
 */
#include "server/sql/DeniedColumns.h"

const QStringList &DeniedColumns::all()
{
    static const QStringList columns = {QStringLiteral("aa_staff.pwdhash")};
    return columns;
}

bool DeniedColumns::isDenied(QStringView column)
{
    for (const QString &denied : all())
        if (QStringView(denied).mid(denied.indexOf(u'.') + 1).compare(column, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}
