#pragma once

#include <QDate>
#include <QStringList>

// The non-empty lines of the program folder's error log of that day.
QStringList ErrorLogLines(const QDate &day);
