#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

// Display formats as the templates write them: numbers with 0, #, "," and "." (sections
// for positive;negative;zero, "%" and quoted literals), dates and times with yyyy, mm, dd,
// hh, nn, ss (mm is the month, nn the minutes).
class ReportFormat
{
public:
    static QString formatNumber(const QString &pattern, double value);
    static QString formatDateTime(const QString &pattern, const QDateTime &value);
    static bool isNumberPattern(const QString &pattern);
    // The text of a value in a memo's format: numbers (and texts that are numbers) by a
    // number pattern, dates by a date pattern, anything else as it is.
    static QString apply(const QString &pattern, const QVariant &value);
};
