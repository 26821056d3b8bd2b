#include "bench/BenchStats.h"
#include "bench/LoopbackListener.h"

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

// What an exchange like BM_ClientRequest's costs on this machine with nothing of ours in it:
// a thread sends the first page's request (624 bytes on the wire) over loopback TCP, the
// other side works as long as the page's work and sends a reply of the page's size, and
// the sender reads it whole; between requests the sender stays busy as long as that
// benchmark's peer, so that the other threads sleep as they do there. range(0): 2, one
// thread reads, works and replies; 3, a reading thread hands the request to a worker, as
// the reference server does. Read beside BM_ClientRequest: what lies beyond the work here
// is the floor of the exchange on these cores (on two cores, each wake of a sleeping core
// and the reply's move to the other core's cache).
namespace {

constexpr int kFloorRequestBytes = 624;
constexpr int kFloorReplyBytes = 60173;
constexpr double kFloorWorkMs = 0.45;
constexpr double kFloorGapMs = 0.6;

void busyFor(double ms)
{
    const double end = BenchStats::clockMs(CLOCK_MONOTONIC) + ms;
    while (BenchStats::clockMs(CLOCK_MONOTONIC) < end) {
    }
}

// Waits in poll and then reads, as libcurl and Qt's event loop do on the two sides.
bool readFully(int socket, std::vector<char> &buffer, int bytes)
{
    for (int got = 0; got < bytes;) {
        pollfd p{socket, POLLIN, 0};
        if (poll(&p, 1, -1) < 0)
            return false;
        const ssize_t r = recv(socket, buffer.data(), buffer.size(), 0);
        if (r <= 0)
            return false;
        got += int(r);
    }
    return true;
}

void BM_ExchangeFloor(benchmark::State &state)
{
    const bool handOver = state.range(0) == 3;
    state.SetLabel(handOver ? "read, hand over, work, reply" : "read, work, reply");
    sockaddr_in address{};
    const int listener = LoopbackListener::open(1, &address);
    if (listener < 0) {
        state.SkipWithError("no loopback socket");
        return;
    }
    const int client = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool connected =
        client >= 0 && connect(client, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    const int server = connected ? accept(listener, nullptr, nullptr) : -1;
    close(listener);
    if (server < 0) {
        state.SkipWithError("no loopback connection");
        if (client >= 0)
            close(client);
        return;
    }
    const int one = 1;
    setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    setsockopt(server, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);

    const std::vector<char> request(kFloorRequestBytes, 'q');
    const std::vector<char> reply(kFloorReplyBytes, 'r');
    std::mutex mutex;
    std::condition_variable wake;
    int jobs = 0;
    bool stop = false;
    const auto work = [&] {
        busyFor(kFloorWorkMs);
        send(server, reply.data(), reply.size(), MSG_NOSIGNAL);
    };
    std::thread worker;
    if (handOver) {
        worker = std::thread([&] {
            for (;;) {
                std::unique_lock lock(mutex);
                wake.wait(lock, [&] { return stop || jobs > 0; });
                if (stop)
                    return;
                --jobs;
                lock.unlock();
                work();
            }
        });
    }
    std::thread reader([&] {
        std::vector<char> buffer(64 * 1024);
        while (readFully(server, buffer, kFloorRequestBytes)) {
            if (!handOver) {
                work();
                continue;
            }
            {
                std::lock_guard lock(mutex);
                ++jobs;
            }
            wake.notify_one();
        }
    });

    std::vector<char> buffer(64 * 1024);
    std::vector<double> beyond;
    for (auto _ : state) {
        const double t0 = BenchStats::clockMs(CLOCK_MONOTONIC);
        if (send(client, request.data(), request.size(), MSG_NOSIGNAL) != kFloorRequestBytes ||
            !readFully(client, buffer, kFloorReplyBytes)) {
            state.SkipWithError("the exchange broke off");
            break;
        }
        const double t1 = BenchStats::clockMs(CLOCK_MONOTONIC);
        state.SetIterationTime((t1 - t0) / 1e3);
        beyond.push_back((t1 - t0 - kFloorWorkMs) * 1e3);
        busyFor(kFloorGapMs);
    }
    shutdown(client, SHUT_RDWR);
    reader.join();
    if (worker.joinable()) {
        {
            std::lock_guard lock(mutex);
            stop = true;
        }
        wake.notify_one();
        worker.join();
    }
    close(server);
    close(client);
    const double beyondUs = BenchStats::medianOf(beyond);
    state.counters["beyond_work_us"] = beyondUs;
    state.counters["x_work"] = (kFloorWorkMs * 1e3 + beyondUs) / (kFloorWorkMs * 1e3);
    double load = 0;
    state.counters["load_1min"] = getloadavg(&load, 1) == 1 ? load : -1;
}

} // namespace

BENCHMARK(BM_ExchangeFloor)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond)->UseManualTime();
