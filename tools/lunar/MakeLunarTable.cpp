// Writes shell/LunarTable.cpp: one word per year 1901..2099 describing the Chinese lunar
// year that begins in it (Spring Festival day and month, month lengths, leap month).
//
// Source: ICU's Chinese calendar, walked day by day. ICU computes new moons for UTC+8 with
// a moderate-precision lunar theory and slips by a day in a few years where a new moon
// falls near midnight; the published tables (GB/T 33661-2017, the Purple Mountain
// Observatory's almanac) hold there, so those years are corrected below by the month
// starts the published tables give. Each correction was checked against the new moon
// computed in Beijing time with Meeus' series (Astronomical Algorithms, ch. 49).
//
// Build and run (from the source root):
//   g++ -std=c++20 -O2 tools/lunar/MakeLunarTable.cpp -o /tmp/make-lunar-table
//       $(pkg-config --cflags --libs icu-i18n icu-uc)
//   /tmp/make-lunar-table > shell/LunarTable.cpp && clang-format -i shell/LunarTable.cpp
#include <unicode/calendar.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

struct MonthStart
{
    int year, month, day; // Gregorian date of the lunar month's first day
    int number;           // lunar month number 1..12
    bool leap;
    long serial; // days since 1900-01-01
};

// Days since 1900-01-01 of a Gregorian date.
long serialOf(int y, int m, int d)
{
    static const int before[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    long days = 0;
    for (int yy = 1900; yy < y; ++yy)
        days += ((yy % 4 == 0 && yy % 100 != 0) || yy % 400 == 0) ? 366 : 365;
    days += before[m - 1] + d - 1;
    if (m > 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0))
        days += 1;
    return days;
}

// Month starts where ICU's new moon lands on the wrong side of midnight, as the published
// tables give them: {year, month, day, what ICU says + 1 or - 1 day}.
struct Correction
{
    int y, m, d;  // the published first day of the month
    int icuShift; // ICU's first day minus the published one
};
const Correction kCorrections[] = {
    {1954, 2, 3, +1},  {1955, 2, 22, +1}, {1999, 1, 17, +1}, {2012, 8, 17, +1},
    {2018, 11, 8, -1}, {2027, 2, 6, +1},  {2030, 2, 3, -1},  {2070, 3, 12, +1},
};

// Years where ICU places the leap month after another month than the published tables
// (a major solar term close to a new moon): {lunar year, the month the leap month follows}.
struct LeapCorrection
{
    int year;
    int leapAfter;
};
const LeapCorrection kLeapCorrections[] = {{1917, 2}, {1922, 5}, {1987, 6}};

} // namespace

int main()
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> chinese(
        icu::Calendar::createInstance(icu::Locale("zh_CN@calendar=chinese"), status));
    icu::GregorianCalendar gregorian(icu::TimeZone::createTimeZone("Asia/Shanghai"), status);
    if (U_FAILURE(status)) {
        std::fprintf(stderr, "ICU: %s\n", u_errorName(status));
        return 1;
    }
    chinese->adoptTimeZone(icu::TimeZone::createTimeZone("Asia/Shanghai"));

    std::vector<MonthStart> starts;
    gregorian.clear();
    gregorian.set(1901, UCAL_JANUARY, 1, 12, 0, 0);
    for (;;) {
        const int y = gregorian.get(UCAL_YEAR, status);
        if (y > 2100)
            break;
        const UDate t = gregorian.getTime(status);
        chinese->setTime(t, status);
        if (chinese->get(UCAL_DATE, status) == 1) {
            MonthStart s{y,
                         gregorian.get(UCAL_MONTH, status) + 1,
                         gregorian.get(UCAL_DATE, status),
                         chinese->get(UCAL_MONTH, status) + 1,
                         chinese->get(UCAL_IS_LEAP_MONTH, status) != 0,
                         0};
            s.serial = serialOf(s.year, s.month, s.day);
            starts.push_back(s);
        }
        gregorian.add(UCAL_DATE, 1, status);
        if (U_FAILURE(status)) {
            std::fprintf(stderr, "ICU: %s\n", u_errorName(status));
            return 1;
        }
    }
    for (const Correction &c : kCorrections) {
        const long published = serialOf(c.y, c.m, c.d);
        bool found = false;
        for (MonthStart &s : starts)
            if (s.serial == published + c.icuShift) {
                s.serial = published;
                s.year = c.y;
                s.month = c.m;
                s.day = c.d;
                found = true;
            }
        if (!found) {
            std::fprintf(stderr, "correction %d-%02d-%02d matches no month start\n", c.y, c.m, c.d);
            return 1;
        }
    }

    for (const LeapCorrection &c : kLeapCorrections) {
        size_t first = 0;
        while (first < starts.size() &&
               !(starts[first].year == c.year && starts[first].number == 1 && !starts[first].leap))
            ++first;
        if (first + 13 > starts.size()) {
            std::fprintf(stderr, "leap correction %d finds no year\n", c.year);
            return 1;
        }
        for (int k = 0; k < 13; ++k) {
            starts[first + k].number = k < c.leapAfter ? k + 1 : (k == c.leapAfter ? c.leapAfter : k);
            starts[first + k].leap = k == c.leapAfter;
        }
    }

    std::printf("// Generated by tools/lunar/MakeLunarTable.cpp from ICU's Chinese calendar, with the\n"
                "// corrections listed there; do not edit by hand.\n"
                "#include \"shell/LunarTable.h\"\n\n"
                "const std::array<quint32, 199> kLunarYearTable = {\n");
    for (int year = 1901; year <= 2099; ++year) {
        size_t first = 0;
        while (first < starts.size() &&
               !(starts[first].year == year && starts[first].number == 1 && !starts[first].leap))
            ++first;
        if (first >= starts.size()) {
            std::fprintf(stderr, "no first month in %d\n", year);
            return 1;
        }
        unsigned word = unsigned(starts[first].day) | unsigned(starts[first].month) << 5;
        int leapAfter = 0;
        size_t k = first;
        int index = 0;
        for (;; ++k, ++index) {
            if (k + 1 >= starts.size()) {
                std::fprintf(stderr, "calendar ends inside %d\n", year);
                return 1;
            }
            if (index > 0 && starts[k].number == 1 && !starts[k].leap)
                break;
            const long length = starts[k + 1].serial - starts[k].serial;
            if (length != 29 && length != 30) {
                std::fprintf(stderr, "month of %ld days in %d\n", length, year);
                return 1;
            }
            if (starts[k].leap)
                leapAfter = starts[k].number;
            if (length == 30)
                word |= 1u << (19 - index);
        }
        if ((leapAfter != 0) != (index == 13) || (index != 12 && index != 13)) {
            std::fprintf(stderr, "%d has %d months\n", year, index);
            return 1;
        }
        word |= unsigned(leapAfter) << 20;
        std::printf("    0x%06X, // %d\n", word, year);
    }
    std::printf("};\n");
    return 0;
}
