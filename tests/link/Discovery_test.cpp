// The discovery worker behind the Link command, over a scripted port: candidate order, the three
// probes, what stays open, the outcome on the UI thread, and ending it early.
#include "LinkTestSupport.h"

#include <QElapsedTimer>
#include <algorithm>
#include <gtest/gtest.h>

using namespace linktest;

namespace {

constexpr char kPointer[] =
    "Help > Connection check tells why the meter was not found and how to fix it.";
constexpr char kFailedWithPointer[] =
    "connect-failed\nHelp > Connection check tells why the meter was not found and how to fix it.";

DeviceAccess Access(const char* owner, const char* group, unsigned gid, unsigned mode) {
    DeviceAccess a;
    a.known = true;
    a.owner = owner;
    a.group = group;
    a.gid = gid;
    a.mode = mode;
    return a;
}

using Log = std::vector<std::string>;
using Script = ScriptedPort::Script;

class DiscoveryTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetLinkGlobals();
        Make(LANG_EN_GENERIC);
    }
    void TearDown() override {
        controller.reset();
        DrainPosted();
        ResetLinkGlobals();
    }
    void Make(UiLanguage language) {
        controller.reset();
        controller = std::make_unique<CLinkController>(view, texts, language, nullptr, &port);
        controller->SetManualTimers(true);
        // Not about timing: a short wait after each probe keeps the runs quick.
        controller->SetProbeWait(std::chrono::milliseconds(150));
        QObject::connect(controller.get(), &CLinkController::DiscoveryFinished,
                         [this](bool connected) { outcomes.push_back(connected); });
    }
    void Candidates(const QStringList& names) {
        PortCandidateSources sources;
        sources.commandLinePorts = names;
        sources.systemPorts = false;
        controller->SetPortSources(sources);
    }
    // Link, then wait for the discovery's effects.
    bool LinkAndWait() {
        const size_t before = outcomes.size();
        controller->OnLink();
        const bool done = WaitUntil([&] { return outcomes.size() > before; });
        DrainPosted();
        return done;
    }
    static Log Probes(const std::string& name, int count) {
        Log log{"open " + name, "monitor " + name};
        for (int i = 0; i < count; ++i)
            log.push_back("write " + name + " ?\r");
        return log;
    }
    static Log Cat(std::initializer_list<Log> parts) {
        Log all;
        for (const Log& p : parts)
            all.insert(all.end(), p.begin(), p.end());
        return all;
    }

    ScriptedBoxes boxes;
    RecordingView view;
    CMainTexts texts = TestTexts();
    ScriptedPort port;
    std::vector<bool> outcomes;
    std::unique_ptr<CLinkController> controller;
};

TEST_F(DiscoveryTest, TheFirstAnsweringCandidateStaysOpenAfterTheOthersAreSkipped) {
    port.SetScript("missing", ScriptedPort::Refuses(FailureKind::NotFound));
    port.SetScript("busy", ScriptedPort::Refuses(FailureKind::Busy));
    port.SetScript("silent", ScriptedPort::Silent());
    port.SetScript("third", ScriptedPort::Answers(3));
    port.SetScript("never", ScriptedPort::Answers(1));
    Candidates({"missing", "busy", "silent", "third", "never"});

    ASSERT_TRUE(LinkAndWait());
    EXPECT_EQ(outcomes, std::vector<bool>{true});
    EXPECT_EQ(port.Log(), Cat({{"open missing", "open busy"},
                               Probes("silent", 3),
                               {"close silent"},
                               Probes("third", 3)}));
    EXPECT_EQ(port.OpenPort(), "third");
    EXPECT_EQ(port.lastArgs, (ScriptedPort::Args{9600, 'N', 8, 1}));
    EXPECT_TRUE(g_bConnected.load());
    EXPECT_EQ(view.events, (Log{"image 17", "status connected"}));
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_FALSE(controller->IsDiscovering());
    EXPECT_TRUE(g_bLinkBusy) << "left to the debounce timer";
    EXPECT_TRUE(controller->IsTimerRunning(IDT_LINK_DEBOUNCE));
}

