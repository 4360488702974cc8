// The link controller, the discovery and a real port against the meter simulator on
// pseudo-terminals; the replies go through the real parser into the record store.
#include "LinkTestSupport.h"

#include "MeterSim.h"
#include "data/RecordStore.h"
#include "data/ReplyParser.h"
#include "link/Protocol.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <memory>
#include <sys/file.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

using namespace linktest;

namespace {

using namespace std::chrono_literals;

// The text data page as far as the link sees it: every reply goes to the real parser, which
// fills the real record store.
class StorePage : public ILinkView, public IReplyParserHost {
public:
    StorePage() : texts(LoadPageTexts(LANG_EN_GENERIC)), parser(store, *this, texts) {
        for (int col = 0; col < 6; ++col)
            store.InsertColumn(col, "column", 100);
    }
    void SetLinkImage(int image) override { images.push_back(image); }
    void ShowStatusText(const QByteArray& text) override { statuses.push_back(text); }
    void HandOverReply(const QByteArray& reply) override {
        handedOver.push_back(reply);
        parser.HandOver(reply);
    }
    void ReplyReady() override { parser.OnReplyReady(); }
    QObject* MessageBoxOwner() override { return nullptr; }

    void ShowPageMessage(const QByteArray& text) override { pageMessages.push_back(text); }
    void EnsureLastRowVisible() override {}
    void HandleClockResult(const QByteArray&) override {}

    CPageTexts texts;
    CRecordStore store;
    CReplyParser parser;
    std::vector<int> images;
    std::vector<QByteArray> statuses;
    std::vector<QByteArray> handedOver;
    std::vector<QByteArray> pageMessages;
};

double ProcessCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// Another program that holds a port: a child process that opens it, takes the exclusive lock
// and drops to the unprivileged user, until it is released.
class PortHolder {
public:
    explicit PortHolder(const QString& path) {
        int ready[2], release[2];
        if (pipe(ready) != 0 || pipe(release) != 0)
            return;
        const QByteArray device = path.toLocal8Bit();
        m_pid = fork();
        if (m_pid == 0) {
            // Child: system calls only.
            close(ready[0]);
            close(release[1]);
            const int fd = open(device.constData(), O_RDWR | O_NOCTTY);
            char ok = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0 ? '1' : '0';
            if (ok == '1' && getuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
                ok = '0';
            (void)!write(ready[1], &ok, 1);
            char c;
            (void)!read(release[0], &c, 1); // until the parent closes its end
            _exit(0);
        }
        close(ready[1]);
        close(release[0]);
        m_release = release[1];
        char ok = '0';
        m_held = m_pid > 0 && read(ready[0], &ok, 1) == 1 && ok == '1';
        close(ready[0]);
    }
    ~PortHolder() {
        if (m_release >= 0)
            close(m_release);
        if (m_pid > 0)
            waitpid(m_pid, nullptr, 0);
    }
    bool Held() const { return m_held; }

private:
    pid_t m_pid = -1;
    int m_release = -1;
    bool m_held = false;
};

class LinkIntegrationTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ResetLinkGlobals();
        port = std::make_unique<CComPort>();
        link = MakeComPortLink(*port);
        MakeController();
    }
    void TearDown() override {
        controller.reset();
        port.reset();
        DrainPosted();
        ResetLinkGlobals();
    }
    void MakeController() {
        controller =
            std::make_unique<CLinkController>(page, texts, LANG_EN_GENERIC, nullptr, link.get());
        controller->SetManualTimers(true);
        QObject::connect(controller.get(), &CLinkController::DiscoveryFinished,
                         [this](bool connected) { outcomes.push_back(connected); });
    }

