#include "platform/sys/FontSetupAhead.h"

#include <gtest/gtest.h>

#include <atomic>
#include <sched.h>
#include <vector>

namespace {
std::atomic<int> workDone{0};
std::atomic<int> workCpu{-1};

void recordWork()
{
    workCpu = sched_getcpu();
    ++workDone;
}

// The calling thread's processors for a while, the old set put back at the end.
class Processors
{
public:
    explicit Processors(const cpu_set_t &set)
    {
        sched_getaffinity(0, sizeof m_old, &m_old);
        m_set = sched_setaffinity(0, sizeof set, &set) == 0;
    }
    ~Processors() { sched_setaffinity(0, sizeof m_old, &m_old); }
    bool set() const { return m_set; }

private:
    cpu_set_t m_old{};
    bool m_set = false;
};

cpu_set_t current()
{
    cpu_set_t s;
    CPU_ZERO(&s);
    sched_getaffinity(0, sizeof s, &s);
    return s;
}
} // namespace

TEST(FontSetupAhead, TheWorkIsDoneByTheTimeWaitReturnsAndOnlyOnce)
{
    workDone = 0;
    FontSetupAhead ahead(recordWork);
    ahead.wait();
    EXPECT_EQ(workDone, 1);
    ahead.wait(); // a second wait does nothing
    EXPECT_EQ(workDone, 1);
}

TEST(FontSetupAhead, AnEndWithoutWaitWaitsForTheWork)
{
    workDone = 0;
    {
        FontSetupAhead ahead(recordWork);
    }
    EXPECT_EQ(workDone, 1);
}

TEST(FontSetupAhead, TheStartingThreadKeepsAllItsProcessors)
{
    const cpu_set_t before = current();
    FontSetupAhead ahead(recordWork);
    const cpu_set_t after = current();
    ahead.wait();
    EXPECT_TRUE(CPU_EQUAL(&before, &after));
}

// The starting thread held on one processor: the work may run only there. Held on two: it
// runs on the one the starting thread was not on.
TEST(FontSetupAhead, TheWorkRunsBesideTheStartingThreadsProcessor)
{
    const cpu_set_t all = current();
    std::vector<int> cpus;
    for (int i = 0; i < CPU_SETSIZE; ++i)
        if (CPU_ISSET(i, &all))
            cpus.push_back(i);
    ASSERT_FALSE(cpus.empty());
    for (const size_t heldCount : {size_t(1), size_t(2)}) {
        if (cpus.size() < heldCount)
            GTEST_SKIP() << "fewer than " << heldCount << " processors here";
        SCOPED_TRACE(heldCount);
        cpu_set_t set;
        CPU_ZERO(&set);
        for (size_t i = 0; i < heldCount; ++i)
            CPU_SET(cpus[i], &set);
        const Processors held(set);
        ASSERT_TRUE(held.set());
        workDone = 0;
        workCpu = -1;
        const int before = sched_getcpu();
        FontSetupAhead ahead(recordWork);
        const int after = sched_getcpu();
        ahead.wait();
        EXPECT_EQ(workDone, 1);
        if (heldCount == 1) {
            EXPECT_EQ(workCpu, cpus[0]);
        } else if (before == after) { // not moved meanwhile
            EXPECT_EQ(workCpu, before == cpus[0] ? cpus[1] : cpus[0]);
        }
    }
}
