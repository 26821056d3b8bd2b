#pragma once

#include <QString>

#include <ostream>

// Lets GoogleTest print QString values in failure messages; one definition for every test
// file, so that files sharing a unity batch do not define it twice.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}
