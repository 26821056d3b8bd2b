#pragma once

#include <algorithm>
#include <ctime>
#include <vector>

// What the benchmarks that time each iteration themselves report: a clock's reading and the
// median of the times they kept.
class BenchStats
{
public:
    static double clockMs(clockid_t clock)
    {
        timespec t{};
        clock_gettime(clock, &t);
        return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
    }

    static double medianOf(std::vector<double> v)
    {
        if (v.empty())
            return 0;
        const auto mid = v.begin() + std::ptrdiff_t(v.size() / 2);
        std::nth_element(v.begin(), mid, v.end());
        return *mid;
    }
};
