#include "bench/StartupFolder.h"
#include "bench/StartupServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

// The client left alone on its main window after a login, on an X desktop (Xvfb with a window
// manager, no graphics card), as a shop leaves it all day: the CPU time that the client and
// its web processes (Qt WebEngine's children) take over a window of wall time, as a fraction
// of one core. Scenes: the navigation page in front with its notices scrolling, another tab
// in front, the main window minimised. The window is 60 s; DELIVERY_IDLE_SECONDS sets a
// shorter one for a quick run. DELIVERY_IDLE_CLIENT_PROGRAM measures another build's client
// (with its own navigation module beside it). Counters: cores (client and web processes),
// client_cores, web_cores, xserver_cores (Xvfb, beside them) and the load average at the end.
namespace {

#if defined(DELIVERY_IDLE_CLIENT)

QString idleClient()
{
    const QString other = qEnvironmentVariable("DELIVERY_IDLE_CLIENT_PROGRAM");
    return other.isEmpty() ? QStringLiteral(DELIVERY_IDLE_CLIENT) : other;
}

double idleSeconds()
{
    const double s = qEnvironmentVariable("DELIVERY_IDLE_SECONDS").toDouble();
    return s > 0 ? s : 60;
}

// An X server on a display it picks itself, 1920×1080, with jwm on it.
class IdleDesktop
{
public:
    IdleDesktop()
    {
        m_x.start(QStringLiteral("Xvfb"),
                  {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                   QStringLiteral("0"), QStringLiteral("1920x1080x24"), QStringLiteral("-nolisten"),
                   QStringLiteral("tcp")});
        QByteArray out;
        while (!out.endsWith('\n') && m_x.waitForReadyRead(10000))
            out += m_x.readAllStandardOutput();
        bool ok = false;
        const int number = out.trimmed().toInt(&ok);
        if (!ok)
            return;
        m_display = u':' + QString::number(number);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_display);
        m_wm.setProcessEnvironment(env);
        m_wm.setStandardOutputFile(QProcess::nullDevice());
        m_wm.setStandardErrorFile(QProcess::nullDevice());
        // A task bar to minimise into and title bars, as on a shop's desktop.
        const QString config = m_dir.filePath(QStringLiteral("jwmrc"));
        QFile file(config);
        if (file.open(QIODevice::WriteOnly))
            file.write(R"(<?xml version="1.0"?>
<JWM>
    <Tray x="0" y="-1" height="30" autohide="off"><TaskList/></Tray>
    <WindowStyle><Font>Sans-10:bold</Font><Width>4</Width><Height>22</Height></WindowStyle>
    <FocusModel>click</FocusModel>
</JWM>
)");
        file.close();
        m_wm.start(QStringLiteral("jwm"), {QStringLiteral("-f"), config});
        m_wm.waitForStarted(5000);
        QThread::msleep(500);
    }
    ~IdleDesktop()
    {
        for (QProcess *p : {&m_wm, &m_x}) {
            p->terminate();
            if (!p->waitForFinished(5000))
                p->kill();
        }
    }
    QString display() const { return m_display; }
    int serverPid() const { return int(m_x.processId()); }

private:
    QTemporaryDir m_dir;
    QProcess m_x;
    QProcess m_wm;
    QString m_display;
};

// utime + stime of each process, in seconds, from /proc.
struct ProcessTimes
{
    std::map<int, double> seconds; // pid -> CPU seconds
    std::map<int, int> parent;     // pid -> parent pid
};

ProcessTimes readProcessTimes()
{
    ProcessTimes t;
    static const double tick = double(sysconf(_SC_CLK_TCK));
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &e : entries) {
        bool ok = false;
        const int pid = e.toInt(&ok);
        if (!ok)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        // The fields after the command's closing parenthesis: state ppid ... utime(14) stime(15).
        const qsizetype close = line.lastIndexOf(')');
        if (close < 0)
            continue;
        const QList<QByteArray> f = line.mid(close + 2).split(' ');
        if (f.size() < 13)
            continue;
        t.parent[pid] = f[1].toInt();
        t.seconds[pid] = (f[11].toDouble() + f[12].toDouble()) / tick;
    }
    return t;
}

