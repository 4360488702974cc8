// The link controller driven byte by byte, command by command and tick by tick, with a
// recording view, scripted boxes and a scripted port.
#include "LinkTestSupport.h"

#include "serial/PortEvents.h"

#include <QEventLoop>
#include <algorithm>
#include <deque>
#include <functional>
#include <gtest/gtest.h>

using namespace linktest;

namespace {

const QByteArray kSuccess = gbk::FromUtf8("设置成功");
const QByteArray kHistoryEnd = gbk::FromUtf8("历史记录调阅结束");

class LinkControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetLinkGlobals();
        controller =
            std::make_unique<CLinkController>(view, texts, LANG_EN_GENERIC, nullptr, &port);
        controller->SetManualTimers(true);
        controller->SetPortSources({});
    }
    void TearDown() override {
        controller.reset();
        DrainPosted();
        ResetLinkGlobals();
    }

    void Feed(const QByteArray& bytes) {
        for (char c : bytes)
            controller->OnSerialByte(static_cast<unsigned char>(c));
    }
    // The bytes as the port delivers them: in runs of at most runLength bytes, each offered
    // again from where the controller stopped using it.
    void FeedRuns(const QByteArray& bytes, qsizetype runLength) {
        for (qsizetype at = 0; at < bytes.size(); at += runLength) {
            const char* data = bytes.constData() + at;
            qsizetype left = std::min(runLength, bytes.size() - at);
            while (left > 0) {
                const qsizetype used = controller->OnSerialBytes(data, left);
                ASSERT_GE(used, 1);
                ASSERT_LE(used, left);
                data += used;
                left -= used;
            }
        }
    }
    // runLength 0: byte by byte.
    void FeedAs(const QByteArray& bytes, qsizetype runLength) {
        if (runLength == 0)
            Feed(bytes);
        else
            FeedRuns(bytes, runLength);
    }
    // Connected, Read history has set the flag and sent "H\r": the watchdog runs.
    void StartDownload() {
        g_bConnected.store(true);
        g_nReadMode = READ_HISTORY;
        controller->SetReadingHistory(true);
        controller->OnSendCommand("H\r");
        ASSERT_TRUE(controller->IsTimerRunning(IDT_WATCHDOG));
    }
    void Tick(int times = 1) {
        for (int i = 0; i < times; ++i)
            controller->OnTimer(IDT_WATCHDOG);
    }
    std::vector<std::string> Events() {
        DrainPosted();
        return view.Take();
    }

    ScriptedBoxes boxes;
    RecordingView view;
    CMainTexts texts = TestTexts();
    ScriptedPort port;
    std::unique_ptr<CLinkController> controller;
};

using Seq = std::vector<std::string>;

TEST_F(LinkControllerTest, ProbeAnswerWhileIdleConnectsAndDropsWhatCameBefore) {
    Feed("garbage?");
    EXPECT_TRUE(g_bConnected.load());
    EXPECT_TRUE(g_strReceived.isEmpty());
    EXPECT_EQ(Events(), Seq{});
    // What follows the "?" starts a new reply.
    Feed("ok$");
    EXPECT_EQ(Events(), (Seq{"hand ok$", "ready"}));
}

