#pragma once

#include <pthread.h>

// Loads the system's font configuration on a thread of its own while the program starts,
// before the first window asks for a font: reading the configuration files is most of the
// first text's cost (8 ms here), and nothing else at start needs it. The thread is kept off
// the processor the starting thread runs on, where it would wait for that thread to yield.
// wait() before the first text: two threads that both find the configuration missing would
// each load it (one copy is then dropped).
class FontSetupAhead
{
public:
    FontSetupAhead();
    // Runs `work` instead, the same way.
    explicit FontSetupAhead(void (*work)());
    ~FontSetupAhead(); // waits, if wait() was not called
    FontSetupAhead(const FontSetupAhead &) = delete;
    FontSetupAhead &operator=(const FontSetupAhead &) = delete;

    void wait();

private:
    static void *run(void *self);

    void (*m_work)();
    pthread_t m_thread{};
    bool m_running = false;
};