// The client's own CPU seconds and those of all its descendants.
std::pair<double, double> clientAndChildren(const ProcessTimes &t, int client)
{
    double own = 0, children = 0;
    for (const auto &[pid, s] : t.seconds) {
        if (pid == client) {
            own = s;
            continue;
        }
        for (int p = t.parent.count(pid) ? t.parent.at(pid) : 0; p > 1;
             p = t.parent.count(p) ? t.parent.at(p) : 0) {
            if (p == client) {
                children += s;
                break;
            }
        }
    }
    return {own, children};
}

void idleScene(benchmark::State &state, const char *scene)
{
    static auto desktop = std::make_unique<IdleDesktop>();
    static auto server = std::make_unique<StartupServer>();
    static auto folder = std::make_unique<StartupFolder>();
    if (desktop->display().isEmpty() || !server->port() || !folder->ok()) {
        state.SkipWithError(desktop->display().isEmpty() ? "Xvfb did not start"
                            : server->port()             ? "the program folder could not be made"
                                                         : "the server did not start");
        return;
    }
    const double window = idleSeconds();
    for (auto _ : state) {
        QProcess client;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), desktop->display());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder->runtime());
        env.insert(QStringLiteral("DELIVERY_IDLE_SCENE"), QLatin1String(scene));
        client.setProcessEnvironment(env);
        client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        client.start(idleClient(), {QStringLiteral("--appdir"), folder->app(), QStringLiteral("--server"),
                                    QStringLiteral("127.0.0.1"), QStringLiteral("--port"),
                                    QString::number(server->port())});
        QByteArray out;
        QElapsedTimer wait;
        wait.start();
        while (!out.contains("ready\n") && wait.elapsed() < 90000 && client.state() != QProcess::NotRunning)
            if (client.waitForReadyRead(1000))
                out += client.readAllStandardOutput();
        if (!out.contains("ready\n")) {
            client.kill();
            client.waitForFinished(5000);
            state.SkipWithError("the client did not reach its main window");
            return;
        }
        if (out.contains("minimised no"))
            state.SetLabel("the window manager kept the window on screen");
        else if (out.contains("notices page"))
            state.SetLabel("notices scroll in the page");
        const int pid = int(client.processId());
        const ProcessTimes before = readProcessTimes();
        QElapsedTimer wall;
        wall.start();
        QThread::usleep(useconds_t(window * 1e6));
        const ProcessTimes after = readProcessTimes();
        const double seconds = double(wall.nsecsElapsed()) / 1e9;
        const auto [own0, web0] = clientAndChildren(before, pid);
        const auto [own1, web1] = clientAndChildren(after, pid);
        double load[3] = {0, 0, 0};
        getloadavg(load, 3);
        client.kill();
        client.waitForFinished(5000);
        state.SetIterationTime(seconds);
        state.counters["cores"] = (own1 - own0 + web1 - web0) / seconds;
        state.counters["client_cores"] = (own1 - own0) / seconds;
        state.counters["web_cores"] = (web1 - web0) / seconds;
        state.counters["loadavg1"] = load[0];
        // The X server draws what the client sends it: its share, not counted above.
        const int x = desktop->serverPid();
        state.counters["xserver_cores"] = ((after.seconds.count(x) ? after.seconds.at(x) : 0) -
                                           (before.seconds.count(x) ? before.seconds.at(x) : 0)) /
                                          seconds;
    }
}

// The navigation page in front, its notices scrolling.
void BM_IdleNavigator(benchmark::State &state)
{
    idleScene(state, "navigator");
}
BENCHMARK(BM_IdleNavigator)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);

// The goods list in front of the page.
void BM_IdleOtherTab(benchmark::State &state)
{
    idleScene(state, "other-tab");
}
BENCHMARK(BM_IdleOtherTab)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);

// The main window minimised on the navigation page.
void BM_IdleMinimised(benchmark::State &state)
{
    idleScene(state, "minimised");
}
BENCHMARK(BM_IdleMinimised)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);

#endif

} // namespace