TEST_F(LinkControllerTest, ReplyMarkers) {
    // Direct hand-overs happen while the bytes arrive; the posted status texts and
    // WM_REPLY_READY follow once the handler has returned, in posting order.
    const struct {
        const char* name;
        bool downloading;
        QByteArray bytes;
        Seq events;
        QByteArray bufferAfter;
        bool downloadingAfter;
    } cases[] = {
        {"no history ends the download and stays in the buffer",
         true,
         "H",
         {"hand H", "ready", "status no-data"},
         "H",
         false},
        {"H then $ gives the text reply H$",
         true,
         "H$",
         {"hand H", "hand H$", "ready", "status no-data", "ready"},
         "",
         false},
        {"H outside a download", false, "H", {"hand H", "ready", "status no-data"}, "H", false},
        {"H not first is text", true, "xH", {}, "xH", true},
        {"deletion done", false, "E", {"hand E", "status deleted", "ready"}, "E", false},
        {"E then CR LF $",
         false,
         "E\r\n$",
         {"hand E", "hand E\r\n$", "status deleted", "ready", "ready"},
         "",
         false},
        {"zero byte becomes a space",
         false,
         QByteArray("a\0b$", 4),
         {"hand a b$", "ready"},
         "",
         false},
        {"a record does not end the download",
         true,
         "1 1310nm -3.2dBm$",
         {"hand 1 1310nm -3.2dBm$", "ready"},
         "",
         true},
        {"a lead byte takes the $ as its trail byte",
         false,
         "\xB0$x$",
         {"hand \xB0$x$", "ready"},
         "",
         false},
    };
    for (const auto& c : cases) {
        for (const qsizetype runLength : {0, 1, 2, 1 << 20}) {
            SCOPED_TRACE(std::string(c.name) + ", runs of " + std::to_string(runLength));
            ResetLinkGlobals();
            controller =
                std::make_unique<CLinkController>(view, texts, LANG_EN_GENERIC, nullptr, &port);
            controller->SetManualTimers(true);
            if (c.downloading)
                StartDownload();
            view.Take();
            FeedAs(c.bytes, runLength);
            EXPECT_EQ(Events(), c.events);
            EXPECT_EQ(g_strReceived, c.bufferAfter);
            EXPECT_EQ(controller->ReadingHistory(), c.downloadingAfter);
            EXPECT_EQ(controller->IsTimerRunning(IDT_WATCHDOG), c.downloadingAfter);
        }
    }
}

