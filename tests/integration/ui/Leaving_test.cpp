// Exit and the close box, About and Help, and leaving the program in the middle of a discovery
// or a download.
#include "ProgramFixture.h"

#include "app/ui/CFrameMenus.h"
#include <QAction>
#include <QMenu>

namespace e2e {
namespace {

class Leaving : public ProgramFixture {
protected:
    // The menu item of a command in the window's menu bar.
    QAction* MenuAction(int id) const {
        for (QMenu* menu : m_frame->Menus().English())
            for (QAction* action : menu->actions())
                if (action->data().toInt() == id)
                    return action;
        return nullptr;
    }
};

TEST_F(Leaving, ExitAnsweredNoKeepsTheProgramAndItsLink) {
    ASSERT_TRUE(Connect());
    m_answers = {MsgAnswer::No};
    QAction* exit = MenuAction(ID_APP_EXIT);
    ASSERT_NE(exit, nullptr);
    exit->trigger();
    EXPECT_EQ(BoxesWith(Texts().m_strAskExit), 1);
    EXPECT_TRUE(m_frame->isVisible());
    EXPECT_EQ(m_quits, 0);
    EXPECT_TRUE(g_bConnected);
    EXPECT_TRUE(g_comPort.IsOpen());
    // The link still works.
    ASSERT_TRUE(Download());
    EXPECT_EQ(Store().RowCount(), int(ExpectedHistoryTable().size()));
}

TEST_F(Leaving, ExitAnsweredYesClosesThePortAndEndsTheProgram) {
    ASSERT_TRUE(Connect());
    m_answers = {MsgAnswer::Yes};
    m_frame->OnExit();
    EXPECT_EQ(m_boxes.size(), 1u);
    EXPECT_FALSE(m_frame->isVisible());
    EXPECT_EQ(m_quits, 1);
    EXPECT_TRUE(WaitUntil([] { return !g_comPort.IsOpen(); }));
}

TEST_F(Leaving, AboutAndHelpComeFromTheHelpMenu) {
    QAction* about = MenuAction(ID_APP_ABOUT);
    ASSERT_NE(about, nullptr);
    about->trigger();
    EXPECT_EQ(m_dialogs, std::vector<std::string>{"CDialogAbout"});

    QAction* help = MenuAction(ID_HELP_CONTENTS);
    ASSERT_NE(help, nullptr);
    help->trigger();
    // Without the help file beside the program the built-in help shows; with it the desktop
    // opens the file.
    EXPECT_TRUE((m_frame->HelpWindow() && m_frame->HelpWindow()->isVisible()) ||
                m_opened.size() == 1u);
    EXPECT_TRUE(m_boxes.empty());
}

class SilentMeter : public ProgramFixture {
protected:
    metersim::Options SimOptions() const override {
        metersim::Options o;
        o.silent = true;
        return o;
    }
};

TEST_F(SilentMeter, LeavingDuringADiscoveryEndsItAndClosesThePort) {
    m_frame->OnLink();
    ASSERT_TRUE(m_link->IsDiscovering());
    ASSERT_TRUE(WaitUntil([this] { return m_sim->CommandsReceived() >= 1; }));
    m_app.reset(); // the program ends while the worker waits for an answer
    EXPECT_FALSE(g_comPort.IsOpen());
    EXPECT_FALSE(g_bConnected);
    EXPECT_EQ(g_pMainFrame, nullptr);
    EXPECT_TRUE(m_boxes.empty()); // no failure box after the end
}

class StreamingMeter : public ProgramFixture {
protected:
    metersim::Options SimOptions() const override {
        metersim::Options o;
        o.records = 400;
        o.byteDelayUs = 200;
        return o;
    }
};

TEST_F(StreamingMeter, LeavingDuringADownloadEndsCleanly) {
    ASSERT_TRUE(Connect());
    m_frame->OnReadHistory();
    ASSERT_TRUE(WaitUntil([this] { return Store().RowCount() >= 3; }));
    ASSERT_TRUE(m_link->ReadingHistory());
    m_app.reset();
    EXPECT_FALSE(g_comPort.IsOpen());
    EXPECT_EQ(g_pPage1, nullptr);
    EXPECT_EQ(g_pPage2, nullptr);
    EXPECT_EQ(g_pView, nullptr);
    // Bytes still arriving find nobody; the event loop runs on without the windows.
    Drain();
    EXPECT_TRUE(m_sim->IsRunning());
}

} // namespace
} // namespace e2e
