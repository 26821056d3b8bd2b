/*
 * Runs one function on a thread started by the constructor, or in the constructor itself when no
 * thread can be had. m_running means a thread is still to be joined, so a second wait(), or the
 * destructor after one, does nothing.
 */
#include "platform/sys/FontSetupAhead.h"

#include <fontconfig/fontconfig.h>
#include <sched.h>

namespace {
void loadFontConfiguration()
{
    FcInit();
}
} // namespace

FontSetupAhead::FontSetupAhead() : FontSetupAhead(loadFontConfiguration) {}

FontSetupAhead::FontSetupAhead(void (*work)()) : m_work(work)
{
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) == 0) {
        cpu_set_t allowed;
        CPU_ZERO(&allowed);
        const int here = sched_getcpu();
        // The current processor is taken out only if another remains: {0, 1, 2} on processor 1
        // becomes {0, 2}, while {1} stays as it is.
        if (sched_getaffinity(0, sizeof allowed, &allowed) == 0 && here >= 0 && here < CPU_SETSIZE &&
            CPU_ISSET(here, &allowed) && CPU_COUNT(&allowed) > 1) {
            CPU_CLR(here, &allowed);
            pthread_attr_setaffinity_np(&attr, sizeof allowed, &allowed);
        }
        m_running = pthread_create(&m_thread, &attr, run, this) == 0;
        pthread_attr_destroy(&attr);
    }
    // A processor set the system refuses: anywhere, then.
    if (!m_running)
        m_running = pthread_create(&m_thread, nullptr, run, this) == 0;
    // No thread at all: the work is done here.
    if (!m_running)
        m_work();
}

FontSetupAhead::~FontSetupAhead()
{
    wait();
}

void FontSetupAhead::wait()
{
    if (m_running)
        pthread_join(m_thread, nullptr);
    m_running = false;
}

void *FontSetupAhead::run(void *self)
{
    static_cast<FontSetupAhead *>(self)->m_work();
    return nullptr;
}
