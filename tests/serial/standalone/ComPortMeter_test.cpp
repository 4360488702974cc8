// The port against the project's meter simulator, with the serial layer built alone: under Wine
// the Win32 port on COM ports mapped to the simulators' pseudo-terminals, natively the termios
// port on the same pseudo-terminals. scripts/windows-serial-check.sh starts the simulators and
// names them in the environment:
//   PM_TEST_METER_PORT   a meter holding the records of PM_TEST_HISTORY, unpaced
//   PM_TEST_HISTORY      the exact bytes "H\r" brings from it
//   PM_TEST_VANISH_PORT  a meter with the same records that vanishes after PM_TEST_VANISH_AFTER
//                        bytes sent
//   PM_TEST_MISSING_PORT a port name that names no device
#include "PortTestSupport.h"

#include <gtest/gtest.h>

using namespace porttest;

namespace {

struct Settings {
    std::string meter = Setting("PM_TEST_METER_PORT");
    std::string history = ReadFileBytes(Setting("PM_TEST_HISTORY"));
    std::string vanish = Setting("PM_TEST_VANISH_PORT");
    long long vanishAfter = std::atoll(Setting("PM_TEST_VANISH_AFTER").c_str());
    std::string missing = Setting("PM_TEST_MISSING_PORT");
};

class ComPortMeter : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(run.meter.empty())
            << "PM_TEST_METER_PORT is not set: run scripts/windows-serial-check.sh";
        ASSERT_GT(run.history.size(), 10000u) << "PM_TEST_HISTORY is missing or short";
    }
    // Opens the meter's port, starts its monitor thread and waits until the line is quiet: a
    // meter still sending what an earlier test left unread ends with the answer to a probe.
    void Link(CComPort& port, RecordingOwner& owner, const std::string& name) {
        const PortOpenResult opened = port.Open(&owner, name, LineSettings{9600, 'N', 8, 1});
        ASSERT_TRUE(opened.Ok()) << opened.Detail();
        ASSERT_TRUE(port.StartMonitoring());
        port.Write("?\r");
        auto answered = [&] { return !owner.received.empty() && owner.received.back() == '?'; };
        for (int quiet = 0; quiet < 2;) {
            ASSERT_TRUE(owner.queue.RunUntil(answered, 30s)) << "no answer on " << name;
            owner.queue.RunFor(50ms);
            quiet = answered() ? quiet + 1 : 0;
        }
        owner.received.clear();
    }
    // Waits until the monitor thread of a closed port has ended.
    static bool Ended(RecordingOwner& owner, CComPort& port) {
        return owner.queue.RunUntil([&] { return !port.IsMonitoring(); }, 5s);
    }
    Settings run;
};

TEST_F(ComPortMeter, OpensAndTheMeterAnswersTheProbe) {
    CComPort port;
    RecordingOwner owner;
    Link(port, owner, run.meter);
    ASSERT_TRUE(owner.received.empty());
    EXPECT_TRUE(port.IsOpen());
    EXPECT_EQ(port.PortName(), run.meter);
    port.Write("?\r");
    ASSERT_TRUE(owner.queue.RunUntil([&] { return owner.received == "?"; }, 10s))
        << "received " << owner.received.size() << " bytes";
    owner.queue.RunFor(100ms);
    EXPECT_EQ(owner.received, "?");
    EXPECT_TRUE(owner.errors.empty()) << owner.errors.front().operation;
    EXPECT_EQ(owner.failures, 0);
    EXPECT_FALSE(owner.wrongThread);
    port.Close();
    EXPECT_FALSE(port.IsOpen());
    EXPECT_TRUE(Ended(owner, port));
}

TEST_F(ComPortMeter, AHistoryDownloadArrivesByteExactTwice) {
    CComPort port;
    RecordingOwner owner;
    Link(port, owner, run.meter);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        owner.received.clear();
        port.Write("H\r");
        ASSERT_TRUE(
            owner.queue.RunUntil([&] { return owner.received.size() >= run.history.size(); }, 60s))
            << "received " << owner.received.size() << " of " << run.history.size();
        owner.queue.RunFor(100ms);
        EXPECT_TRUE(owner.received == run.history)
            << "received " << owner.received.size() << " of " << run.history.size()
            << " bytes; first difference at "
            << std::mismatch(owner.received.begin(), owner.received.end(), run.history.begin(),
                             run.history.end())
                       .first -
                   owner.received.begin();
    }
    EXPECT_TRUE(owner.errors.empty());
    EXPECT_EQ(owner.failures, 0);
    EXPECT_FALSE(owner.wrongThread);
}