TEST_F(LinkControllerTest, HistoryStreamReachesThePageOnceInOrderAndTheEndStopsTheWatchdog) {
    StartDownload();
    std::vector<QByteArray> sent;
    for (int i = 1; i <= 300; ++i) {
        sent.push_back(QByteArray::number(i) +
                       gbk::FromUtf8(" 波长1310nm 功率-12.5dBm 2012/11/27$"));
        Feed(sent.back());
    }
    EXPECT_TRUE(controller->IsTimerRunning(IDT_WATCHDOG)) << "records do not stop the watchdog";
    EXPECT_TRUE(controller->ReadingHistory());
    sent.push_back("\r\n" + kHistoryEnd + "$");
    Feed(sent.back());

    EXPECT_EQ(view.handedOver, sent);
    DrainPosted();
    EXPECT_EQ(view.readyCount, 301);
    EXPECT_EQ(view.Statuses(), std::vector<std::string>{"history-finished"});
    EXPECT_FALSE(controller->ReadingHistory());
    EXPECT_FALSE(controller->IsTimerRunning(IDT_WATCHDOG));
    EXPECT_EQ(controller->WaitReply(), 0);
    EXPECT_EQ(port.writes, std::vector<QByteArray>{"H\r"});
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(LinkControllerTest, WatchdogDeclaresTheLinkLostAtTheEighteenthTickWhileRecordsArrive) {
    StartDownload();
    for (int tick = 1; tick < kWatchdogLimitTicks; ++tick) {
        Feed("record$");
        Tick();
        ASSERT_EQ(controller->WaitTicks(), tick) << "records do not restart the count";
        ASSERT_TRUE(controller->ReadingHistory());
        ASSERT_TRUE(g_bConnected.load());
    }
    EXPECT_TRUE(boxes.boxes.empty());
    Events();
    Feed("record$");
    Tick();

    ASSERT_EQ(boxes.Texts(), std::vector<std::string>{"disconnected-long"});
    EXPECT_EQ(boxes.boxes[0].caption, "caption");
    EXPECT_EQ(boxes.boxes[0].buttons, MsgButtons::Ok);
    EXPECT_EQ(boxes.boxes[0].owner, &view.owner);
    EXPECT_EQ(Events(), (Seq{"hand record$", "image 18", "ready", "status disconnected"}));
    EXPECT_FALSE(g_bConnected.load());
    EXPECT_FALSE(controller->ReadingHistory());
    EXPECT_FALSE(controller->IsTimerRunning(IDT_WATCHDOG));
    EXPECT_EQ(controller->WaitReply(), 0);
    EXPECT_EQ(controller->WaitTicks(), 0);
    EXPECT_EQ(port.Log().back(), "close ");
    EXPECT_EQ(g_nReadMode, READ_HISTORY) << "the read mode is left as it was";

    // Later ticks find nothing armed.
    Tick(40);
    EXPECT_EQ(boxes.boxes.size(), 1u);
}

TEST_F(LinkControllerTest, SuccessDuringADownloadStopsTheWatchdogButNotTheDownload) {
    StartDownload();
    Tick(5);
    Feed("record$");
    Feed(kSuccess + "$");
    EXPECT_FALSE(controller->IsTimerRunning(IDT_WATCHDOG));
    EXPECT_EQ(controller->WaitReply(), 0);
    EXPECT_EQ(controller->WaitTicks(), 0);
    EXPECT_TRUE(controller->ReadingHistory());

    Tick(2 * kWatchdogLimitTicks);
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_TRUE(g_bConnected.load());

    Feed("record$" + kHistoryEnd + "$");
    EXPECT_FALSE(controller->ReadingHistory());
    EXPECT_EQ(view.Statuses(), std::vector<std::string>{});
    DrainPosted();
    EXPECT_EQ(view.Statuses(), std::vector<std::string>{"history-finished"});

    // No download runs any more: a command arms nothing.
    controller->OnSendCommand("E A\r");
    EXPECT_FALSE(controller->IsTimerRunning(IDT_WATCHDOG));
    EXPECT_EQ(controller->WaitReply(), 0);
}

TEST_F(LinkControllerTest, AReplyWithBothMarkersStopsTheWatchdogAndEndsTheDownload) {
    StartDownload();
    Feed(kSuccess + kHistoryEnd + "$");
    EXPECT_FALSE(controller->IsTimerRunning(IDT_WATCHDOG));
    EXPECT_FALSE(controller->ReadingHistory());
    DrainPosted();
    EXPECT_EQ(view.Statuses(), std::vector<std::string>{"history-finished"});
}

TEST_F(LinkControllerTest, CommandsAreWrittenAndOnlyADownloadArmsTheWatchdog) {
    controller->OnSendCommand("E A\r");
    EXPECT_EQ(port.writes, std::vector<QByteArray>{"E A\r"});
    EXPECT_FALSE(controller->IsTimerRunning(IDT_WATCHDOG));
    Tick(kWatchdogLimitTicks);
    EXPECT_TRUE(boxes.boxes.empty()) << "a tick with nothing armed counts nothing";

    StartDownload();
    Tick(3);
    // A second command during the download leaves the running count alone.
    controller->OnSendCommand("E 0001\r");
    EXPECT_EQ(controller->WaitTicks(), 3);
    EXPECT_EQ(port.writes.back(), "E 0001\r");

    // The posted form copies the text and sends it after the caller has returned.
    QByteArray buffer = "T 12/11/27 05:29:50\r";
    controller->PostSendCommand(buffer);
    buffer = "overwritten";
    EXPECT_EQ(port.writes.size(), 3u);
    DrainPosted();
    EXPECT_EQ(port.writes.back(), "T 12/11/27 05:29:50\r");
}

TEST_F(LinkControllerTest, LinkDuringADownloadIsRefusedAndDebounced) {
    StartDownload();
    controller->OnLink();
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"wait-history"});
    EXPECT_EQ(boxes.boxes[0].caption, "caption");
    EXPECT_TRUE(g_bLinkBusy);
    EXPECT_TRUE(controller->IsTimerRunning(IDT_LINK_DEBOUNCE));
    EXPECT_TRUE(g_bConnected.load());
    EXPECT_TRUE(controller->ReadingHistory());

    controller->OnLink(); // within the second: nothing at all
    EXPECT_EQ(boxes.boxes.size(), 1u);

    controller->OnTimer(IDT_LINK_DEBOUNCE);
    EXPECT_FALSE(g_bLinkBusy);
    EXPECT_FALSE(controller->IsTimerRunning(IDT_LINK_DEBOUNCE));
    controller->OnLink();
    EXPECT_EQ(boxes.boxes.size(), 2u);
    EXPECT_FALSE(controller->IsDiscovering());
}

