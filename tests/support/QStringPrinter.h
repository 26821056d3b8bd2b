#pragma once

#include <QString>

#include <ostream>
#include <string>

// Lets GoogleTest print QString values in failure messages; one definition for every test
// file, so that files sharing a unity batch do not define it twice.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

// A QString for a failure message after <<.
inline std::string str(const QString &text)
{
    return text.toStdString();
}