TEST_F(ComPortMeter, AWriteWhileBytesArriveDropsTheUndeliveredAndTheAnswerFollows) {
    CComPort port;
    RecordingOwner owner;
    Link(port, owner, run.meter);
    port.Write("H\r");
    ASSERT_TRUE(owner.queue.RunUntil([&] { return owner.received.size() >= 2000; }, 30s));
    // The owner writes in the middle of the stream; what it had is a prefix of the history.
    const std::size_t before = owner.received.size();
    port.Write("?\r");
    ASSERT_TRUE(owner.queue.RunUntil(
        [&] { return !owner.received.empty() && owner.received.back() == '?'; }, 60s))
        << "received " << owner.received.size();
    owner.queue.RunFor(100ms);
    ASSERT_EQ(owner.received.back(), '?');
    EXPECT_EQ(owner.received.compare(0, before, run.history, 0, before), 0);
    // After the write: what the monitor thread took from the driver between the write's call
    // and the moment it performed it (a later piece of the history, maybe empty), then the rest
    // of the history from some later point on (the purge dropped what the driver held), then
    // the answer: two pieces of the history in order, after the prefix; never a byte twice.
    const std::string after = owner.received.substr(before, owner.received.size() - before - 1);
    std::size_t tail = 0; // common suffix of after and the history
    while (tail < after.size() && tail < run.history.size() &&
           after[after.size() - 1 - tail] == run.history[run.history.size() - 1 - tail])
        ++tail;
    const std::string taken = after.substr(0, after.size() - tail);
    const std::size_t at = taken.empty() ? before : run.history.find(taken, before);
    ASSERT_NE(at, std::string::npos) << taken.size() << " bytes after the write are no piece "
                                     << "of the history after the prefix";
    EXPECT_LE(at + taken.size(), run.history.size() - tail) << "a byte twice";
    EXPECT_TRUE(owner.errors.empty());
    EXPECT_EQ(owner.failures, 0);

    // The port goes on: a whole download is exact again.
    owner.received.clear();
    port.Write("H\r");
    ASSERT_TRUE(
        owner.queue.RunUntil([&] { return owner.received.size() >= run.history.size(); }, 60s));
    owner.queue.RunFor(100ms);
    EXPECT_TRUE(owner.received == run.history);
}

TEST_F(ComPortMeter, AMeterThatVanishesMidStreamEndsTheLinkOnce) {
    ASSERT_FALSE(run.vanish.empty()) << "PM_TEST_VANISH_PORT is not set";
    ASSERT_GT(run.vanishAfter, 0);
    CComPort port;
    RecordingOwner owner;
    Link(port, owner, run.vanish);
    port.Write("H\r");
    ASSERT_TRUE(owner.queue.RunUntil([&] { return owner.failures > 0; }, 30s))
        << "received " << owner.received.size();
    owner.queue.RunFor(300ms);
    EXPECT_EQ(owner.failures, 1);
    EXPECT_TRUE(owner.errors.empty())
        << "a hang-up is a failure, not an error report: " << owner.errors.front().operation << " "
        << owner.errors.front().systemError;
    EXPECT_EQ(owner.bytesAfterFailure, 0);
    // What came is the history up to where the meter went.
    EXPECT_LE(owner.received.size(), static_cast<std::size_t>(run.vanishAfter));
    EXPECT_EQ(run.history.compare(0, owner.received.size(), owner.received), 0);
    // The port closed itself; a write does nothing; Close still works.
    EXPECT_TRUE(owner.queue.RunUntil([&] { return !port.IsOpen(); }, 5s));
    port.Write("?\r");
    owner.queue.RunFor(100ms);
    EXPECT_EQ(owner.failures, 1);
    port.Close();
    EXPECT_TRUE(Ended(owner, port));
}

TEST_F(ComPortMeter, APortInUseIsBusyUntilItsOwnerClosesIt) {
    CComPort first;
    CComPort second;
    RecordingOwner owner;
    Link(first, owner, run.meter);
    const PortOpenResult refused = second.Open(&owner, run.meter, LineSettings{});
    EXPECT_EQ(static_cast<int>(refused.Kind()), static_cast<int>(FailureKind::Busy))
        << refused.Detail();
    EXPECT_EQ(refused.Detail().rfind(run.meter + ": ", 0), 0u) << refused.Detail();
    EXPECT_FALSE(second.IsOpen());
    // The first port still works.
    first.Write("?\r");
    EXPECT_TRUE(owner.queue.RunUntil([&] { return owner.received == "?"; }, 10s));
    first.Close();
    ASSERT_TRUE(Ended(owner, first));
    EXPECT_TRUE(second.Open(&owner, run.meter, LineSettings{}).Ok());
}