TEST_F(LinkControllerTest, LinkTogglesAndASecondLinkWithinTheDebounceDoesNothing) {
    g_bConnected.store(true);
    g_nReadMode = READ_REALTIME;
    controller->OnLink();
    EXPECT_FALSE(g_bConnected.load());
    EXPECT_EQ(g_nReadMode, READ_IDLE);
    EXPECT_EQ(Events(), (Seq{"image 18", "status disconnected"}));
    EXPECT_EQ(port.Log(), std::vector<std::string>{"close "});
    EXPECT_TRUE(boxes.boxes.empty());

    controller->OnLink();
    EXPECT_FALSE(controller->IsDiscovering());
    EXPECT_EQ(port.Log().size(), 1u);
    EXPECT_EQ(Events(), Seq{});

    // After the debounce tick the same command starts a discovery (no candidates: it fails).
    controller->OnTimer(IDT_LINK_DEBOUNCE);
    bool finished = false;
    QObject::connect(controller.get(), &CLinkController::DiscoveryFinished,
                     [&](bool connected) { finished = !connected; });
    controller->OnLink();
    EXPECT_TRUE(controller->IsDiscovering());
    ASSERT_TRUE(WaitUntil([&] { return finished; }));
    // The first line as it stands, the pointer to the connection check after it.
    EXPECT_EQ(boxes.Texts(),
              std::vector<std::string>{"connect-failed\nHelp > Connection check tells why the "
                                       "meter was not found and how to fix it."});
}

TEST_F(LinkControllerTest, PortFailureDuringADownloadEndsItAndTakesTheLinkDown) {
    bool lost = false;
    QObject::connect(controller.get(), &CLinkController::LinkLost, [&] { lost = true; });
    StartDownload();
    Feed("rec");
    view.Take();
    controller->OnPortFailure();
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"disconnected"});
    EXPECT_FALSE(controller->IsTimerRunning(IDT_WATCHDOG));
    EXPECT_FALSE(controller->ReadingHistory());
    EXPECT_EQ(controller->WaitReply(), 0);
    EXPECT_FALSE(g_bConnected.load());
    // Like the watchdog, the failure keeps the read mode: the rows stay what they are.
    EXPECT_EQ(g_nReadMode, READ_HISTORY);
    EXPECT_EQ(Events(), (Seq{"image 18", "status disconnected"}));
    EXPECT_EQ(port.Log().back(), "close ");
    EXPECT_TRUE(lost);
    EXPECT_FALSE(controller->IsDiscovering()) << "nothing reconnects by itself";
}

TEST_F(LinkControllerTest, PortFailureInsideTheLinkDebounceStillTakesTheLinkDown) {
    g_bConnected.store(true);
    g_bLinkBusy = true; // Link was pressed less than a second ago
    controller->OnPortFailure();
    EXPECT_FALSE(g_bConnected.load());
    EXPECT_EQ(port.Log(), std::vector<std::string>{"close "});
    EXPECT_EQ(Events(), (Seq{"image 18", "status disconnected"}));
}

// Replies handed over one after another share a posted event, yet each still gets its own
// WM_REPLY_READY, in its place among the posted status texts.
TEST_F(LinkControllerTest, EachReplyGetsItsReadyInItsPlaceAmongStatusTexts) {
    Feed("a$b$");
    controller->PostStatusText("s");
    Feed("c$");
    for (int i = 0; i < 1000; ++i)
        controller->OnSerialByte('$');
    controller->PostStatusText("t");
    Seq want{"hand a$", "hand b$", "hand c$"};
    for (int i = 0; i < 1000; ++i)
        want.push_back("hand $");
    want.insert(want.end(), {"ready", "ready", "status s"});
    want.insert(want.end(), 1001, "ready");
    want.push_back("status t");
    EXPECT_EQ(Events(), want);
}