TEST_F(DiscoveryTest, FailureTellsWhatToDoAndLinkWorksAgainAtOnce) {
    port.SetScript("/dev/ttyUSB0", ScriptedPort::Refuses(FailureKind::PermissionDenied,
                                                         Access("root", "dialout", 20, 0660)));
    port.SetScript("/dev/ttyACM0", ScriptedPort::Refuses(FailureKind::Busy));
    port.SetScript("/dev/ttyUSB1", ScriptedPort::Silent());
    Candidates({"/dev/ttyUSB0", "/dev/ttyACM0", "/dev/ttyUSB1"});

    ASSERT_TRUE(LinkAndWait());
    EXPECT_EQ(outcomes, std::vector<bool>{false});
    ASSERT_EQ(boxes.boxes.size(), 1u);
    const QString text = boxes.boxes[0].text;
    // The first line as it stands, then the pointer to the connection check, then one line
    // per kind of refusal.
    EXPECT_TRUE(text.startsWith(QStringLiteral("connect-failed\n") + kPointer + "\n"))
        << text.toStdString();
    EXPECT_EQ(text.count('\n'), 3) << "one line per kind";
    EXPECT_EQ(boxes.boxes[0].caption, "caption");
    EXPECT_EQ(boxes.boxes[0].owner, &view.owner);
    EXPECT_EQ(view.events, (Log{"image 18", "status disconnected"}));
    EXPECT_FALSE(g_bConnected.load());
    EXPECT_FALSE(g_bLinkBusy);
    EXPECT_EQ(port.Log().back(), "close /dev/ttyUSB1");

    // No debounce second to wait for: the next Link runs a new discovery.
    port.SetScript("/dev/ttyUSB1", ScriptedPort::Answers(1));
    ASSERT_TRUE(LinkAndWait());
    EXPECT_EQ(outcomes, (std::vector<bool>{false, true}));
    EXPECT_EQ(port.OpenPort(), "/dev/ttyUSB1");
}

TEST_F(DiscoveryTest, NoCandidatesFailsAtOnceWithThePlainMessage) {
    Candidates({});
    ASSERT_TRUE(LinkAndWait());
    EXPECT_EQ(boxes.Texts(), Log{kFailedWithPointer});
    EXPECT_TRUE(port.Log().empty());
}

TEST_F(DiscoveryTest, ALinkWhileTheDiscoveryRunsIsIgnored) {
    port.SetScript("a", ScriptedPort::Silent());
    port.SetScript("b", ScriptedPort::Silent());
    Candidates({"a", "b"});
    controller->OnLink();
    ASSERT_TRUE(controller->IsDiscovering());
    controller->OnTimer(IDT_LINK_DEBOUNCE); // more than a second later
    EXPECT_FALSE(g_bLinkBusy);
    controller->OnLink();
    EXPECT_FALSE(g_bLinkBusy) << "ignored entirely: no new debounce second";
    EXPECT_FALSE(controller->IsTimerRunning(IDT_LINK_DEBOUNCE));
    controller->OnLink();
    ASSERT_TRUE(WaitUntil([&] { return !outcomes.empty(); }));
    DrainPosted();
    EXPECT_EQ(outcomes, std::vector<bool>{false});
    EXPECT_EQ(port.Log(), Cat({Probes("a", 3), {"close a"}, Probes("b", 3), {"close b"}}));
    EXPECT_EQ(boxes.boxes.size(), 1u);
}

TEST_F(DiscoveryTest, ACandidateThatFailsWhileProbedIsLeftAtOnceAndNobodyIsTold) {
    port.SetScript("dead", ScriptedPort::Fails(1));
    port.SetScript("meter", ScriptedPort::Answers(2));
    Candidates({"dead", "meter"});
    ASSERT_TRUE(LinkAndWait());
    EXPECT_EQ(outcomes, std::vector<bool>{true});
    EXPECT_EQ(port.Log(), Cat({Probes("dead", 1), {"close dead"}, Probes("meter", 2)}));
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_TRUE(g_bConnected.load());
}

