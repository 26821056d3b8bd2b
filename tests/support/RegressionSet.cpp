/*
 * Builds a cleaned path from the source directory fixed at compile time.
 */
#include "tests/support/RegressionSet.h"

#include <QDir>

QString RegressionSet::file(const QString &folder, const QString &name)
{
    return QDir::cleanPath(QStringLiteral(DELIVERY_SOURCE_DIR "/../shared/regress/") + folder + u'/' + name);
}