// The bytes of a record cut off by the link going down, ending in a GBK lead byte, would take
// the next link's first probe answer as their trail. Every way the link goes down empties the
// receive buffer, so that the first "?" afterwards connects.
TEST_F(LinkControllerTest, TheLinkGoingDownEmptiesTheReceiveBuffer) {
    const QByteArray cutOff = "\xB2\xA8:  1310nm\r\n\xCF";
    const std::pair<const char*, std::function<void()>> ways[] = {
        {"port failure", [this] { controller->OnPortFailure(); }},
        {"watchdog", [this] { Tick(kWatchdogLimitTicks); }},
        {"Link",
         [this] {
             controller->SetReadingHistory(false);
             controller->OnLink();
         }},
    };
    for (const auto& [name, goDown] : ways) {
        for (const qsizetype runLength : {0, 1 << 20}) {
            SCOPED_TRACE(std::string(name) + ", runs of " + std::to_string(runLength));
            ResetLinkGlobals();
            controller =
                std::make_unique<CLinkController>(view, texts, LANG_EN_GENERIC, nullptr, &port);
            controller->SetManualTimers(true);
            StartDownload();
            FeedAs(cutOff, runLength);
            ASSERT_EQ(g_strReceived, cutOff);
            goDown();
            ASSERT_FALSE(g_bConnected.load());
            EXPECT_TRUE(g_strReceived.isEmpty());
            Events();
            FeedAs("?", runLength);
            EXPECT_TRUE(g_bConnected.load()) << "the first probe answer connects";
            EXPECT_TRUE(g_strReceived.isEmpty());
            boxes.boxes.clear();
        }
    }
}

// A text data page that queues the replies handed over and parses the oldest one at each
// WM_REPLY_READY; parsing one particular reply shows a box.
class ParsingPage : public RecordingView {
public:
    void HandOverReply(const QByteArray& reply) override {
        RecordingView::HandOverReply(reply);
        queue.push_back(reply);
    }
    void ReplyReady() override {
        RecordingView::ReplyReady();
        if (queue.empty())
            return;
        const QByteArray reply = queue.front();
        queue.pop_front();
        parsed.push_back(reply);
        if (reply == "box$")
            ShowMessageBox({QStringLiteral("parsed"), QString(), MsgButtons::Ok});
    }
    std::deque<QByteArray> queue;
    std::vector<QByteArray> parsed;
};

TEST_F(LinkControllerTest, RepliesReachThePageOnceAndInOrderAcrossANestedModalLoop) {
    ParsingPage page;
    controller = std::make_unique<CLinkController>(page, texts, LANG_EN_GENERIC, nullptr, &port);
    controller->SetManualTimers(true);

    std::vector<QByteArray> expected{"first$", "box$"};
    QByteArray later;
    for (int i = 0; i < 40; ++i) {
        expected.push_back("late " + QByteArray::number(i) + "$");
        later += expected.back();
    }
    // While the page's box is open, the port keeps delivering bytes one by one on the UI
    // thread, as a real port does during a nested event loop.
    int nestedReady = 0;
    boxes.whileOpen = [&](const MessageBoxRequest&) {
        QEventLoop loop;
        qsizetype next = 0;
        std::function<void()> feedNext = [&] {
            if (next == later.size()) {
                QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
                return;
            }
            controller->OnSerialByte(static_cast<unsigned char>(later.at(next++)));
            QMetaObject::invokeMethod(controller.get(), feedNext, Qt::QueuedConnection);
        };
        QMetaObject::invokeMethod(controller.get(), feedNext, Qt::QueuedConnection);
        const int before = page.readyCount;
        loop.exec();
        nestedReady = page.readyCount - before;
    };
    Feed("first$box$");
    DrainPosted();

    EXPECT_EQ(page.handedOver, expected);
    EXPECT_EQ(page.parsed, expected);
    EXPECT_EQ(page.readyCount, static_cast<int>(expected.size()));
    EXPECT_GT(nestedReady, 0) << "the nested loop parsed replies too";
    EXPECT_TRUE(page.queue.empty());
    controller.reset(); // before the page goes
}

