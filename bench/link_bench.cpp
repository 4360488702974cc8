// End-to-end speed of a history download: the simulated meter streams its records through a
// pseudo-terminal, the serial port, the link controller's reply assembly and the parser into
// the record store.
//
//   BM_LinkEndToEnd     10k records unpaced; bytes/s, and in the same run the time of a plain
//                       reader of the same stream (read() into a buffer, discard) and the ratio.
//   BM_LinkPaced9600    1000 records paced at 9600 baud (1042 us per byte, on an absolute
//                       schedule), compared with the pure line time. It takes about 80 s and runs
//                       only when the filter names it: --benchmark_filter=Paced
#include "MeterSim.h"
#include "common/MessageTexts.h"
#include "common/ProgramState.h"
#include "data/RecordStore.h"
#include "data/ReplyParser.h"
#include "link/CLinkController.h"
#include "link/Protocol.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

void EnsureApplication() {
    static int argc = 1;
    static char name[] = "bench_link";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
}

class BenchPage : public ILinkView, public IReplyParserHost {
public:
    BenchPage() : texts(LoadPageTexts(LANG_EN_GENERIC)), parser(store, *this, texts) {
        for (int col = 0; col < 6; ++col)
            store.InsertColumn(col, "column", 100);
    }
    void SetLinkImage(int) override {}
    void ShowStatusText(const QByteArray&) override {}
    void HandOverReply(const QByteArray& reply) override {
        handedBytes += reply.size();
        parser.HandOver(reply);
    }
    void ReplyReady() override { parser.OnReplyReady(); }
    QObject* MessageBoxOwner() override { return nullptr; }
    void ShowPageMessage(const QByteArray&) override {}
    void EnsureLastRowVisible() override {}
    void HandleClockResult(const QByteArray&) override {}

    CPageTexts texts;
    CRecordStore store;
    CReplyParser parser;
    qint64 handedBytes = 0;
};

qint64 StreamBytes(const metersim::MeterSimulator& sim) {
    qint64 n = 0;
    for (const QByteArray& r : sim.HistoryReplies())
        n += r.size();
    return n;
}

metersim::Options WithLink(metersim::Options options, const QTemporaryDir& dir) {
    options.linkPath = dir.filePath(QStringLiteral("meter"));
    return options;
}

// The simulator, and a port with the controller connected to it without a discovery.
class Rig {
public:
    explicit Rig(const metersim::Options& options) : m_sim(WithLink(options, m_dir)) {
        EnsureApplication();
        m_texts = LoadMainTexts(LANG_EN_GENERIC);
        ok = m_sim.Start(&error);
    }
    ~Rig() { Release(); }

    // Opens the simulator's port for the controller.
    bool Connect() {
        m_port = std::make_unique<CComPort>();
        m_link = MakeComPortLink(*m_port);
        m_controller = std::make_unique<CLinkController>(m_page, m_texts, LANG_EN_GENERIC, nullptr,
                                                         m_link.get());
        m_controller->SetManualTimers(true);
        if (!m_port->Open(m_controller.get(), m_sim.PortPath().toStdString(),
                          protocol::kMeterLine) ||
            !m_port->StartMonitoring())
            return false;
        g_bConnected.store(true);
        return true;
    }
    // Closes the port and ends its thread, so that another reader may have the stream.
    void Release() {
        m_controller.reset();
        m_link.reset();
        m_port.reset();
        g_bConnected.store(false);
    }

    // One whole download as the Read history command starts it; false on a stall. lastByte
    // gets the moment the simulator had written the whole stream (10 ms resolution).
    bool Download(Clock::time_point* lastByte = nullptr) {
        m_controller->SetReadingHistory(true);
        g_nReadMode = READ_HISTORY;
        g_nRecordCount = 0;
        m_controller->ClearReceived();
        m_page.store.DeleteAllRows();
        const std::uint64_t streamEnd = m_sim.BytesWritten() + StreamBytes(m_sim);
        QEventLoop loop;
        QTimer check;
        bool sent = false;
        const Clock::time_point stall = Clock::now() + std::chrono::minutes(5);
        QObject::connect(&check, &QTimer::timeout, [&] {
            if (!sent && m_sim.BytesWritten() >= streamEnd) {
                sent = true;
                if (lastByte)
                    *lastByte = Clock::now();
            }
            if (!m_controller->ReadingHistory() || Clock::now() > stall)
                loop.quit();
        });
        check.start(lastByte ? 10 : 1);
        m_controller->OnSendCommand(protocol::HistoryCommand());
        loop.exec();
        QCoreApplication::sendPostedEvents(); // the last replies' parsing
        return !m_controller->ReadingHistory();
    }
    int Rows() const { return m_page.store.RowCount(); }
    metersim::MeterSimulator& Sim() { return m_sim; }

    bool ok = false;
    QString error;

private:
    QTemporaryDir m_dir;
    metersim::MeterSimulator m_sim;
    CMainTexts m_texts;
    BenchPage m_page;
    std::unique_ptr<CComPort> m_port;
    std::unique_ptr<ILinkPort> m_link;
    std::unique_ptr<CLinkController> m_controller;
};

