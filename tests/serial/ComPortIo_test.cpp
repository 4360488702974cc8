// Moving bytes: in order and exactly once to the owner's thread, the one-slot write buffer, the
// purge before every write, and the life of the monitor thread across Open and Close.
#include "MeterSim.h"
#include "SerialTestSupport.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <thread>

using namespace serialtest;

namespace {

class ComPortIo : public ::testing::Test {
protected:
    void SetUp() override { StartSim(metersim::Options{}); }
    void StartSim(metersim::Options options) {
        sim = std::make_unique<metersim::MeterSimulator>(std::move(options));
        QString error;
        ASSERT_TRUE(sim->Start(&error)) << error.toStdString();
    }
    // Waits (without turning the event loop) until the simulator has sent n bytes.
    static bool SimSent(const metersim::MeterSimulator& s, std::uint64_t n) {
        const auto end = std::chrono::steady_clock::now() + 20s;
        while (s.BytesWritten() < n && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(1ms);
        return s.BytesWritten() >= n;
    }

    // Opens the meter's port and probes it once: after the answer the monitor thread runs (it
    // purges the line when it starts, so unasked bytes are sent only after this).
    void OpenAndProbe(CComPort& port) {
        ASSERT_TRUE(OpenMeterLine(port, &owner, sim->SlavePath()));
        ASSERT_TRUE(port.StartMonitoring());
        port.Write("?\r");
        ASSERT_TRUE(WaitUntil([&] { return owner.received == "?"; }));
        owner.received.clear();
    }

    std::unique_ptr<metersim::MeterSimulator> sim;
    RecordingOwner owner;
};

TEST_F(ComPortIo, AHistoryDownloadArrivesWholeAndInOrderOnTheOwnersThread) {
    StartSim(Records(40, 7));
    CComPort port;
    ASSERT_TRUE(OpenMeterLine(port, &owner, sim->SlavePath()));
    ASSERT_TRUE(port.StartMonitoring());
    const QByteArray expected = Joined(sim->HistoryReplies());
    port.Write("H\r");
    ASSERT_TRUE(WaitUntil([&] { return owner.received.size() >= expected.size(); }));
    SpinFor(50ms);
    EXPECT_EQ(owner.received, expected);
    EXPECT_FALSE(owner.wrongThread);
    EXPECT_EQ(owner.failures, 0);
    EXPECT_EQ(sim->Commands(), std::vector<QByteArray>{"H"});
    EXPECT_TRUE(owner.errors.empty());
}

TEST_F(ComPortIo, EveryByteValuePassesUnchangedZeroIncluded) {
    CComPort port;
    OpenAndProbe(port);
    QByteArray all;
    for (int round = 0; round < 4; ++round)
        for (int b = 0; b < 256; ++b)
            all.append(static_cast<char>(round % 2 ? 255 - b : b));
    sim->Send(all);
    ASSERT_TRUE(WaitUntil([&] { return owner.received.size() >= all.size(); }));
    EXPECT_EQ(owner.received, all);
    EXPECT_EQ(owner.received.at(0), '\0');
}

TEST_F(ComPortIo, OnlyTheLastOfTwoQuickWritesReachesTheMeter) {
    CComPort port;
    ASSERT_TRUE(OpenMeterLine(port, &owner, sim->SlavePath()));
    // Both are handed over before the monitor thread can take the first one.
    port.Write("H\r");
    port.Write("?\r");
    ASSERT_TRUE(port.StartMonitoring());
    ASSERT_TRUE(WaitUntil([&] { return owner.received == "?"; }));
    SpinFor(100ms);
    EXPECT_EQ(sim->Commands(), std::vector<QByteArray>{"?"});
    EXPECT_EQ(owner.received, "?");
}

TEST_F(ComPortIo, BytesWaitingBeforeAWriteAreDiscardedByIt) {
    CComPort port;
    OpenAndProbe(port);
    // Stale bytes on the line, some still in the driver and some read but not yet delivered
    // (the event loop does not turn until after the write).
    const QByteArray stale(3000, 'x');
    sim->Send(stale);
    ASSERT_TRUE(SimSent(*sim, static_cast<std::uint64_t>(stale.size())));
    std::this_thread::sleep_for(20ms);
    port.Write("?\r");
    ASSERT_TRUE(WaitUntil([&] { return owner.received.contains('?'); }));
    SpinFor(50ms);
    EXPECT_EQ(owner.received, "?");
}

TEST_F(ComPortIo, AWriteFromInsideTheByteHandlerStartsOnAnEmptyLine) {
    StartSim(Records(5, 3));
    CComPort port;
    // The owner answers the probe reply by asking for the history, as the link controller does.
    owner.onByte = [&](unsigned char b) {
        if (b == '?')
            port.Write("H\r");
    };
    ASSERT_TRUE(OpenMeterLine(port, &owner, sim->SlavePath()));
    ASSERT_TRUE(port.StartMonitoring());
    port.Write("?\r");
    const QByteArray expected = "?" + Joined(sim->HistoryReplies());
    ASSERT_TRUE(WaitUntil([&] { return owner.received.size() >= expected.size(); }));
    EXPECT_EQ(owner.received, expected);
    EXPECT_EQ(sim->Commands(), (std::vector<QByteArray>{"?", "H"}));
}

TEST_F(ComPortIo, CloseFromInsideTheByteHandlerStopsTheDeliveryAtOnce) {
    StartSim(Records(200, 5));
    CComPort port;
    owner.onByte = [&](unsigned char) {
        if (owner.received.size() == 10)
            port.Close();
    };
    ASSERT_TRUE(OpenMeterLine(port, &owner, sim->SlavePath()));
    ASSERT_TRUE(port.StartMonitoring());
    port.Write("H\r");
    ASSERT_TRUE(WaitUntil([&] { return owner.received.size() >= 10; }));
    SpinFor(100ms);
    EXPECT_EQ(owner.received.size(), 10);
    EXPECT_FALSE(port.IsOpen());
    // The monitor thread closes the port and ends by itself.
    EXPECT_TRUE(WaitUntil([&] { return !port.IsMonitoring(); }));
    EXPECT_TRUE(WaitUntil([&] { return DescriptorsOn(sim->SlavePath()) == 1; }))
        << "only the simulator's own descriptor stays";
}

TEST_F(ComPortIo, OpenFromInsideTheByteHandlerStartsAFreshPeriod) {
    StartSim(Records(100, 6));
    CComPort port;
    RecordingOwner next;
    bool reopened = false;
    owner.onByte = [&](unsigned char) {
        if (owner.received.size() == 10 && !reopened) {
            reopened = true;
            // The rest of the stream that was waiting belongs to the old period.
            EXPECT_TRUE(OpenMeterLine(port, &next, sim->SlavePath()));
            EXPECT_TRUE(port.StartMonitoring());
            port.Write("?\r");
        }
    };
    ASSERT_TRUE(OpenMeterLine(port, &owner, sim->SlavePath()));
    ASSERT_TRUE(port.StartMonitoring());
    port.Write("H\r");
    ASSERT_TRUE(WaitUntil([&] { return next.received.contains('?'); }));
    SpinFor(100ms);
    EXPECT_EQ(owner.received.size(), 10);
    EXPECT_TRUE(next.received.endsWith('?'));
    EXPECT_EQ(sim->Commands(), (std::vector<QByteArray>{"H", "?"}));
}

TEST_F(ComPortIo, CloseThenOpenAgainWorks) {
    CComPort port;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        owner.received.clear();
        ASSERT_TRUE(OpenMeterLine(port, &owner, sim->SlavePath()));
        ASSERT_TRUE(port.StartMonitoring());
        port.Write("?\r");
        ASSERT_TRUE(WaitUntil([&] { return owner.received == "?"; }));
        port.Close();
        EXPECT_FALSE(port.IsOpen());
    }
    EXPECT_EQ(sim->CommandsReceived(), 3);
}

TEST_F(ComPortIo, OpenOnAMonitoredPortEndsTheOldThreadFirst) {
    metersim::MeterSimulator other;
    ASSERT_TRUE(other.Start());
    CComPort port;
    RecordingOwner second;
    EXPECT_FALSE(port.IsMonitoring());
    ASSERT_TRUE(OpenMeterLine(port, &owner, sim->SlavePath()));
    ASSERT_TRUE(port.StartMonitoring());
    EXPECT_TRUE(port.IsMonitoring());

    ASSERT_TRUE(OpenMeterLine(port, &second, other.SlavePath()));
    EXPECT_FALSE(port.IsMonitoring()) << "the old monitor thread has ended";
    EXPECT_EQ(DescriptorsOn(sim->SlavePath()), 1) << "the old port is closed";
    ASSERT_TRUE(port.StartMonitoring());
    EXPECT_TRUE(port.IsMonitoring());

    // The old port is free again and the new one talks to its own owner only.
    CComPort another;
    EXPECT_TRUE(OpenMeterLine(another, &owner, sim->SlavePath()));
    sim->Send("old");
    port.Write("?\r");
    ASSERT_TRUE(WaitUntil([&] { return second.received == "?"; }));
    SpinFor(50ms);
    EXPECT_TRUE(owner.received.isEmpty());
}

TEST_F(ComPortIo, BytesOfAClosedPeriodReachNobody) {
    CComPort port;
    OpenAndProbe(port);
    const QByteArray burst(20000, 'b');
    sim->Send(burst);
    ASSERT_TRUE(SimSent(*sim, static_cast<std::uint64_t>(burst.size())));
    std::this_thread::sleep_for(20ms);
    // A drain is posted and has not run yet; the close makes it deliver nothing.
    port.Close();
    RecordingOwner next;
    ASSERT_TRUE(OpenMeterLine(port, &next, sim->SlavePath()));
    ASSERT_TRUE(port.StartMonitoring());
    SpinFor(100ms);
    EXPECT_TRUE(owner.received.isEmpty());
    EXPECT_TRUE(next.received.isEmpty());
}

TEST_F(ComPortIo, WritesOnAClosedPortGoNowhere) {
    CComPort port;
    port.Write("?\r");
    EXPECT_FALSE(port.StartMonitoring());
    ASSERT_TRUE(OpenMeterLine(port, &owner, sim->SlavePath()));
    ASSERT_TRUE(port.StartMonitoring());
    port.Close();
    port.Write("?\r");
    SpinFor(100ms);
    EXPECT_EQ(sim->CommandsReceived(), 0);
    EXPECT_TRUE(owner.received.isEmpty());
}

} // namespace
