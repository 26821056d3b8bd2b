#include <QApplication>

#include <gtest/gtest.h>

#include <cstring>
#include <iostream>
#include <map>
#include <string>
#include <vector>

namespace {
// Prints one line per source file: "group<TAB>gtest filter<TAB>case count". CTest runs
// each line's cases in one start of the program; a suite whose cases all live in the
// file is named by a wildcard, so the filter stays short.
void printTestGroups()
{
    struct Group
    {
        std::vector<std::string> cases;
        std::map<std::string, int> perSuite;
    };
    std::map<std::string, Group> groups; // by file
    std::map<std::string, int> suiteTotals;
    const ::testing::UnitTest &unit = *::testing::UnitTest::GetInstance();
    for (int i = 0; i < unit.total_test_suite_count(); ++i) {
        const ::testing::TestSuite &suite = *unit.GetTestSuite(i);
        for (int j = 0; j < suite.total_test_count(); ++j) {
            const ::testing::TestInfo &info = *suite.GetTestInfo(j);
            if (std::strncmp(info.name(), "DISABLED_", 9) == 0 ||
                std::strncmp(suite.name(), "DISABLED_", 9) == 0)
                continue;
            Group &group = groups[info.file()];
            group.cases.push_back(std::string(suite.name()) + '.' + info.name());
            ++group.perSuite[suite.name()];
            ++suiteTotals[suite.name()];
        }
    }
    std::map<std::string, int> stems;
    auto stemOf = [](const std::string &file) {
        const size_t slash = file.find_last_of('/');
        std::string stem = slash == std::string::npos ? file : file.substr(slash + 1);
        const size_t dot = stem.find_last_of('.');
        return dot == std::string::npos ? stem : stem.substr(0, dot);
    };
    for (const auto &[file, group] : groups)
        ++stems[stemOf(file)];
    for (const auto &[file, group] : groups) {
        std::string filter;
        auto add = [&filter](const std::string &pattern) {
            if (!filter.empty())
                filter += ':';
            filter += pattern;
        };
        for (const auto &[suite, count] : group.perSuite)
            if (suiteTotals[suite] == count)
                add(suite + ".*");
        for (const std::string &name : group.cases) {
            const std::string suite = name.substr(0, name.find('.'));
            if (suiteTotals[suite] != group.perSuite.at(suite))
                add(name);
        }
        const std::string stem = stemOf(file);
        std::cout << (stems[stem] > 1 ? file : stem) << '\t' << filter << '\t' << group.cases.size() << '\n';
    }
}
} // namespace

// One Qt application object for the whole test program, offscreen unless told otherwise.
int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "--list-test-groups") == 0) {
        printTestGroups();
        return 0;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