    std::unique_ptr<metersim::MeterSimulator> Simulator(metersim::Options options,
                                                        const char* name) {
        options.linkPath = dir.filePath(QString::fromLatin1(name));
        auto sim = std::make_unique<metersim::MeterSimulator>(options);
        QString error;
        EXPECT_TRUE(sim->Start(&error)) << error.toStdString();
        return sim;
    }
    std::unique_ptr<metersim::MeterSimulator> Silent(const char* name) {
        metersim::Options o;
        o.silent = true;
        return Simulator(o, name);
    }
    void Candidates(const std::vector<metersim::MeterSimulator*>& sims) {
        PortCandidateSources sources;
        for (auto* sim : sims)
            sources.commandLinePorts.append(sim->PortPath());
        sources.systemPorts = false;
        controller->SetPortSources(sources);
    }
    // Link, wait for the discovery's outcome, let its posts arrive, end the debounce second.
    std::optional<bool> LinkAndWait() {
        const size_t before = outcomes.size();
        controller->OnLink();
        if (!WaitUntil([&] { return outcomes.size() > before; }))
            return std::nullopt;
        DrainPosted();
        controller->OnTimer(IDT_LINK_DEBOUNCE);
        return outcomes.back();
    }
    // What the Read history command does before it sends.
    void StartHistoryDownload() {
        controller->SetReadingHistory(true);
        g_nReadMode = READ_HISTORY;
        g_nRecordCount = 0;
        controller->ClearReceived();
        page.store.DeleteAllRows();
        controller->PostSendCommand(protocol::HistoryCommand());
    }
    int BoxesSaying(const char* text) const {
        int n = 0;
        for (const std::string& t : boxes.Texts())
            n += t == text;
        return n;
    }

    QTemporaryDir dir;
    ScriptedBoxes boxes;
    StorePage page;
    CMainTexts texts = TestTexts();
    std::unique_ptr<CComPort> port;
    std::unique_ptr<ILinkPort> link;
    std::vector<bool> outcomes;
    std::unique_ptr<CLinkController> controller;
};

