// Hang-up and shutdown: one failure report, no spinning afterwards, and destruction that never
// hangs and never delivers to what is gone.
#include "MeterSim.h"
#include "SerialTestSupport.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <atomic>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <thread>
#include <unistd.h>

using namespace serialtest;

namespace {

TEST(ComPortFailure, AHangUpMidStreamIsReportedOnceAfterTheBytesAndThePortCloses) {
    metersim::Options options = Records(60, 11);
    options.byteDelayUs = 100;
    options.vanishAfterBytes = 3000;
    metersim::MeterSimulator sim(options);
    ASSERT_TRUE(sim.Start());
    const QString device = sim.SlavePath();
    RecordingOwner owner;
    CComPort port;
    ASSERT_TRUE(OpenMeterLine(port, &owner, device));
    ASSERT_TRUE(port.StartMonitoring());
    port.Write("H\r");

    ASSERT_TRUE(WaitUntil([&] { return owner.failures > 0; }));
    EXPECT_TRUE(sim.HasVanished());
    // The bytes read before the hang-up are all delivered, before the report.
    const QByteArray stream = Joined(sim.HistoryReplies());
    EXPECT_GT(owner.received.size(), 0);
    EXPECT_LE(owner.received.size(), 3000);
    EXPECT_TRUE(stream.startsWith(owner.received));
    EXPECT_EQ(owner.bytesAfterFailure, 0);
    EXPECT_FALSE(owner.wrongThread);

    // The port is closed at once, and the monitor thread waits quietly.
    EXPECT_TRUE(WaitUntil([&] { return DescriptorsOn(device) == 0; }));
    EXPECT_FALSE(port.IsOpen());
    const double cpuBefore = ProcessCpuMs();
    std::this_thread::sleep_for(300ms);
    const double cpuUsed = ProcessCpuMs() - cpuBefore;
    EXPECT_LT(cpuUsed, 100.0) << "something spins after the hang-up";
    SpinFor(100ms);
    EXPECT_EQ(owner.failures, 1);
    EXPECT_TRUE(owner.errors.empty()) << "a hang-up is a failure, not an error report";

    // Writing to the failed port does nothing; Close and a new Open work as usual.
    port.Write("?\r");
    port.Close();
    ASSERT_TRUE(sim.Restart());
    RecordingOwner next;
    ASSERT_TRUE(OpenMeterLine(port, &next, sim.SlavePath()));
    ASSERT_TRUE(port.StartMonitoring());
    port.Write("?\r");
    EXPECT_TRUE(WaitUntil([&] { return next.received == "?"; }));
    EXPECT_EQ(owner.failures, 1);
}

TEST(ComPortFailure, AHangUpOfAnIdlePortIsReportedOnce) {
    metersim::MeterSimulator sim;
    ASSERT_TRUE(sim.Start());
    RecordingOwner owner;
    CComPort port;
    ASSERT_TRUE(OpenMeterLine(port, &owner, sim.SlavePath()));
    ASSERT_TRUE(port.StartMonitoring());
    sim.Stop();
    ASSERT_TRUE(WaitUntil([&] { return owner.failures == 1; }));
    SpinFor(200ms);
    EXPECT_EQ(owner.failures, 1);
    EXPECT_TRUE(owner.received.isEmpty());
}

// Another program that reads the same device without a lock takes bytes between the port's
// poll and its read, so that the read finds nothing: the meter is still there.
TEST(ComPortFailure, AReadThatFindsNothingIsNoHangUp) {
    metersim::MeterSimulator sim;
    ASSERT_TRUE(sim.Start());
    RecordingOwner owner;
    CComPort port;
    ASSERT_TRUE(OpenMeterLine(port, &owner, sim.SlavePath()));
    ASSERT_TRUE(port.StartMonitoring());
    const int thief =
        open(sim.SlavePath().toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (thief < 0)
        GTEST_SKIP() << "only root may open a device held for exclusive use";
    std::atomic<bool> stop{false};
    std::atomic<int> stolen{0};
    std::thread reader([&] {
        char buffer[64];
        while (!stop.load()) {
            pollfd p{thief, POLLIN, 0};
            if (poll(&p, 1, 10) > 0 && read(thief, buffer, sizeof buffer) > 0)
                ++stolen;
        }
    });
    for (int i = 0; i < 300 && owner.failures == 0; ++i) {
        sim.Send("x");
        SpinFor(1ms);
    }
    stop = true;
    reader.join();
    close(thief);
    SpinFor(50ms);
    EXPECT_GT(stolen.load(), 0) << "the other reader took nothing: the race was not run";
    EXPECT_EQ(owner.failures, 0);
    EXPECT_TRUE(port.IsOpen());
    port.Write("?\r");
    EXPECT_TRUE(WaitUntil([&] { return owner.received.endsWith('?'); }));
    EXPECT_EQ(owner.failures, 0);
}

TEST(ComPortFailure, AfterARestartOfTheMeterTheSameLinkPathOpensAgain) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString link = dir.filePath(QStringLiteral("meter"));
    metersim::Options options;
    options.linkPath = link;
    metersim::MeterSimulator sim(options);
    ASSERT_TRUE(sim.Start());
    RecordingOwner owner;
    CComPort port;
    ASSERT_TRUE(OpenMeterLine(port, &owner, link));
    ASSERT_TRUE(port.StartMonitoring());
    ASSERT_TRUE(sim.Restart());
    ASSERT_TRUE(WaitUntil([&] { return owner.failures == 1; }));
    port.Close();
    RecordingOwner next;
    ASSERT_TRUE(OpenMeterLine(port, &next, link));
    ASSERT_TRUE(port.StartMonitoring());
    port.Write("?\r");
    EXPECT_TRUE(WaitUntil([&] { return next.received == "?"; }));
}

TEST(ComPortFailure, DestroyingThePortWhileBytesStreamReturnsAtOnceAndDeliversNothingMore) {
    metersim::MeterSimulator sim(Records(5000, 2));
    ASSERT_TRUE(sim.Start());
    RecordingOwner owner;
    auto port = std::make_unique<CComPort>();
    ASSERT_TRUE(OpenMeterLine(*port, &owner, sim.SlavePath()));
    ASSERT_TRUE(port->StartMonitoring());
    port->Write("H\r");
    ASSERT_TRUE(WaitUntil([&] { return owner.received.size() > 1000; }));
    // More bytes are read and a drain is posted while the event loop does not turn.
    std::this_thread::sleep_for(30ms);
    const auto start = std::chrono::steady_clock::now();
    port.reset();
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, 1s);
    const qsizetype delivered = owner.received.size();
    SpinFor(200ms);
    EXPECT_EQ(owner.received.size(), delivered);
}

TEST(ComPortFailure, AContextDestroyedWhileBytesStreamGetsNothing) {
    metersim::MeterSimulator sim(Records(5000, 4));
    ASSERT_TRUE(sim.Start());
    auto owner = std::make_unique<RecordingOwner>();
    CComPort port;
    ASSERT_TRUE(OpenMeterLine(port, owner.get(), sim.SlavePath()));
    ASSERT_TRUE(port.StartMonitoring());
    port.Write("H\r");
    ASSERT_TRUE(WaitUntil([&] { return owner->received.size() > 1000; }));
    std::this_thread::sleep_for(30ms);
    // The owner window goes away without closing the port (as at the end of the program); the
    // drains already posted and the bytes still streaming must not reach it.
    owner.reset();
    SpinFor(200ms);
    port.Close();
    SpinFor(50ms);
}

} // namespace
