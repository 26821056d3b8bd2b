/*
 * Compares the cost of one HTTP exchange through HttpClient with the same exchange through a bare
 * libcurl handle. A loopback server on its own thread answers both with one prebuilt reply. Each
 * iteration posts the same body through one client and then the other, reading wall and thread CPU
 * clocks around each call and checking that both replies came whole. The medians and their ratios
 * are reported as counters.
 */
#include "bench/BenchStats.h"
#include "bench/LoopbackListener.h"
#include "platform/net/HttpClient.h"

#include <QByteArray>
#include <QString>

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <algorithm>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

// The client's HTTP layer on its own: a list page's request (770 bytes on the wire) and a
// reply of the first page's size (60 KB), on one kept-alive connection, from a server
// that answers every request at once with the same bytes. The peer is libcurl at its
// plainest on the same bytes: one handle with its options set once, the same headers, the
// reply appended to a string. Both are measured in every iteration, one after the other;
// what lies between them is what the client's own HTTP code costs beyond libcurl's.
namespace {

// The reply is padded to exactly this size, and each iteration checks both received bodies against
// it.
constexpr int kReplyBodyBytes = 60085;
constexpr int kRequestFields = 40;

// Answers every request on every connection with one reply, written in one piece.
class CannedReplyServer
{
public:
    // If the listener or the pipe can't be opened, it returns with the port still 0 and no thread
    // started; callers tell failure by the port.
    explicit CannedReplyServer(QByteArray reply) : m_reply(std::move(reply))
    {
        sockaddr_in address{};
        m_listen = LoopbackListener::open(8, &address);
        if (m_listen < 0 || pipe(m_wake) != 0)
            return;
        m_port = ntohs(address.sin_port);
        // Started last, because run() uses the listener and the pipe as soon as it begins.
        m_thread = std::thread([this] { run(); });
    }
    ~CannedReplyServer()
    {
        // The byte in the pipe wakes the thread's poll, which has no timeout. The join comes
        // before the closing below, since the thread polls those descriptors until it ends.
        if (m_thread.joinable()) {
            const char stop = 0;
            [[maybe_unused]] const ssize_t written = write(m_wake[1], &stop, 1);
            m_thread.join();
        }
        // Descriptors that were never opened are still -1 and are passed over, which also covers a
        // constructor that stopped halfway.
        for (const int fd : {m_listen, m_wake[0], m_wake[1]})
            if (fd >= 0)
                close(fd);
    }
    CannedReplyServer(const CannedReplyServer &) = delete;
    CannedReplyServer &operator=(const CannedReplyServer &) = delete;

    int port() const { return m_port; }

private:
    struct Connection
    {
        int fd;
        // Bytes received that don't yet make a whole request.
        QByteArray pending;
    };

    void run()
    {
        std::vector<Connection> connections;
        for (;;) {
            // Slot 0 is the stop pipe, slot 1 the listener, and connection i sits in slot i + 2.
            // The list is rebuilt each round, as connections come and go.
            std::vector<pollfd> fds{{m_wake[0], POLLIN, 0}, {m_listen, POLLIN, 0}};
            for (const Connection &c : connections)
                fds.push_back({c.fd, POLLIN, 0});
            if (poll(fds.data(), nfds_t(fds.size()), -1) < 0 || fds[0].revents)
                break;
            if (fds[1].revents) {
                const int fd = accept(m_listen, nullptr, nullptr);
                if (fd >= 0) {
                    // Turns off Nagle's algorithm, so that no part of a reply is held back waiting
                    // for an acknowledgement.
                    const int on = 1;
                    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
                    connections.push_back({fd, {}});
                }
            }
            // Bounded by the polled slots, not by the connections: one accepted just above has no
            // slot yet and is first polled in the next round.
            for (size_t i = 2; i < fds.size(); ++i) {
                if (!fds[i].revents)
                    continue;
                Connection &c = connections[i - 2];
                if (!serve(c)) {
                    close(c.fd);
                    // Only marked here and erased after the loop; erasing at once would shift the
                    // later connections away from their slots.
                    c.fd = -1;
                }
            }
            connections.erase(std::remove_if(connections.begin(), connections.end(),
                                             [](const Connection &c) { return c.fd < 0; }),
                              connections.end());
        }
        for (const Connection &c : connections)
            close(c.fd);
    }

