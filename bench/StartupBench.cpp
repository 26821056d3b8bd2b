#include "bench/StartupFolder.h"
#include "bench/StartupServer.h"

#include <QElapsedTimer>
#include <QProcess>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

// The client's start to its first dialog painted (the connection dialog, as on a first start),
// against a bare dialog in a program linked to the same libraries; both programs end once
// that window is painted. Each iteration starts both, in turns; "ratio" is the client's time
// over the bare dialog's.
namespace {

#if defined(DELIVERY_STARTUP_CLIENT) && defined(DELIVERY_STARTUP_BARE)

// The programs measured: the built ones, or others named in the environment (to set an earlier
// build's pair beside this one's).
QString startupClient()
{
    const QString other = qEnvironmentVariable("DELIVERY_STARTUP_CLIENT_PROGRAM");
    return other.isEmpty() ? QStringLiteral(DELIVERY_STARTUP_CLIENT) : other;
}
QString startupBare()
{
    const QString other = qEnvironmentVariable("DELIVERY_STARTUP_BARE_PROGRAM");
    return other.isEmpty() ? QStringLiteral(DELIVERY_STARTUP_BARE) : other;
}

// Milliseconds from the start to the end of the program; negative when it failed. `window`: the
// class of the window whose first paint ends the program; empty for the first window of all.
double startupRunMs(const QString &program, const QStringList &args, const StartupFolder &folder,
                    const QString &window = {})
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder.runtime());
    if (!window.isEmpty())
        env.insert(QStringLiteral("DELIVERY_STARTUP_WINDOW"), window);
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    p.start(program, args);
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return -1;
    return double(t.nsecsElapsed()) / 1e6;
}

// Runs the client and the bare dialog in turns, the first of each pair alternating, and
// gives the medians of both times and of their ratios; the client's time is the iteration's.
template <typename RunClient>
void startupRunPairs(benchmark::State &state, RunClient runClient, const StartupFolder &folder,
                     const char *clientFailed)
{
    std::vector<double> client, bare, ratios;
    bool clientFirst = true;
    for (auto _ : state) {
        double c = 0, b = 0;
        for (int turn = 0; turn < 2; ++turn) {
            if ((turn == 0) == clientFirst)
                c = runClient();
            else
                b = startupRunMs(startupBare(), {}, folder);
        }
        if (c < 0 || b < 0) {
            state.SkipWithError(c < 0 ? clientFailed : "the bare dialog did not start");
            return;
        }
        clientFirst = !clientFirst;
        state.SetIterationTime(c / 1000);
        client.push_back(c);
        bare.push_back(b);
        ratios.push_back(c / b);
    }
    const auto middle = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0 : v[v.size() / 2];
    };
    state.counters["client_ms"] = middle(client);
    state.counters["bare_ms"] = middle(bare);
    state.counters["ratio"] = middle(ratios);
}

void BM_StartToFirstDialog(benchmark::State &state)
{
    static auto folder = std::make_unique<StartupFolder>();
    if (!folder->ok()) {
        state.SkipWithError("the program folder could not be made");
        return;
    }
    // A port nobody listens on: the connection test fails after the window is up.
    const QStringList clientArgs{QStringLiteral("--appdir"), folder->app(),
                                 QStringLiteral("--server"), QStringLiteral("127.0.0.1"),
                                 QStringLiteral("--port"),   QStringLiteral("9")};
    startupRunPairs(
        state, [&] { return startupRunMs(startupClient(), clientArgs, *folder); }, *folder,
        "the client did not start");
}
BENCHMARK(BM_StartToFirstDialog)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(15);

// The start of an installation that has connected before: the connection dialog's automatic
// link test reaches the server its saved connection names, and the login dialog opens. The
// client ends once the login dialog is painted; the bare program is the same plain dialog.
// 30 pairs in alternating order; "ratio" is the median of the pairs' ratios.
void BM_StartToLoginDialog(benchmark::State &state)
{
    static auto server = std::make_unique<StartupServer>();
    static auto folder = std::make_unique<StartupFolder>();
    if (!server->port() || !folder->ok()) {
        state.SkipWithError(server->port() ? "the program folder could not be made"
                                           : "the server did not start");
        return;
    }
    const QString login = QStringLiteral("TFrm_Clt_LoginUser");
    // The first start saves the connection; the measured ones start from the saved one.
    static const bool saved =
        startupRunMs(startupClient(),
                     {QStringLiteral("--appdir"), folder->app(), QStringLiteral("--server"),
                      QStringLiteral("127.0.0.1"), QStringLiteral("--port"), QString::number(server->port())},
                     *folder, login) >= 0;
    if (!saved) {
        state.SkipWithError("the client did not reach the login dialog");
        return;
    }
    const QStringList clientArgs{QStringLiteral("--appdir"), folder->app()};
    startupRunPairs(
        state, [&] { return startupRunMs(startupClient(), clientArgs, *folder, login); }, *folder,
        "the client did not reach the login dialog");
}
BENCHMARK(BM_StartToLoginDialog)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(30);

#endif

} // namespace