TEST_F(ComPortMeter, AMissingPortIsNotFoundWithTheSystemsText) {
    ASSERT_FALSE(run.missing.empty()) << "PM_TEST_MISSING_PORT is not set";
    RecordingOwner owner;
    for (const std::string& name : {run.missing, std::string()}) {
        SCOPED_TRACE(name);
        CComPort port;
        const PortOpenResult opened = port.Open(&owner, name, LineSettings{});
        EXPECT_EQ(static_cast<int>(opened.Kind()), static_cast<int>(FailureKind::NotFound))
            << opened.Detail();
        EXPECT_NE(opened.SystemError(), 0);
        EXPECT_EQ(opened.Detail(), name + ": " + SystemErrorText(opened.SystemError()));
        EXPECT_GT(SystemErrorText(opened.SystemError()).size(), 3u);
        EXPECT_FALSE(port.IsOpen());
        EXPECT_FALSE(port.StartMonitoring());
    }
}

TEST_F(ComPortMeter, AFailedConfigurationStepIsReportedOnceAndLeavesThePortOpen) {
    CComPort port;
    RecordingOwner owner;
    ASSERT_TRUE(port.Open(&owner, run.meter, LineSettings{9600, 'X', 8, 1}).Ok());
    ASSERT_TRUE(owner.queue.RunUntil([&] { return !owner.errors.empty(); }, 5s));
    owner.queue.RunFor(100ms);
    ASSERT_EQ(owner.errors.size(), 1u);
    EXPECT_STREQ(owner.errors[0].operation, "BuildCommDCB()");
    EXPECT_NE(owner.errors[0].systemError, 0);
    EXPECT_GT(SystemErrorText(owner.errors[0].systemError).size(), 3u);
    EXPECT_TRUE(port.IsOpen());
    EXPECT_EQ(owner.failures, 0);
    port.Close();
}

TEST_F(ComPortMeter, CloseWhileTheMonitorWaitsEndsItAtOnce) {
    struct Case {
        const char* name;
        bool fromInsideACall; // Close inside the owner's call for the probe's answer
    };
    for (const Case c : {Case{"from the owner's thread", false}, Case{"inside a call", true}}) {
        SCOPED_TRACE(c.name);
        CComPort port;
        RecordingOwner owner;
        Link(port, owner, run.meter);
        if (c.fromInsideACall) {
            owner.act = [&](unsigned char) { port.Close(); };
            port.Write("H\r");
            ASSERT_TRUE(owner.queue.RunUntil([&] { return !owner.received.empty(); }, 10s));
        } else {
            owner.queue.RunFor(200ms); // the monitor is waiting for the port
        }
        const auto start = std::chrono::steady_clock::now();
        port.Close();
        EXPECT_LT(std::chrono::steady_clock::now() - start, 100ms) << "Close returns at once";
        EXPECT_FALSE(port.IsOpen());
        EXPECT_TRUE(Ended(owner, port));
        EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
        owner.queue.RunFor(200ms);
        EXPECT_LE(owner.received.size(), 1u) << "nothing after the close";
        EXPECT_EQ(owner.failures, 0);
        EXPECT_TRUE(owner.errors.empty());
    }
    // The port opens again afterwards, and the meter answers.
    CComPort port;
    RecordingOwner owner;
    Link(port, owner, run.meter);
    port.Write("?\r");
    EXPECT_TRUE(owner.queue.RunUntil(
        [&] { return !owner.received.empty() && owner.received.back() == '?'; }, 10s));
}

TEST_F(ComPortMeter, TheEndOfTheContextEndsTheDeliveries) {
    CComPort port;
    RecordingOwner owner;
    Link(port, owner, run.meter);
    port.Write("H\r");
    ASSERT_TRUE(owner.queue.RunUntil([&] { return owner.received.size() > 100; }, 10s));
    owner.queue.End();
    const std::size_t had = owner.received.size();
    owner.queue.RunFor(300ms);
    EXPECT_EQ(owner.received.size(), had);
    port.Close();
    EXPECT_TRUE(Ended(owner, port));
}

} // namespace
