// The program as a person starts it, on the offscreen platform, spawned afresh every time:
//
//   BM_StartUntilShown     process start to the main window on the screen (the program's
//                          --quit-after-show run prints a line at that moment), and the peak
//                          resident set of the whole run.
//   BM_DownloadIntoWindow  process start to a history download of range(0) records from the
//                          meter simulator shown in the main window (the screenshot tool,
//                          which runs the program's application, saving one picture), and its
//                          peak resident set with those rows. It includes the half second the
//                          discovery waits after its probe.
//
// The program is found beside the benchmarks (../bin/pm3200) unless PM3200_PROGRAM names it;
// the screenshot tool is found beside the program.
#include "MeterSim.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

std::string g_program;
std::string g_screenshotTool;

struct ChildRun {
    bool ok = false;
    std::string error;
    double lineSeconds = -1; // start to the first line on standard output
    double exitSeconds = -1; // start to the end of the process
    double peakRssMiB = 0;
    int exitCode = -1;
};

// Runs `program` with `args` (QT_QPA_PLATFORM=offscreen), reading its standard output;
// standard error goes to /dev/null. Gives up after `limitSeconds`.
ChildRun RunChild(const std::string& program, const std::vector<std::string>& args,
                  double limitSeconds) {
    ChildRun run;
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) {
        run.error = std::strerror(errno);
        return run;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "QT_QPA_PLATFORM=", 16) != 0)
            env.emplace_back(*e);
    env.emplace_back("QT_QPA_PLATFORM=offscreen");
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> argStore{program};
    argStore.insert(argStore.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argStore)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    const Clock::time_point start = Clock::now();
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (rc != 0) {
        close(out[0]);
        run.error = std::string("spawn: ") + std::strerror(rc);
        return run;
    }

    // Read until the end of its output, noting when the first line came.
    std::string text;
    char buf[256];
    for (;;) {
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        if (elapsed > limitSeconds) {
            kill(pid, SIGKILL);
            run.error = "the program did not end in time";
            break;
        }
        pollfd p{out[0], POLLIN, 0};
        if (poll(&p, 1, 100) <= 0)
            continue;
        const ssize_t n = read(out[0], buf, sizeof buf);
        if (n <= 0)
            break;
        text.append(buf, static_cast<size_t>(n));
        if (run.lineSeconds < 0 && text.find('\n') != std::string::npos)
            run.lineSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    }
    close(out[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    run.exitSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    run.peakRssMiB = static_cast<double>(usage.ru_maxrss) / 1024.0; // KiB
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.ok = run.error.empty() && run.exitCode == 0;
    if (run.error.empty() && run.exitCode != 0)
        run.error = "exit code " + std::to_string(run.exitCode);
    return run;
}

void BM_StartUntilShown(benchmark::State& state) {
    double shown = 0, exited = 0, peak = 0;
    for (auto _ : state) {
        const ChildRun run = RunChild(g_program, {"--quit-after-show"}, 60);
        if (!run.ok || run.lineSeconds < 0) {
            state.SkipWithError(run.error.empty() ? "no line" : run.error.c_str());
            return;
        }
        state.SetIterationTime(run.lineSeconds);
        shown += run.lineSeconds;
        exited += run.exitSeconds;
        peak = std::max(peak, run.peakRssMiB);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["shown_ms"] = 1000 * shown / n;
    state.counters["ended_ms"] = 1000 * exited / n;
    state.counters["peak_rss_MiB"] = peak;
}
BENCHMARK(BM_StartUntilShown)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_DownloadIntoWindow(benchmark::State& state) {
    metersim::Options options;
    options.records = static_cast<int>(state.range(0));
    metersim::MeterSimulator meter(options);
    QString error;
    if (!meter.Start(&error)) {
        state.SkipWithError(error.toStdString().c_str());
        return;
    }
    QTemporaryDir dir;
    const std::string png = dir.filePath(QStringLiteral("window.png")).toStdString();
    double peak = 0;
    for (auto _ : state) {
        const ChildRun run = RunChild(
            g_screenshotTool, {"--port", meter.PortPath().toStdString(), "--window", png}, 300);
        if (!run.ok) {
            state.SkipWithError(run.error.c_str());
            return;
        }
        state.SetIterationTime(run.exitSeconds);
        peak = std::max(peak, run.peakRssMiB);
    }
    state.counters["records"] = static_cast<double>(options.records);
    state.counters["peak_rss_MiB"] = peak;
}
BENCHMARK(BM_DownloadIntoWindow)
    ->Arg(1000)
    ->Arg(100000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QByteArray named = qgetenv("PM3200_PROGRAM");
    g_program = named.isEmpty() ? QDir(QCoreApplication::applicationDirPath())
                                      .absoluteFilePath(QStringLiteral("../bin/pm3200"))
                                      .toStdString()
                                : named.toStdString();
    if (!QFileInfo(QString::fromStdString(g_program)).isExecutable()) {
        std::fprintf(stderr, "no program at %s (set PM3200_PROGRAM)\n", g_program.c_str());
        return 1;
    }
    g_screenshotTool = QFileInfo(QString::fromStdString(g_program))
                           .absoluteDir()
                           .absoluteFilePath(QStringLiteral("pm3200-screenshot"))
                           .toStdString();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