    // Reads what came and answers each whole request in it; false when the peer closed.
    bool serve(Connection &c)
    {
        char buffer[8192];
        // One read per call, of at most 8192 bytes. If more is waiting, the next poll reports the
        // socket again.
        const ssize_t n = recv(c.fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            return false;
        c.pending.append(buffer, n);
        for (;;) {
            const qsizetype headEnd = c.pending.indexOf("\r\n\r\n");
            if (headEnd < 0)
                return true;
            qsizetype bodyBytes = 0;
            // Lowercased because header names may come in any case.
            const QByteArray head = c.pending.left(headEnd).toLower();
            const qsizetype field = head.indexOf("\r\ncontent-length:");
            // The searched text is 17 bytes long, so the value begins at field + 17; the search
            // for its end starts at field + 2 to get past the line break in front of the name.
            // "Content-Length: 500" gives 500, and without the header the body counts as empty.
            if (field >= 0)
                bodyBytes =
                    head.mid(field + 17, head.indexOf("\r\n", field + 2) - field - 17).trimmed().toLongLong();
            // The 4 is the blank line's "\r\n\r\n". With headEnd at 200 and a body of 570 bytes,
            // nothing is answered until 774 bytes are there.
            if (c.pending.size() < headEnd + 4 + bodyBytes)
                return true;
            // What remains is the start of the next request, which the loop then looks at in the
            // same way.
            c.pending.remove(0, headEnd + 4 + bodyBytes);
            // MSG_NOSIGNAL turns a write to a closed peer into an error, where SIGPIPE would end
            // the process. A short send counts as failure too, and the caller closes the
            // connection.
            if (send(c.fd, m_reply.constData(), size_t(m_reply.size()), MSG_NOSIGNAL) != m_reply.size())
                return false;
        }
    }

    QByteArray m_reply;
    int m_listen = -1;
    int m_wake[2] = {-1, -1};
    int m_port = 0;
    std::thread m_thread;
};

// libcurl's write callback: returning anything other than the number of bytes given would make it
// abort the transfer.
size_t appendToString(char *data, size_t size, size_t count, void *user)
{
    static_cast<std::string *>(user)->append(data, size * count);
    return size * count;
}

// libcurl as its documentation's simplest kept handle has it: options set once.
class PlainCurlClient
{
public:
    explicit PlainCurlClient(const QByteArray &url) : m_curl(curl_easy_init())
    {
        // The list is kept in a member because libcurl doesn't copy it; it has to live as long as
        // the handle uses it. "Expect:" with nothing after the colon makes libcurl leave that
        // header out.
        for (const char *header :
             {"Accept: application/json;", "Accept-Charset: UTF-8", "Accept-Encoding: UTF-8",
              "Accept-Language: zh-CN", "Content-Type: application/json;UTF-8;", "Expect:"})
            m_headers = curl_slist_append(m_headers, header);
        // Room for the whole body up front, so that appending the reply needn't reallocate within
        // a measured call.
        m_body.reserve(kReplyBodyBytes);
        curl_easy_setopt(m_curl, CURLOPT_URL, url.constData());
        curl_easy_setopt(m_curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(m_curl, CURLOPT_HTTPHEADER, m_headers);
        curl_easy_setopt(m_curl, CURLOPT_WRITEFUNCTION, appendToString);
        curl_easy_setopt(m_curl, CURLOPT_WRITEDATA, &m_body);
    }
    ~PlainCurlClient()
    {
        // The handle goes first, as it still refers to the header list.
        curl_easy_cleanup(m_curl);
        curl_slist_free_all(m_headers);
    }
    // The handle holds the address of m_body, and the destructor frees the handle and the list, so
    // a copy would share both.
    PlainCurlClient(const PlainCurlClient &) = delete;
    PlainCurlClient &operator=(const PlainCurlClient &) = delete;

    // The reply body's size, -1 when the request failed.
    qsizetype post(const QByteArray &body)
    {
        m_body.clear();
        // libcurl keeps only the pointer here, so the body must stay alive through the perform
        // call below. The size is given apart, so it needn't look for a terminating zero.
        curl_easy_setopt(m_curl, CURLOPT_POSTFIELDS, body.constData());
        curl_easy_setopt(m_curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
        return curl_easy_perform(m_curl) == CURLE_OK ? qsizetype(m_body.size()) : -1;
    }

private:
    CURL *m_curl;
    curl_slist *m_headers = nullptr;
    std::string m_body;
};

// A list page's request: the envelope, the page's keys and a field list of its length.
QByteArray pageRequestBody()
{
    QByteArray fields;
    // Gives "a.field0,a.field1" and so on up to "a.field39", with no comma in front of the first.
    for (int i = 0; i < kRequestFields; ++i)
        fields += (i ? ",a.field" : "a.field") + QByteArray::number(i);
    return R"({"loginflag":"0","accountid":1,"opid":1,"flag":1,"tablename":"v_ss_sale a","fldname":")" +
           fields + R"(","sort":"saleid desc","curpage":1,"condition":"1=1"})";
}

QByteArray cannedReply()
{
    QByteArray body = R"({"result":[{"datacontent":")";
    // The 4 leaves room for the closing characters. The opening is 27 bytes, so 60085 - 27 - 4 =
    // 60054 letters are added and the body comes to exactly 60085.
    body += QByteArray(kReplyBodyBytes - body.size() - 4, 'A');
    body += R"("}]})";
    return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
           QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