// The same stream read by nothing but read(): the floor the pipeline is compared with.
bool PlainRead(const QString& path, qint64 expected) {
    const int fd = open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return false;
    termios t{};
    tcgetattr(fd, &t);
    cfmakeraw(&t);
    tcsetattr(fd, TCSANOW, &t);
    tcflush(fd, TCIOFLUSH);
    bool done = write(fd, "H\r", 2) == 2;
    std::vector<char> buffer(64 * 1024);
    qint64 got = 0;
    while (done && got < expected) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 10000) <= 0) {
            done = false;
            break;
        }
        const ssize_t n = read(fd, buffer.data(), buffer.size());
        if (n > 0)
            got += n;
        else if (n == 0 || (errno != EAGAIN && errno != EINTR))
            done = false;
    }
    close(fd);
    return done;
}

void BM_LinkEndToEnd(benchmark::State& state) {
    metersim::Options options;
    options.records = static_cast<int>(state.range(0));
    Rig rig(options);
    if (!rig.ok) {
        state.SkipWithError(rig.error.toStdString().c_str());
        return;
    }
    const qint64 bytes = StreamBytes(rig.Sim());
    double pipelineSeconds = 0, plainSeconds = 0;
    for (auto _ : state) {
        if (!rig.Connect()) {
            state.SkipWithError("cannot open the simulator's port");
            return;
        }
        const auto start = Clock::now();
        if (!rig.Download() || rig.Rows() != options.records) {
            state.SkipWithError("the download did not complete");
            return;
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        pipelineSeconds += seconds;

        // The same stream from the same pseudo-terminal, read by nothing but read().
        rig.Release();
        const auto plainStart = Clock::now();
        if (!PlainRead(rig.Sim().PortPath(), bytes)) {
            state.SkipWithError("the plain reader did not get the stream");
            return;
        }
        plainSeconds += std::chrono::duration<double>(Clock::now() - plainStart).count();
    }
    const double iterations = static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
    state.counters["stream_KB"] = static_cast<double>(bytes) / 1024.0;
    state.counters["pipeline_KBps"] =
        static_cast<double>(bytes) * iterations / pipelineSeconds / 1024.0;
    state.counters["plain_KBps"] = static_cast<double>(bytes) * iterations / plainSeconds / 1024.0;
    state.counters["ratio_to_plain"] = pipelineSeconds / plainSeconds;
}
BENCHMARK(BM_LinkEndToEnd)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);

// The meter at the line rate: sends the stream one byte per period on an absolute schedule (no
// drift from the time each send takes), beginning once the meter has received the command.
class LinePacer {
public:
    LinePacer(metersim::MeterSimulator& sim, QByteArray stream, std::chrono::microseconds period)
        : m_sim(sim), m_stream(std::move(stream)), m_period(period),
          m_commandsBefore(sim.CommandsReceived()), m_thread([this] { Run(); }) {}
    ~LinePacer() {
        m_stop.store(true);
        m_thread.join();
    }

private:
    void Run() {
        prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
        while (m_sim.CommandsReceived() == m_commandsBefore) {
            if (m_stop.load())
                return;
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
        m_start = Clock::now();
        for (qsizetype i = 0; i < m_stream.size() && !m_stop.load(); ++i) {
            std::this_thread::sleep_until(m_start + m_period * (i + 1));
            m_sim.Send(m_stream.mid(i, 1));
        }
    }

    metersim::MeterSimulator& m_sim;
    const QByteArray m_stream;
    const std::chrono::microseconds m_period;
    const int m_commandsBefore;
    Clock::time_point m_start{};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

void BM_LinkPaced9600(benchmark::State& state) {
    if (benchmark::GetBenchmarkFilter().find("Paced") == std::string::npos) {
        state.SkipWithError("paced at the line rate (1000 records: about 90 s): select it with "
                            "--benchmark_filter=Paced");
        return;
    }
    constexpr std::chrono::microseconds kByteTime{1042}; // 10 bits at 9600 baud
    metersim::Options options;
    options.records = static_cast<int>(state.range(0));
    options.silent = true; // the pacer answers "H\r" with the stream
    Rig rig(options);
    if (!rig.ok || !rig.Connect()) {
        state.SkipWithError("cannot start the simulator or open its port");
        return;
    }
    QByteArray stream;
    for (const QByteArray& reply : rig.Sim().HistoryReplies())
        stream += reply;
    const double lineSeconds =
        static_cast<double>(stream.size()) * std::chrono::duration<double>(kByteTime).count();
    for (auto _ : state) {
        LinePacer pacer(rig.Sim(), stream, kByteTime);
        const auto start = Clock::now();
        Clock::time_point lastByte{};
        if (!rig.Download(&lastByte) || rig.Rows() != options.records) {
            state.SkipWithError("the download did not complete");
            return;
        }
        const auto end = Clock::now();
        const double seconds = std::chrono::duration<double>(end - start).count();
        state.SetIterationTime(seconds);
        state.counters["line_s"] = lineSeconds;
        state.counters["download_s"] = seconds;
        state.counters["over_line_percent"] = (seconds - lineSeconds) / lineSeconds * 100.0;
        state.counters["after_last_byte_ms"] =
            std::chrono::duration<double, std::milli>(end - lastByte).count();
    }
    state.SetBytesProcessed(static_cast<int64_t>(stream.size()) * state.iterations());
}
BENCHMARK(BM_LinkPaced9600)
    ->Arg(1000)
    ->Arg(50)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
