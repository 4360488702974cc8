// Throughput of the serial port's receive path: the meter simulator streams 10000 history
// records unpaced through a pseudo-terminal, the port delivers every byte to an owner that counts
// them on this (the UI) thread. The plain reader reads the same stream with read() into a buffer
// and throws it away; the ratio of the two rates is reported as a counter.
#include "MeterSim.h"
#include "link/QtPortContext.h"
#include "serial/CComPort.h"

#include <QCoreApplication>
#include <QObject>
#include <benchmark/benchmark.h>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr int kRecords = 10000;

QCoreApplication& App() {
    static int argc = 1;
    static char name[] = "bench_serial_bench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

metersim::MeterSimulator& Meter() {
    static metersim::MeterSimulator* sim = [] {
        metersim::Options o;
        o.records = kRecords;
        o.seed = 42;
        auto* s = new metersim::MeterSimulator(o);
        s->Start();
        return s;
    }();
    return *sim;
}

qint64 StreamBytes() {
    static const qint64 total = [] {
        qint64 n = 0;
        for (const QByteArray& r : Meter().HistoryReplies())
            n += r.size();
        return n;
    }();
    return total;
}

class CountingOwner : public IComPortOwner {
public:
    void OnSerialByte(unsigned char byte) override {
        ++count;
        checksum += byte;
    }
    void OnPortError(const PortError&) override { failed = true; }
    void OnPortFailure() override { failed = true; }
    serial::PortEventContext* PortEventContext() override { return &portContext; }
    QObject context;
    QtPortContext portContext{&context};
    qint64 count = 0;
    std::uint64_t checksum = 0;
    bool failed = false;
};

// One download through a plain descriptor; returns the bytes read.
qint64 PlainDownload(const QString& path, qint64 expected) {
    const int fd = open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return 0;
    termios t{};
    tcgetattr(fd, &t);
    cfmakeraw(&t);
    tcsetattr(fd, TCSANOW, &t);
    tcflush(fd, TCIOFLUSH);
    (void)!write(fd, "H\r", 2);
    static char buffer[64 * 1024];
    qint64 got = 0;
    while (got < expected) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 10000) <= 0)
            break;
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0)
            got += n;
        else if (n == 0 || (errno != EAGAIN && errno != EINTR))
            break;
        benchmark::DoNotOptimize(buffer[0]);
    }
    close(fd);
    return got;
}

double PlainRate() {
    static const double rate = [] {
        PlainDownload(Meter().SlavePath(), StreamBytes()); // warm up
        const auto start = std::chrono::steady_clock::now();
        const qint64 got = PlainDownload(Meter().SlavePath(), StreamBytes());
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        return static_cast<double>(got) / took.count();
    }();
    return rate;
}

void BM_PlainReader(benchmark::State& state) {
    App();
    const qint64 expected = StreamBytes();
    qint64 total = 0;
    for (auto _ : state) {
        const qint64 got = PlainDownload(Meter().SlavePath(), expected);
        if (got != expected) {
            state.SkipWithError("the plain reader lost bytes");
            break;
        }
        total += got;
    }
    state.SetBytesProcessed(total);
}

void BM_ComPortDelivery(benchmark::State& state) {
    App();
    const qint64 expected = StreamBytes();
    const double plain = PlainRate();
    qint64 total = 0;
    double seconds = 0;
    for (auto _ : state) {
        CountingOwner owner;
        CComPort port;
        const auto start = std::chrono::steady_clock::now();
        if (!port.Open(&owner, Meter().SlavePath().toStdString(), LineSettings{}) ||
            !port.StartMonitoring()) {
            state.SkipWithError("cannot open the simulator's port");
            break;
        }
        port.Write("H\r");
        const auto deadline = start + std::chrono::seconds(60);
        while (owner.count < expected && !owner.failed &&
               std::chrono::steady_clock::now() < deadline)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        port.Close();
        if (owner.count != expected) {
            state.SkipWithError("the port lost bytes");
            break;
        }
        total += owner.count;
        seconds += took.count();
        benchmark::DoNotOptimize(owner.checksum);
    }
    state.SetBytesProcessed(total);
    if (seconds > 0) {
        const double rate = static_cast<double>(total) / seconds;
        state.counters["KB_per_s"] = rate / 1000.0;
        state.counters["plain_over_port"] = plain / rate;
    }
}

} // namespace

BENCHMARK(BM_PlainReader)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ComPortDelivery)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
