// The link controller's timers as they really run: the periods they are started with, and each
// timer's event reaching its own handler. The events are delivered by hand, so no test waits
// for a real period.
#include "LinkTestSupport.h"

#include <QCoreApplication>
#include <QTimerEvent>
#include <chrono>
#include <gtest/gtest.h>

using namespace linktest;

namespace {

class LinkTimersTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetLinkGlobals();
        controller =
            std::make_unique<CLinkController>(view, texts, LANG_EN_GENERIC, nullptr, &port);
        controller->SetPortSources({});
    }
    void TearDown() override {
        controller.reset();
        DrainPosted();
        ResetLinkGlobals();
    }
    // Delivers the timer event of a running timer, as the event loop does when it expires.
    void Expire(int idt) {
        const int eventId = controller->TimerEventId(idt);
        ASSERT_NE(eventId, 0) << "timer " << idt << " is not running for real";
        QTimerEvent event(eventId);
        QCoreApplication::sendEvent(controller.get(), &event);
    }

    ScriptedBoxes boxes;
    RecordingView view;
    CMainTexts texts = TestTexts();
    ScriptedPort port;
    std::unique_ptr<CLinkController> controller;
};

TEST_F(LinkTimersTest, WatchdogTicksEveryTenSecondsAndEndsTheLinkAtTheEighteenthTick) {
    EXPECT_EQ(kWatchdogPeriodMs, 10000);
    EXPECT_EQ(kWatchdogLimitTicks, 18);
    g_bConnected.store(true);
    controller->SetReadingHistory(true);
    controller->OnSendCommand("H\r");
    ASSERT_TRUE(controller->IsTimerRunning(IDT_WATCHDOG));
    EXPECT_EQ(controller->TimerPeriod(IDT_WATCHDOG), 10000);
    EXPECT_EQ(controller->TimerEventId(IDT_LINK_DEBOUNCE), 0);

    for (int tick = 1; tick < 18; ++tick) {
        Expire(IDT_WATCHDOG);
        ASSERT_EQ(controller->WaitTicks(), tick);
    }
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_TRUE(g_bConnected.load());
    Expire(IDT_WATCHDOG);
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"disconnected-long"});
    EXPECT_FALSE(g_bConnected.load());
    EXPECT_EQ(controller->TimerEventId(IDT_WATCHDOG), 0);
}

TEST_F(LinkTimersTest, DebounceLastsOneSecondAndOnlyItsOwnEventEndsIt) {
    EXPECT_EQ(kLinkDebounceMs, 1000);
    g_bConnected.store(true);
    controller->SetReadingHistory(true);
    controller->OnSendCommand("H\r"); // the watchdog runs too
    controller->OnLink();             // refused during the download: debounced
    ASSERT_TRUE(g_bLinkBusy);
    EXPECT_EQ(controller->TimerPeriod(IDT_LINK_DEBOUNCE), 1000);
    ASSERT_NE(controller->TimerEventId(IDT_LINK_DEBOUNCE), controller->TimerEventId(IDT_WATCHDOG));

    // The watchdog's event counts a tick and leaves the debounce alone ...
    Expire(IDT_WATCHDOG);
    EXPECT_EQ(controller->WaitTicks(), 1);
    EXPECT_TRUE(g_bLinkBusy);
    // ... the debounce's event ends the debounce and counts no tick.
    Expire(IDT_LINK_DEBOUNCE);
    EXPECT_FALSE(g_bLinkBusy);
    EXPECT_FALSE(controller->IsTimerRunning(IDT_LINK_DEBOUNCE));
    EXPECT_EQ(controller->TimerEventId(IDT_LINK_DEBOUNCE), 0);
    EXPECT_EQ(controller->WaitTicks(), 1);
    EXPECT_TRUE(controller->IsTimerRunning(IDT_WATCHDOG));
}

TEST_F(LinkTimersTest, DiscoveryWaitsHalfASecondAfterEachProbe) {
    using std::chrono::milliseconds;
    EXPECT_EQ(CDiscoverMeter::kDefaultProbeWait, milliseconds(500));
    EXPECT_EQ(controller->ProbeWait(), milliseconds(500));
}

} // namespace
