// The port used from a worker thread while the owner's thread receives, as the discovery does,
// and the end of the program while bytes stream.
#include "MeterSim.h"
#include "SerialTestSupport.h"

#include <QCoreApplication>
#include <atomic>
#include <cstdlib>
#include <gtest/gtest.h>
#include <thread>

using namespace serialtest;

namespace {

TEST(ComPortThreads, AWorkerOpensProbesAndClosesWhileTheOwnersThreadReceives) {
    metersim::MeterSimulator meter;
    metersim::MeterSimulator silent([] {
        metersim::Options o;
        o.silent = true;
        return o;
    }());
    ASSERT_TRUE(meter.Start());
    ASSERT_TRUE(silent.Start());
    RecordingOwner owner;
    std::atomic<int> answers{0};
    owner.onByte = [&](unsigned char b) {
        if (b == '?')
            ++answers;
    };
    CComPort port;
    std::atomic<bool> done{false};
    std::atomic<bool> workerOk{true};
    std::thread worker([&] {
        // Candidates in turn: a silent one is closed again, the meter answers every probe.
        for (int round = 0; round < 4; ++round) {
            const bool toMeter = round % 2 == 1;
            const int before = answers.load();
            if (!OpenMeterLine(port, &owner, toMeter ? meter.SlavePath() : silent.SlavePath()) ||
                !port.StartMonitoring()) {
                workerOk = false;
                break;
            }
            metersim::MeterSimulator& target = toMeter ? meter : silent;
            for (int attempt = 0; attempt < 3 && answers.load() == before; ++attempt) {
                // Each probe reaches the line before the next one is written (a loaded machine
                // must not merge two probes in the one-slot buffer).
                const std::uint64_t received = target.BytesReceived();
                port.Write("?\r");
                const auto sent = std::chrono::steady_clock::now() + 20s;
                while (target.BytesReceived() < received + 2 &&
                       std::chrono::steady_clock::now() < sent)
                    std::this_thread::sleep_for(1ms);
                const auto end = std::chrono::steady_clock::now() + (toMeter ? 20s : 100ms);
                while (answers.load() == before && std::chrono::steady_clock::now() < end)
                    std::this_thread::sleep_for(1ms);
            }
            if ((answers.load() > before) != toMeter)
                workerOk = false;
            port.Close();
        }
        done = true;
    });
    const bool finished = WaitUntil([&] { return done.load(); }, 60s);
    worker.join();
    ASSERT_TRUE(finished);
    EXPECT_TRUE(workerOk);
    EXPECT_EQ(answers.load(), 2);
    EXPECT_EQ(silent.CommandsReceived(), 6);
    EXPECT_EQ(owner.failures, 0);
    EXPECT_FALSE(owner.wrongThread);
}

TEST(ComPortThreads, CloseOnAnotherThreadWaitsForTheByteBeingHandled) {
    metersim::MeterSimulator meter(Records(50, 1));
    ASSERT_TRUE(meter.Start());
    RecordingOwner owner;
    std::atomic<bool> inHandler{false};
    std::atomic<int> handled{0};
    std::atomic<bool> closeReturned{false};
    std::atomic<bool> handlerAfterClose{false};
    owner.onByte = [&](unsigned char) {
        handlerAfterClose = handlerAfterClose || closeReturned.load();
        inHandler = true;
        if (++handled == 5)
            std::this_thread::sleep_for(200ms); // a slow handler while the worker closes
        inHandler = false;
    };
    CComPort port;
    ASSERT_TRUE(OpenMeterLine(port, &owner, meter.SlavePath()));
    ASSERT_TRUE(port.StartMonitoring());
    std::atomic<bool> closedDuringHandler{false};
    std::thread worker([&] {
        while (handled.load() < 5)
            std::this_thread::sleep_for(1ms);
        port.Close();
        closedDuringHandler = inHandler.load();
        closeReturned = true;
    });
    port.Write("H\r");
    const bool closed = WaitUntil([&] { return closeReturned.load(); }, 60s);
    worker.join();
    ASSERT_TRUE(closed);
    SpinFor(100ms);
    EXPECT_FALSE(closedDuringHandler) << "Close returned while a byte was being handled";
    EXPECT_FALSE(handlerAfterClose) << "a byte reached the owner after Close returned";
}

// In the child process of the next test: the program ends (exit) while the port streams into
// a queue nobody drains, after the owner's context object is gone. Runs before any test, once the
// application object exists.
class ExitWhileStreaming : public ::testing::Environment {
public:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("PM_SERIAL_EXIT_HELPER"))
            return;
        auto* meter = new metersim::MeterSimulator(Records(5000, 3)); // lives to the end
        auto* owner = new RecordingOwner;
        if (!meter->Start() || !OpenMeterLine(g_comPort, owner, meter->SlavePath()) ||
            !g_comPort.StartMonitoring())
            std::_Exit(3);
        g_comPort.Write("H\r");
        if (!WaitUntil([&] { return owner->received.size() > 1000; }))
            std::_Exit(4);
        owner->context.reset(); // the window goes before the port's static destructor runs
        std::this_thread::sleep_for(50ms);
        std::exit(0); // static destruction with the monitor thread still reading
    }
};
const bool exitHelperRegistered =
    (::testing::AddGlobalTestEnvironment(new ExitWhileStreaming), true);

TEST(ComPortThreads, EndingTheProgramWhileBytesStreamDoesNotHang) {
    ChildProcess child;
    ASSERT_TRUE(child.Start(QCoreApplication::applicationFilePath(),
                            {QStringLiteral("--gtest_filter=NoTestAtAll")},
                            {QStringLiteral("PM_SERIAL_EXIT_HELPER=1")}));
    ASSERT_TRUE(child.Wait(60s)) << "the program did not end";
    EXPECT_EQ(child.ExitCode(), 0) << child.Output().toStdString();
}

} // namespace