TEST_F(DiscoveryTest, AnAnswerFromAPortThatFailedMeanwhileDoesNotCount) {
    Script dies = ScriptedPort::Answers(1);
    dies.failOnProbe = 1;
    port.SetScript("meter", dies);
    Candidates({"meter"});
    ASSERT_TRUE(LinkAndWait());
    EXPECT_EQ(outcomes, std::vector<bool>{false});
    EXPECT_EQ(boxes.Texts(), Log{kFailedWithPointer});
    EXPECT_FALSE(g_bConnected.load());
    EXPECT_EQ(port.Log(), Cat({Probes("meter", 1), {"close meter"}}));
}

TEST_F(DiscoveryTest, AnAnswerThatCameAsTheSilentPortClosedDoesNotMakeTheNextOneTheMeter) {
    ScriptedPort::Script late = ScriptedPort::Silent();
    late.answerWhileClosing = true;
    port.SetScript("late", late);
    port.SetScript("next", ScriptedPort::Silent());
    Candidates({"late", "next"});
    ASSERT_TRUE(LinkAndWait());
    EXPECT_EQ(outcomes, std::vector<bool>{false});
    EXPECT_EQ(port.Log(),
              Cat({Probes("late", 3), {"close late"}, Probes("next", 3), {"close next"}}));
    EXPECT_FALSE(g_bConnected.load());
}

