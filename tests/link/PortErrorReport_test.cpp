// The errors the port reports become the "Application Error" box: its text, caption, icon and
// button, shown by the link controller on the UI thread, also for an error of a real port.
#include "LinkTestSupport.h"
#include "MeterSim.h"
#include "link/PortErrorReport.h"

#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <thread>

using namespace linktest;

namespace {

QString Expected(const char* operation, int error) {
    return QStringLiteral("WARNING:  ") + QString::fromLatin1(operation) +
           QStringLiteral(" Failed with the following error: \n") +
           QString::fromLocal8Bit(strerror(error)) + QStringLiteral("\nPort: 0\n");
}

TEST(PortErrorReport, LongAndPercentTextsStayWhole) {
    // No fixed-size buffer and a single pass over the template: nothing is cut, and a "%1" or
    // "%s" in the message text stays as it is.
    const QString message = QString(300, QLatin1Char('m')) + QStringLiteral(" %1 %s %2");
    EXPECT_EQ(ErrorReportText(QStringLiteral("ReadFile()"), message, 0),
              QStringLiteral("WARNING:  ReadFile() Failed with the following error: \n") + message +
                  QStringLiteral("\nPort: 0\n"));
}

TEST(PortErrorReport, EveryReportedErrorIsAnApplicationErrorBox) {
    ResetLinkGlobals();
    ScriptedBoxes boxes;
    RecordingView view;
    const CMainTexts texts = TestTexts();
    ScriptedPort port;
    CLinkController controller(view, texts, LANG_CN_BRANDED, nullptr, &port);
    controller.SetManualTimers(true);
    const struct {
        const char* operation;
        int error;
    } cases[] = {{"SetCommTimeouts()", EBADF}, {"SetCommMask()", EMFILE},
                 {"GetCommState()", EIO},      {"BuildCommDCB()", EINVAL},
                 {"SetCommState()", EPERM},    {"WriteFile()", EAGAIN},
                 {"ReadFile()", EOVERFLOW},    {"GetOverlappedResults() in ReadFile()", ENOMEM}};
    for (const auto& c : cases)
        controller.OnPortError({c.operation, c.error});
    ASSERT_EQ(boxes.boxes.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].operation);
        const MessageBoxRequest& box = boxes.boxes[i];
        EXPECT_EQ(box.text, Expected(cases[i].operation, cases[i].error));
        EXPECT_EQ(box.caption, QStringLiteral("Application Error"));
        EXPECT_EQ(box.icon, MsgIcon::Stop);
        EXPECT_EQ(box.buttons, MsgButtons::Ok);
        EXPECT_EQ(box.owner, nullptr) << "the report box has no owner window";
    }
    // An error report changes nothing of the link.
    DrainPosted();
    EXPECT_TRUE(view.events.empty());
    EXPECT_EQ(port.Log(), std::vector<std::string>{});
}

// A real port opened on the discovery's kind of thread with a line it cannot set: the box
// appears on the UI thread, once, and the port works.
TEST(PortErrorReport, AConfigurationErrorOfARealPortOpenedOnAWorker) {
    ResetLinkGlobals();
    metersim::MeterSimulator sim;
    ASSERT_TRUE(sim.Start());
    std::vector<bool> onUiThread;
    ScriptedBoxes boxes;
    boxes.whileOpen = [&](const MessageBoxRequest&) {
        onUiThread.push_back(QThread::currentThread() == QCoreApplication::instance()->thread());
    };
    RecordingView view;
    const CMainTexts texts = TestTexts();
    CComPort port;
    const std::unique_ptr<ILinkPort> link = MakeComPortLink(port);
    CLinkController controller(view, texts, LANG_EN_GENERIC, nullptr, link.get());
    controller.SetManualTimers(true);
    bool opened = false;
    std::thread worker(
        [&] { opened = link->Open(&controller, sim.SlavePath(), LineSettings{12345}).Ok(); });
    worker.join();
    ASSERT_TRUE(opened);
    EXPECT_TRUE(boxes.boxes.empty()) << "the worker shows no box";
    ASSERT_TRUE(WaitUntil([&] { return !boxes.boxes.empty(); }));
    DrainPosted();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, Expected("BuildCommDCB()", EINVAL));
    EXPECT_EQ(boxes.boxes[0].caption, QStringLiteral("Application Error"));
    EXPECT_EQ(onUiThread, std::vector<bool>{true});

    ASSERT_TRUE(port.StartMonitoring());
    port.Write("?\r");
    EXPECT_TRUE(WaitUntil([] { return g_bConnected.load(); }));
    port.Close();
    ResetLinkGlobals();
}

} // namespace
