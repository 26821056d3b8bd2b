#pragma once

#include <QString>

#include <functional>

class JsonValue;

// The texts of a request that can carry SQL: the strings of the keys that hold fragments
// (table names are not among them), and every string of the change sets' row arrays.
class RequestFragments
{
public:
    static bool any(const JsonValue &request, const std::function<bool(const QString &)> &test);
};