TEST_F(LinkIntegrationTest, DiscoveryFindsTheMeterAmongSilentPorts) {
    controller->SetProbeWait(200ms); // not about timing
    auto quiet1 = Silent("quiet1");
    auto quiet2 = Silent("quiet2");
    auto meter = Simulator({}, "meter");
    Candidates({quiet1.get(), quiet2.get(), meter.get()});

    ASSERT_EQ(LinkAndWait(), true);
    EXPECT_TRUE(g_bConnected.load());
    EXPECT_TRUE(port->IsOpen());
    EXPECT_EQ(port->PortName(), meter->PortPath().toStdString());
    EXPECT_EQ(quiet1->Commands(), (std::vector<QByteArray>{"?", "?", "?"}));
    EXPECT_EQ(quiet2->Commands(), (std::vector<QByteArray>{"?", "?", "?"}));
    EXPECT_EQ(meter->Commands(), std::vector<QByteArray>{"?"});
    EXPECT_EQ(page.images, std::vector<int>{LINK_IMAGE_CONNECTED});
    EXPECT_EQ(page.statuses, std::vector<QByteArray>{"connected"});
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(LinkIntegrationTest, AnAnswerToTheThirdProbeIsFound) {
    metersim::Options o;
    o.answerProbe = 3;
    auto meter = Simulator(o, "meter");
    Candidates({meter.get()});
    ASSERT_EQ(LinkAndWait(), true);
    EXPECT_EQ(meter->CommandsReceived(), 3);
    EXPECT_TRUE(port->IsOpen());
}

TEST_F(LinkIntegrationTest, AnAnswerLaterThanOneAndAHalfSecondsAfterTheFirstProbeIsNot) {
    metersim::Options o;
    o.replyDelayMs = 2500; // every probe is answered, 2.5 s after it came
    auto meter = Simulator(o, "meter");
    Candidates({meter.get()});
    QElapsedTimer sinceLink;
    sinceLink.start();
    ASSERT_EQ(LinkAndWait(), false);
    // The first line as it stands, the pointer to the connection check after it.
    EXPECT_EQ(boxes.Texts(),
              std::vector<std::string>{"connect-failed\nHelp > Connection check tells why the "
                                       "meter was not found and how to fix it."});
    EXPECT_EQ(meter->CommandsReceived(), 3);
    EXPECT_FALSE(port->IsOpen());
    // The late answers find the port closed: nobody is connected by them.
    ASSERT_TRUE(WaitUntil([&] { return meter->BytesWritten() >= 1; }));
    DrainPosted();
    EXPECT_FALSE(g_bConnected.load());
    EXPECT_GE(sinceLink.elapsed(), 2500);
}

TEST_F(LinkIntegrationTest, APortHeldByAnotherProgramIsSkippedAndTheUserToldWhy) {
    controller->SetProbeWait(200ms); // not about timing
    auto held = Simulator({}, "held");
    auto meter = Simulator({}, "meter");
    PortHolder holder(held->PortPath());
    ASSERT_TRUE(holder.Held());

    Candidates({held.get()});
    ASSERT_EQ(LinkAndWait(), false);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_TRUE(boxes.boxes[0].text.startsWith("connect-failed\n"));
    EXPECT_TRUE(boxes.boxes[0].text.contains(held->PortPath()));
    EXPECT_TRUE(boxes.boxes[0].text.contains("another program"));

    Candidates({held.get(), meter.get()});
    ASSERT_EQ(LinkAndWait(), true);
    EXPECT_EQ(held->CommandsReceived(), 0);
    EXPECT_EQ(port->PortName(), meter->PortPath().toStdString());
}

TEST_F(LinkIntegrationTest, LinkTogglesAndASecondLinkWithinTheSecondDoesNothing) {
    auto meter = Simulator({}, "meter");
    Candidates({meter.get()});
    controller->OnLink();
    controller->OnLink(); // within the debounce second
    ASSERT_TRUE(WaitUntil([&] { return !outcomes.empty(); }));
    DrainPosted();
    EXPECT_EQ(outcomes, std::vector<bool>{true});
    controller->OnLink(); // still within the second: the link stays up
    EXPECT_TRUE(port->IsOpen());
    EXPECT_TRUE(g_bConnected.load());

    controller->OnTimer(IDT_LINK_DEBOUNCE);
    g_nReadMode = READ_REALTIME;
    controller->OnLink(); // connected: disconnects though the meter is still there
    EXPECT_FALSE(port->IsOpen());
    EXPECT_FALSE(g_bConnected.load());
    EXPECT_EQ(g_nReadMode, READ_IDLE);
    DrainPosted();
    EXPECT_EQ(page.images, (std::vector<int>{LINK_IMAGE_CONNECTED, LINK_IMAGE_DISCONNECTED}));
    EXPECT_EQ(page.statuses, (std::vector<QByteArray>{"connected", "disconnected"}));

    controller->OnTimer(IDT_LINK_DEBOUNCE);
    ASSERT_EQ(LinkAndWait(), true) << "a full discovery again";
    EXPECT_EQ(meter->Commands(), (std::vector<QByteArray>{"?", "?"}));
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(LinkIntegrationTest, AfterAFailedDiscoveryLinkWorksAgainAtOnce) {
    controller->SetProbeWait(100ms); // not about timing
    auto quiet = Silent("quiet");
    Candidates({quiet.get()});
    controller->OnLink();
    ASSERT_TRUE(WaitUntil([&] { return !outcomes.empty(); }));
    EXPECT_FALSE(g_bLinkBusy);
    controller->OnLink(); // no debounce tick in between
    EXPECT_TRUE(controller->IsDiscovering());
    ASSERT_TRUE(WaitUntil([&] { return outcomes.size() == 2; }));
    EXPECT_EQ(quiet->CommandsReceived(), 6);
}

TEST_F(LinkIntegrationTest, AStreamedHistoryReachesTheParserCompleteAndInOrder) {
    metersim::Options o;
    o.records = 500;
    o.emptySlots = {7, 300};
    o.noise = true; // zero bytes and a lead byte before "$" on the way
    auto meter = Simulator(o, "meter");
    Candidates({meter.get()});
    ASSERT_EQ(LinkAndWait(), true);

    StartHistoryDownload();
    ASSERT_TRUE(WaitUntil([&] { return !controller->ReadingHistory(); }));
    DrainPosted();

    const std::vector<QByteArray> sent = meter->HistoryReplies();
    ASSERT_EQ(sent.size(), 501u);
    // Zero bytes reach the page as spaces.
    std::vector<QByteArray> expected = sent;
    for (QByteArray& text : expected)
        text.replace('\0', ' ');
    EXPECT_EQ(page.handedOver, expected);

    const std::vector<metersim::StoredRecord> records = meter->Records();
    ASSERT_EQ(page.store.RowCount(), 498) << "two empty slots add no row";
    int row = 0;
    for (size_t i = 0; i < records.size(); ++i) {
        if (i == 7 || i == 300)
            continue;
        SCOPED_TRACE(i);
        EXPECT_EQ(page.store.CellText(row, 0), QByteArray::number(row + 1));
        EXPECT_EQ(page.store.CellText(row, 3), records[i].log);
        EXPECT_EQ(page.store.CellText(row, 4), "20" + records[i].time);
        ++row;
    }
    EXPECT_EQ(page.pageMessages, std::vector<QByteArray>{page.texts.m_strMsgHistoryEnd});
    EXPECT_EQ(page.statuses.back(), "history-finished");
    EXPECT_FALSE(controller->IsTimerRunning(IDT_WATCHDOG));
    EXPECT_TRUE(g_bConnected.load());
}

TEST_F(LinkIntegrationTest, TheWatchdogDeclaresTheLinkLostAtTheEighteenthTickWhileRecordsArrive) {
    metersim::Options o;
    o.records = 2000;
    o.byteDelayUs = 50; // a steady stream that outlasts the ticks
    auto meter = Simulator(o, "meter");
    Candidates({meter.get()});
    ASSERT_EQ(LinkAndWait(), true);

    StartHistoryDownload();
    for (int tick = 1; tick <= kWatchdogLimitTicks; ++tick) {
        const size_t before = page.handedOver.size();
        ASSERT_TRUE(WaitUntil([&] { return page.handedOver.size() > before; }))
            << "records keep arriving";
        ASSERT_TRUE(controller->ReadingHistory()) << "tick " << tick;
        controller->OnTimer(IDT_WATCHDOG);
    }
    EXPECT_EQ(BoxesSaying("disconnected-long"), 1);
    EXPECT_FALSE(controller->ReadingHistory());
    EXPECT_FALSE(g_bConnected.load());
    EXPECT_FALSE(port->IsOpen());
    DrainPosted();
    const int rows = page.store.RowCount();
    EXPECT_GE(rows, kWatchdogLimitTicks - 1) << "the records so far stay";
    EXPECT_LT(rows, 2000);
    EXPECT_EQ(page.images.back(), LINK_IMAGE_DISCONNECTED);
    EXPECT_EQ(page.statuses.back(), "disconnected");
    // Nothing reaches the page any more.
    const size_t handed = page.handedOver.size();
    QElapsedTimer t;
    t.start();
    WaitUntil([] { return false; }, 200ms);
    EXPECT_EQ(page.handedOver.size(), handed);
}

TEST_F(LinkIntegrationTest, AReplyHoldingSuccessStopsTheWatchdogWithoutEndingTheDownload) {
    auto meter = Simulator({}, "meter");
    Candidates({meter.get()});
    ASSERT_EQ(LinkAndWait(), true);

    controller->SetReadingHistory(true);
    controller->OnSendCommand(protocol::SetClockCommand(2012, 11, 27, 5, 29, 50));
    EXPECT_TRUE(controller->IsTimerRunning(IDT_WATCHDOG));
    ASSERT_TRUE(WaitUntil([&] { return !page.handedOver.empty(); }));
    EXPECT_EQ(page.handedOver.front(), metersim::ClockReply(true));
    EXPECT_FALSE(controller->IsTimerRunning(IDT_WATCHDOG));
    EXPECT_TRUE(controller->ReadingHistory());
    for (int i = 0; i < 2 * kWatchdogLimitTicks; ++i)
        controller->OnTimer(IDT_WATCHDOG);
    EXPECT_TRUE(g_bConnected.load());
    EXPECT_TRUE(boxes.boxes.empty());

    meter->Send(metersim::RecordReply(meter->Records().front()) + metersim::HistoryEndReply());
    ASSERT_TRUE(WaitUntil([&] { return !controller->ReadingHistory(); }));
    EXPECT_EQ(page.handedOver.size(), 3u);
    EXPECT_FALSE(controller->IsTimerRunning(IDT_WATCHDOG));
}

TEST_F(LinkIntegrationTest, TheMeterVanishingMidDownloadIsOnePortFailureAndLinkFindsItAgain) {
    metersim::Options o;
    o.records = 500;
    // The answer to the probe, 200 whole records, then part of the next one.
    const std::vector<metersim::StoredRecord> records = metersim::MakeRecords(500, o.seed);
    std::int64_t cut = 1;
    for (int i = 0; i < 200; ++i)
        cut += metersim::RecordReply(records[i]).size();
    o.vanishAfterBytes = cut + 20;
    // Paced a little, so that the port keeps up with the meter: bytes still unread when the
    // master side closes are lost in the kernel.
    o.byteDelayUs = 20;
    auto meter = Simulator(o, "meter");
    Candidates({meter.get()});
    ASSERT_EQ(LinkAndWait(), true);

    bool lost = false;
    QObject::connect(controller.get(), &CLinkController::LinkLost, [&] { lost = true; });
    StartHistoryDownload();
    ASSERT_TRUE(WaitUntil([&] { return lost; }));
    DrainPosted();
    EXPECT_TRUE(meter->HasVanished());
    EXPECT_EQ(BoxesSaying("disconnected"), 1);
    EXPECT_FALSE(g_bConnected.load());
    EXPECT_FALSE(controller->ReadingHistory());
    EXPECT_FALSE(controller->IsTimerRunning(IDT_WATCHDOG));
    EXPECT_EQ(page.images.back(), LINK_IMAGE_DISCONNECTED);
    EXPECT_EQ(page.statuses.back(), "disconnected");
    // Every record that arrived is kept, in order; the cut one adds nothing.
    const int rows = page.store.RowCount();
    ASSERT_GT(rows, 0);
    ASSERT_LE(rows, 200);
    ASSERT_EQ(page.handedOver.size(), static_cast<size_t>(rows));
    for (int i = 0; i < rows; ++i) {
        ASSERT_EQ(page.handedOver[i], metersim::RecordReply(records[i])) << i;
        ASSERT_EQ(page.store.CellText(i, 3), records[i].log) << i;
    }

    // Afterwards the program idles: no second failure, no spinning thread.
    const double cpuBefore = ProcessCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    WaitUntil([] { return false; }, 1000ms);
    const double cpu = ProcessCpuSeconds() - cpuBefore;
    EXPECT_LT(cpu, 0.25 * static_cast<double>(wall.elapsed()) / 1000.0) << cpu << " s of CPU";
    EXPECT_EQ(BoxesSaying("disconnected"), 1);

    // The adapter is plugged in again: the same path, and Link finds the meter.
    QString error;
    ASSERT_TRUE(meter->Restart(&error)) << error.toStdString();
    controller->OnTimer(IDT_LINK_DEBOUNCE);
    ASSERT_EQ(LinkAndWait(), true);
    EXPECT_TRUE(port->IsOpen());
}

TEST_F(LinkIntegrationTest, TearingEverythingDownMidStreamReturnsWithinASecond) {
    metersim::Options o;
    o.records = 5000;
    o.byteDelayUs = 10;
    auto meter = Simulator(o, "meter");
    Candidates({meter.get()});
    ASSERT_EQ(LinkAndWait(), true);
    StartHistoryDownload();
    ASSERT_TRUE(WaitUntil([&] { return page.handedOver.size() >= 20; }));

    QElapsedTimer clock;
    clock.start();
    controller.reset();
    port.reset();
    meter->Stop();
    EXPECT_LT(clock.elapsed(), 1000);
}

TEST_F(LinkIntegrationTest, LeavingDuringADiscoveryReturnsAtOnce) {
    auto quiet = Silent("quiet");
    Candidates({quiet.get()});
    controller->OnLink();
    ASSERT_TRUE(WaitUntil([&] { return quiet->CommandsReceived() >= 1; }));
    QElapsedTimer clock;
    clock.start();
    controller.reset();
    port.reset();
    EXPECT_LT(clock.elapsed(), 1000);
    EXPECT_TRUE(outcomes.empty());
}

TEST_F(LinkIntegrationTest, TheProgramsOwnPortFindsTheMeter) {
    // The same through g_comPort, as the program runs it.
    controller.reset();
    controller = std::make_unique<CLinkController>(page, texts, LANG_EN_GENERIC);
    controller->SetManualTimers(true);
    controller->SetProbeWait(200ms);
    QObject::connect(controller.get(), &CLinkController::DiscoveryFinished,
                     [this](bool connected) { outcomes.push_back(connected); });
    auto meter = Simulator({}, "meter");
    Candidates({meter.get()});
    ASSERT_EQ(LinkAndWait(), true);
    EXPECT_TRUE(g_comPort.IsOpen());
    EXPECT_EQ(g_comPort.PortName(), meter->PortPath().toStdString());
    controller.reset();
    EXPECT_FALSE(g_comPort.IsOpen()) << "the controller closes the port it leaves";
}

} // namespace