TEST_F(DiscoveryTest, DestroyingTheControllerDuringADiscoveryEndsTheWorkerAtOnce) {
    controller->SetProbeWait(std::chrono::seconds(60));
    port.SetScript("slow", ScriptedPort::Silent());
    Candidates({"slow", "other"});
    controller->OnLink();
    ASSERT_TRUE(WaitUntil([&] { return port.Log().size() >= 3; })); // probing "slow"
    QElapsedTimer clock;
    clock.start();
    controller.reset();
    // The 60 s wait was interrupted; "within a few seconds" only shows that.
    EXPECT_LT(clock.elapsed(), 10000);
    DrainPosted();
    const Log log = port.Log();
    EXPECT_EQ(log.back(), "close ");
    EXPECT_EQ(std::count(log.begin(), log.end(), "open other"), 0);
    EXPECT_TRUE(outcomes.empty());
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST(DiscoveryFailureHint, NamesTheGroupOrTheOtherProgramInBothLanguages) {
    const std::vector<CandidateRefusal> denied{
        {"/dev/ttyUSB0", FailureKind::PermissionDenied, Access("root", "dialout", 20, 0660)},
        {"/dev/ttyUSB1", FailureKind::PermissionDenied, Access("root", "dialout", 20, 0660)},
        {"/dev/ttyACM0", FailureKind::PermissionDenied, Access("root", "uucp", 14, 0660)}};
    const std::vector<CandidateRefusal> busy{{"/dev/ttyACM1", FailureKind::Busy, {}}};
    const std::vector<CandidateRefusal> unknownGroup{
        {"/dev/ttyUSB3", FailureKind::PermissionDenied, {}}};
    // No group to join: the superuser's group, or a group that may not read and write.
    const std::vector<CandidateRefusal> rootOnly{
        {"/dev/ttyUSB4", FailureKind::PermissionDenied, Access("root", "root", 0, 0600)}};
    const std::vector<CandidateRefusal> rootGroupReadWrite{
        {"/dev/ttyUSB5", FailureKind::PermissionDenied, Access("root", "root", 0, 0660)}};
    const std::vector<CandidateRefusal> ttyWriteOnly{
        {"/dev/ttyS4", FailureKind::PermissionDenied, Access("root", "tty", 5, 0620)}};
    const struct {
        const char* name;
        std::vector<CandidateRefusal> refused;
        UiLanguage language;
        std::vector<const char*> contains;
        std::vector<const char*> lacks;
        int lines;
    } cases[] = {
        {"denied, English",
         denied,
         LANG_EN_GENERIC,
         {"/dev/ttyUSB0, /dev/ttyUSB1", "\"dialout\"", "\"uucp\"", "log in again"},
         {"udev"},
         2},
        {"denied, Chinese",
         denied,
         LANG_CN_BRANDED,
         {"/dev/ttyUSB0, /dev/ttyUSB1", "用户组 \"dialout\"", "重新登录"},
         {"udev"},
         2},
        {"busy, English", busy, LANG_EN_BRANDED, {"/dev/ttyACM1", "another program"}, {}, 1},
        {"busy, Chinese", busy, LANG_CN_GENERIC, {"/dev/ttyACM1", "其他程序占用"}, {}, 1},
        {"group unknown",
         unknownGroup,
         LANG_EN_GENERIC,
         {"/dev/ttyUSB3", "group that owns"},
         {},
         1},
        {"root:root 0600, English",
         rootOnly,
         LANG_EN_GENERIC,
         {"/dev/ttyUSB4", "user \"root\"", "group \"root\"", "mode 0600", "udev rule"},
         {"Add your user to the group", "usermod"},
         1},
        {"root:root 0600, Chinese",
         rootOnly,
         LANG_CN_GENERIC,
         {"/dev/ttyUSB4", "用户 \"root\"", "权限为 0600", "udev 规则"},
         {"usermod"},
         1},
        {"root:root 0660",
         rootGroupReadWrite,
         LANG_EN_GENERIC,
         {"mode 0660", "udev rule"},
         {"usermod"},
         1},
        {"root:tty 0620, English",
         ttyWriteOnly,
         LANG_EN_BRANDED,
         {"/dev/ttyS4", "group \"tty\"", "mode 0620", "udev rule"},
         {"Add your user to the group", "usermod"},
         1},
        {"root:tty 0620, Chinese",
         ttyWriteOnly,
         LANG_CN_BRANDED,
         {"/dev/ttyS4", "用户组 \"tty\"", "权限为 0620", "udev 规则"},
         {"usermod"},
         1},
        {"nothing refused", {}, LANG_EN_GENERIC, {}, {}, 0},
        {"language unset", busy, LANG_UNSET, {}, {}, 0},
    };
    // The pointer to the connection check, in both languages (menu names as the menus show).
    EXPECT_EQ(ConnectionCheckPointer(LANG_EN_BRANDED), QByteArray(kPointer));
    EXPECT_EQ(ConnectionCheckPointer(LANG_EN_GENERIC), QByteArray(kPointer));
    for (UiLanguage chinese : {LANG_CN_BRANDED, LANG_CN_GENERIC})
        EXPECT_EQ(gbk::ToUnicode(ConnectionCheckPointer(chinese)),
                  QString::fromUtf8("帮助 > 连接检查 会说明为何找不到仪表以及如何解决。"));
    EXPECT_TRUE(ConnectionCheckPointer(LANG_UNSET).isEmpty());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString hint = gbk::ToUnicode(DiscoveryFailureHint(c.refused, c.language));
        for (const char* part : c.contains)
            EXPECT_TRUE(hint.contains(QString::fromUtf8(part))) << hint.toStdString();
        for (const char* part : c.lacks)
            EXPECT_FALSE(hint.contains(QString::fromUtf8(part))) << hint.toStdString();
        EXPECT_EQ(hint.isEmpty() ? 0 : hint.count('\n') + 1, c.lines) << hint.toStdString();
    }
    // Busy and denied together: both lines; a group to join and a udev rule: one line each.
    std::vector<CandidateRefusal> both = busy;
    both.push_back(unknownGroup[0]);
    EXPECT_EQ(DiscoveryFailureHint(both, LANG_EN_GENERIC).count('\n'), 1);
    std::vector<CandidateRefusal> mixed = denied;
    mixed.push_back(rootOnly[0]);
    mixed.push_back(ttyWriteOnly[0]);
    EXPECT_EQ(DiscoveryFailureHint(mixed, LANG_EN_GENERIC).count('\n'), 3);
}

} // namespace
