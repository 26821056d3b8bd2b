/*
 * Runs a piece of work in a forked child under setrlimit caps and turns the child's wait status
 * into a text, empty for success. The address space in use is measured in the parent just before
 * the fork, and the extra allowance is added to it.
 */
#include "tests/support/ResourceCap.h"

#include <QFile>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
qint64 resourceCapVirtualBytes()
{
    // The first field of statm is the program's total size in pages: 1000 pages of 4096 bytes give
    // 4096000.
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    return statm.readAll().split(' ').value(0).toLongLong() * sysconf(_SC_PAGESIZE);
}
} // namespace

bool ResourceCap::sanitized()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    return true;
#else
    return false;
#endif
#else
    return false;
#endif
}

QString ResourceCap::runCapped(const std::function<bool()> &work, qint64 extraBytes, int cpuSeconds)
{
    const qint64 base = resourceCapVirtualBytes();
    const pid_t child = fork();
    if (child < 0)
        return QStringLiteral("fork failed");
    if (child == 0) {
        if (!sanitized()) {
            rlimit memory{};
            getrlimit(RLIMIT_AS, &memory);
            memory.rlim_cur = rlim_t(base + extraBytes);
            rlimit cpu{};
            getrlimit(RLIMIT_CPU, &cpu);
            cpu.rlim_cur = rlim_t(cpuSeconds);
            if (setrlimit(RLIMIT_AS, &memory) != 0 || setrlimit(RLIMIT_CPU, &cpu) != 0)
                _exit(3);
        }
        bool ok = false;
        try {
            ok = work();
        } catch (...) {
            _exit(2);
        }
        // _exit skips the exit handlers and buffers copied from the parent. The codes are 0 for
        // true, 1 for false, 2 for an exception and 3 for caps that could not be set.
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child)
        return QStringLiteral("lost the child");
    if (WIFSIGNALED(status))
        return QStringLiteral("killed by signal %1").arg(WTERMSIG(status));
    if (WEXITSTATUS(status) != 0)
        return QStringLiteral("exit %1").arg(WEXITSTATUS(status));
    return {};
}

qint64 ResourceCap::peakResidentBytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux gives ru_maxrss in kilobytes, so 2048 becomes 2097152 bytes.
    return qint64(usage.ru_maxrss) * 1024;
}