void BM_HttpClientExchange(benchmark::State &state)
{
    // Declared before both clients, so it is destroyed after them and is there for as long as they
    // are.
    CannedReplyServer server(cannedReply());
    if (!server.port()) {
        state.SkipWithError("no loopback server");
        return;
    }
    const QByteArray url = "http://127.0.0.1:" + QByteArray::number(server.port()) +
                           "/ZQVSrv/9.2/TServerMethods1/AA_GetPackData/";
    const QByteArray request = pageRequestBody();
    // Both clients live across all iterations, so their connections can be kept. The first
    // exchange also has to connect, which the medians keep from weighing much.
    HttpClient ours;
    PlainCurlClient peer(url);
    const QString oursUrl = QString::fromLatin1(url);
    std::vector<double> oursWall, oursCpu, peerWall, peerCpu;
    for (auto _ : state) {
        // Milliseconds times 1000 gives microseconds. The CPU clock is the calling thread's, so
        // the server thread's work is not in it.
        const double wall0 = 1e3 * BenchStats::clockMs(CLOCK_MONOTONIC);
        const double cpu0 = 1e3 * BenchStats::clockMs(CLOCK_THREAD_CPUTIME_ID);
        const HttpClient::Result r = ours.post(oursUrl, request);
        const double wall1 = 1e3 * BenchStats::clockMs(CLOCK_MONOTONIC);
        const double cpu1 = 1e3 * BenchStats::clockMs(CLOCK_THREAD_CPUTIME_ID);
        // Keeps the peer's exchange out of the time the library reports; the peer is measured by
        // the clock readings instead.
        state.PauseTiming();
        const qsizetype peerBytes = peer.post(request);
        const double wall2 = 1e3 * BenchStats::clockMs(CLOCK_MONOTONIC);
        const double cpu2 = 1e3 * BenchStats::clockMs(CLOCK_THREAD_CPUTIME_ID);
        // A failed or short reply would make the times meaningless, so the run ends before they
        // are stored.
        if (!r.ok || r.status != 200 || r.body.size() != kReplyBodyBytes || peerBytes != kReplyBodyBytes) {
            state.SkipWithError("a reply did not come whole");
            return;
        }
        oursWall.push_back(wall1 - wall0);
        oursCpu.push_back(cpu1 - cpu0);
        peerWall.push_back(wall2 - wall1);
        peerCpu.push_back(cpu2 - cpu1);
        state.ResumeTiming();
    }
    const double oursCpuUs = BenchStats::medianOf(oursCpu);
    const double peerCpuUs = BenchStats::medianOf(peerCpu);
    const double oursUs = BenchStats::medianOf(oursWall);
    const double peerUs = BenchStats::medianOf(peerWall);
    state.counters["ours_us"] = oursUs;
    state.counters["ours_cpu_us"] = oursCpuUs;
    state.counters["peer_us"] = peerUs;
    state.counters["peer_cpu_us"] = peerCpuUs;
    // Above 1 the client is slower than plain libcurl: 120 against 100 microseconds gives 1.2.
    state.counters["x_wall"] = peerUs > 0 ? oursUs / peerUs : 0;
    state.counters["x_cpu"] = peerCpuUs > 0 ? oursCpuUs / peerCpuUs : 0;
    double load = 0;
    // The machine's load goes along with the figures to help judge them; -1 means it couldn't be
    // read.
    state.counters["load_1min"] = getloadavg(&load, 1) == 1 ? load : -1;
}

} // namespace

// Wall time decides the iteration count, since part of each exchange is spent waiting for the
// server's thread, which the caller's CPU time doesn't show.
BENCHMARK(BM_HttpClientExchange)->Unit(benchmark::kMicrosecond)->UseRealTime();