// A whole download with probes, one-byte replies and the markers, fed in runs of several
// lengths, has exactly the effects of feeding it byte by byte.
TEST_F(LinkControllerTest, RunsHaveTheEffectsOfSingleBytes) {
    QByteArray stream = "noise?E\r\n$";
    for (int i = 1; i <= 50; ++i)
        stream += QByteArray::number(i) + gbk::FromUtf8(" 波长1310nm 功率-12.5dBm$");
    stream += kSuccess + "$" + QByteArray("a\0b$", 4) + "\xB0$x$" + kHistoryEnd + "\r\n$H";
    struct Effects {
        Seq events;
        QByteArray buffer;
        bool connected, reading, watchdog;
    };
    const auto run = [&](qsizetype runLength) {
        ResetLinkGlobals();
        controller =
            std::make_unique<CLinkController>(view, texts, LANG_EN_GENERIC, nullptr, &port);
        controller->SetManualTimers(true);
        StartDownload();
        g_bConnected.store(false);
        view.Take();
        FeedAs(stream, runLength);
        return Effects{Events(), g_strReceived, g_bConnected.load(), controller->ReadingHistory(),
                       controller->IsTimerRunning(IDT_WATCHDOG)};
    };
    const Effects single = run(0);
    EXPECT_TRUE(single.connected);
    EXPECT_FALSE(single.reading);
    EXPECT_EQ(single.buffer, "H");
    EXPECT_EQ(std::count(single.events.begin(), single.events.end(), "ready"), 57);
    for (const qsizetype runLength : {1, 2, 7, 64, 4096}) {
        SCOPED_TRACE(runLength);
        const Effects runs = run(runLength);
        EXPECT_EQ(runs.events, single.events);
        EXPECT_EQ(runs.buffer, single.buffer);
        EXPECT_EQ(runs.connected, single.connected);
        EXPECT_EQ(runs.reading, single.reading);
        EXPECT_EQ(runs.watchdog, single.watchdog);
    }
}

// Delivered by the port's hand-over in one run: when handling a reply writes to the port (which
// drops what has not been delivered) or closes it, the controller uses no more of the run.
TEST_F(LinkControllerTest, AWriteOrCloseWhileHandlingARunDropsTheRestOfIt) {
    class ActingView : public RecordingView {
    public:
        void HandOverReply(const QByteArray& reply) override {
            RecordingView::HandOverReply(reply);
            if (onReply)
                onReply();
        }
        std::function<void()> onReply;
    };
    for (const bool close : {false, true}) {
        SCOPED_TRACE(close ? "close" : "write");
        ResetLinkGlobals();
        ActingView acting;
        controller =
            std::make_unique<CLinkController>(acting, texts, LANG_EN_GENERIC, nullptr, &port);
        controller->SetManualTimers(true);
        const auto delivery = serial::PortEvents::Create();
        const std::uint64_t generation = delivery->Attach(controller.get());
        const auto push = [&](const QByteArray& bytes) {
            delivery->PushBytes(generation,
                                reinterpret_cast<const unsigned char*>(bytes.constData()),
                                static_cast<std::size_t>(bytes.size()));
        };
        bool acted = false;
        acting.onReply = [&] {
            if (std::exchange(acted, true))
                return;
            if (close)
                delivery->Detach();
            else
                delivery->Discard(generation);
        };
        push("one$two$thr");
        ASSERT_TRUE(WaitUntil([&] { return !acting.handedOver.empty(); }));
        push("four$");
        if (!close) {
            ASSERT_TRUE(WaitUntil([&] { return acting.handedOver.size() == 2; }));
        }
        DrainPosted();
        const std::vector<QByteArray> want =
            close ? std::vector<QByteArray>{"one$"} : std::vector<QByteArray>{"one$", "four$"};
        EXPECT_EQ(acting.handedOver, want);
        EXPECT_TRUE(g_strReceived.isEmpty());
        delivery->Detach();
        controller.reset(); // before the view goes
    }
}

} // namespace
