#include "FrameFixture.h"

#include "app/ui/CDialogAbout.h"
#include "app/ui/CFrameToolBar.h"
#include "dialogs/ui/CDialogSetTime.h"
#include "link/FrameLayout.h"
#include "text/GbkCodec.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTextBrowser>

namespace {

using FrameCommands = FrameFixture;

// What a command leaves behind, for the dispatch tables.
std::string Observed(FrameFixture& f) {
    std::string what;
    for (const auto& [name, count] : f.m_calls)
        if (count)
            what += name + " ";
    for (const std::string& d : f.m_dialogs)
        what += d + " ";
    for (PrivateMessage m : f.m_pageMessages)
        what += "page:" + std::to_string(m) + " ";
    if (!f.m_boxes.empty())
        what += "box ";
    if (!f.m_opened.empty())
        what += "open ";
    return what;
}

std::string Expected(FrameCommand command) {
    switch (command) {
    case FrameCommand::ReadHistory:
        return "readHistory ";
    case FrameCommand::DeleteAll:
        return "deleteAll ";
    case FrameCommand::DeleteSelected:
        return "deleteSelected ";
    case FrameCommand::SetClock:
        return "CDialogSetTime ";
    case FrameCommand::Open:
        return "page:" + std::to_string(WM_OPEN_DATA) + " ";
    case FrameCommand::Save:
        return "page:" + std::to_string(WM_SAVE_DATA) + " ";
    case FrameCommand::Export:
        return "page:" + std::to_string(WM_EXPORT_DATA) + " ";
    case FrameCommand::Print:
        return "print ";
    case FrameCommand::Exit:
        return "box "; // the question, answered No
    case FrameCommand::Link:
        return "link ";
    case FrameCommand::Help:
        return "QDialog "; // no .chm beside the program: the built-in help window
    case FrameCommand::About:
        return "CDialogAbout ";
    case FrameCommand::ResultsLibrary:
        return "libraryWindow ";
    case FrameCommand::ConnectionCheck:
        return "CConnectionCheckDialog ";
    case FrameCommand::PassFailLimits:
        return "CDialogLimits ";
    case FrameCommand::TeamSync:
        return "box "; // no team server set: where to set one
    case FrameCommand::TeamServer:
        return "teamsync::CTeamServerDialog ";
    case FrameCommand::LinkStatus:
    case FrameCommand::None:
        break;
    }
    return "";
}

void Reset(FrameFixture& f) {
    f.m_calls.clear();
    f.m_dialogs.clear();
    f.m_pageMessages.clear();
    f.m_boxes.clear();
    f.m_opened.clear();
}

TEST_F(FrameCommands, EveryMenuAndToolbarEntryReachesItsHandler) {
    for (const char* value : {"0", "1"}) {
        SCOPED_TRACE(value);
        CMainFrame& frame = Make(value);
        g_bConnected = true;
        QList<QAction*> entries;
        for (QAction* menu : frame.menuBar()->actions())
            entries << menu->menu()->actions();
        entries << frame.FrameToolBar()->Actions();
        int triggered = 0;
        for (QAction* entry : entries) {
            if (entry->isSeparator())
                continue;
            const int id = entry->data().toInt();
            SCOPED_TRACE(id);
            Reset(*this);
            delete frame.HelpWindow();
            entry->trigger();
            Settle();
            if (frame.HelpWindow() && frame.HelpWindow()->isVisible())
                m_dialogs.push_back("QDialog");
            if (frame.LibraryWindow() && frame.LibraryWindow()->isVisible()) {
                m_dialogs.push_back("libraryWindow");
                frame.LibraryWindow()->close();
            }
            EXPECT_EQ(Observed(*this), Expected(CommandForId(id)));
            ++triggered;
        }
        // Menu items (the results library, the connection check, the pass/fail limits and the
        // team server too) and toolbar buttons.
        EXPECT_EQ(triggered, 16 + 10);
        EXPECT_EQ(m_portCloses, 0);
    }
}

TEST_F(FrameCommands, CommandsThatNeedTheLinkAreRefusedWhileDisconnected) {
    CMainFrame& frame = Make("1");
    g_bParaFileShown = true;
    for (int id : {61454, 61455, 61456, 32800, 61453, 32803, 32806, 32807}) {
        SCOPED_TRACE(id);
        Reset(*this);
        const int modeBefore = g_nReadMode;
        frame.OnCommand(id);
        ASSERT_EQ(m_boxes.size(), 1u);
        EXPECT_EQ(m_boxes[0].text, QStringLiteral("Please connect first"));
        EXPECT_EQ(m_boxes[0].caption, QStringLiteral("Massage prompt"));
        EXPECT_EQ(m_boxes[0].buttons, MsgButtons::Ok);
        EXPECT_TRUE(m_calls.empty());
        EXPECT_TRUE(m_dialogs.empty());
        EXPECT_EQ(g_nReadMode, modeBefore);
    }
    // Read history clears the parameter-file flag first, refused or not.
    EXPECT_FALSE(g_bParaFileShown);
}

TEST_F(FrameCommands, DuringAHistoryDownloadTheMeterCommandsAndOpenAreRefused) {
    CMainFrame& frame = Make("0");
    g_bConnected = true;
    m_readingHistory = true;
    for (int id : {32803, 32806, 32807, 32800, 32794}) {
        SCOPED_TRACE(id);
        Reset(*this);
        frame.OnCommand(id);
        Settle();
        ASSERT_EQ(m_boxes.size(), 1u);
        EXPECT_EQ(m_boxes[0].text, gbk::ToUnicode(frame.Texts().m_strWaitHistory));
        EXPECT_EQ(m_boxes[0].caption, QStringLiteral("信息提示"));
        EXPECT_TRUE(m_calls.empty());
        EXPECT_TRUE(m_dialogs.empty());
        EXPECT_TRUE(m_pageMessages.empty());
    }
    // Save, Export and Print still work; Link goes to the link controller, which refuses it
    // itself once its debounce has started.
    Reset(*this);
    for (int id : {109, 32776, 32777, 32808})
        frame.OnCommand(id);
    Settle();
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_EQ(m_calls["print"], 1);
    EXPECT_EQ(m_calls["link"], 1);
    EXPECT_EQ(m_pageMessages, (std::vector<PrivateMessage>{WM_SAVE_DATA, WM_EXPORT_DATA}));
}

TEST_F(FrameCommands, OpenIsNotRefusedWhileDisconnected) {
    CMainFrame& frame = Make("1");
    frame.OnCommand(ID_FILE_OPEN);
    frame.OnCommand(ID_EN_LINK);
    Settle();
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_EQ(m_pageMessages, std::vector<PrivateMessage>{WM_OPEN_DATA});
    EXPECT_EQ(m_calls["link"], 1);
}

TEST_F(FrameCommands, PageMessagesArePostedNotCalled) {
    CMainFrame& frame = Make("1");
    frame.OnOpen();
    frame.OnSave();
    frame.OnExport();
    EXPECT_TRUE(m_pageMessages.empty()); // nothing before the event loop runs
    Settle();
    EXPECT_EQ(m_pageMessages,
              (std::vector<PrivateMessage>{WM_OPEN_DATA, WM_SAVE_DATA, WM_EXPORT_DATA}));
}

TEST_F(FrameCommands, PrintDoesNothingWhileAParameterFileIsShown) {
    CMainFrame& frame = Make("1");
    g_bParaFileShown = true;
    frame.OnPrint();
    EXPECT_EQ(m_calls["print"], 0);
    EXPECT_TRUE(m_boxes.empty());
    g_bParaFileShown = false;
    frame.OnPrint();
    EXPECT_EQ(m_calls["print"], 1);
}

TEST_F(FrameCommands, SetClockSetsTheReadModeAndRunsTheDialogWhichWritesTheCommand) {
    CMainFrame& frame = Make("1");
    g_bConnected = true;
    QString caption;
    m_onDialog = [&](QDialog& d) {
        auto& clock = dynamic_cast<CDialogSetTime&>(d);
        caption = clock.windowTitle();
        EXPECT_EQ(g_nReadMode, READ_CLOCK);
        clock.OkButton()->click();
        return clock.result();
    };
    frame.OnCommand(ID_EN_SET_CLOCK);
    EXPECT_EQ(m_dialogs, std::vector<std::string>{"CDialogSetTime"});
    EXPECT_EQ(caption, QStringLiteral("Set clock"));
    ASSERT_EQ(m_written.size(), 1u);
    EXPECT_TRUE(m_written[0].startsWith("T ")) << m_written[0].constData();
    EXPECT_TRUE(m_written[0].endsWith('\r'));
    // The read mode stays READ_CLOCK for the meter's answer.
    EXPECT_EQ(g_nReadMode, READ_CLOCK);

    // Cancel sends nothing and leaves the read mode.
    m_onDialog = [](QDialog& d) {
        dynamic_cast<CDialogSetTime&>(d).CancelButton()->click();
        return d.result();
    };
    frame.OnCommand(ID_SET_CLOCK);
    EXPECT_EQ(m_written.size(), 1u);
    EXPECT_EQ(g_nReadMode, READ_CLOCK);
}

TEST_F(FrameCommands, AboutRunsTheAboutBoxInTheLanguageOfNow) {
    CMainFrame& frame = Make("1");
    QString caption;
    m_onDialog = [&](QDialog& d) {
        caption = d.windowTitle();
        return int(QDialog::Accepted);
    };
    frame.OnCommand(ID_APP_ABOUT);
    EXPECT_EQ(caption, QStringLiteral("About"));
    m_language->Change("2");
    frame.OnCommand(ID_APP_ABOUT);
    EXPECT_EQ(caption, QStringLiteral("关于"));
    EXPECT_EQ(m_dialogs, (std::vector<std::string>{"CDialogAbout", "CDialogAbout"}));
}

TEST_F(FrameCommands, ExitAsksAndOnNoKeepsTheWindow) {
    CMainFrame& frame = Make("1");
    frame.show();
    m_answers = {MsgAnswer::No};
    frame.OnCommand(ID_EN_EXIT);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text, QStringLiteral("Are you sure to exit the application?"));
    EXPECT_EQ(m_boxes[0].caption, QStringLiteral("Massage prompt"));
    EXPECT_EQ(m_boxes[0].buttons, MsgButtons::YesNo);
    EXPECT_TRUE(frame.isVisible());
    EXPECT_EQ(m_portCloses, 0);
    EXPECT_EQ(m_quits, 0);
}

TEST_F(FrameCommands, ExitOnYesClosesThePortAndEndsWithoutAskingAgain) {
    CMainFrame& frame = Make("0");
    frame.show();
    m_answers = {MsgAnswer::Yes};
    frame.OnCommand(ID_APP_EXIT);
    EXPECT_EQ(m_boxes.size(), 1u); // the close that follows does not ask a second time
    EXPECT_EQ(m_boxes[0].text, QStringLiteral("您确定退出应用程序"));
    EXPECT_FALSE(frame.isVisible());
    EXPECT_EQ(m_portCloses, 1);
    EXPECT_EQ(m_quits, 1);
}

TEST_F(FrameCommands, CloseBoxAsksAndLeavesThePortToProgramEnd) {
    CMainFrame& frame = Make("1");
    frame.show();
    m_answers = {MsgAnswer::No};
    EXPECT_FALSE(frame.close());
    EXPECT_TRUE(frame.isVisible());
    EXPECT_EQ(m_quits, 0);

    m_answers = {MsgAnswer::Yes};
    EXPECT_TRUE(frame.close());
    EXPECT_FALSE(frame.isVisible());
    EXPECT_EQ(m_boxes.size(), 2u);
    EXPECT_EQ(m_boxes[1].text, QStringLiteral("Are you sure to exit the application?"));
    EXPECT_EQ(m_portCloses, 0);
    EXPECT_EQ(m_quits, 1);

    // Shown again (the program did not end in this test), the close box asks again.
    frame.show();
    m_answers = {MsgAnswer::No};
    EXPECT_FALSE(frame.close());
    EXPECT_EQ(m_boxes.size(), 3u);
}

class FrameHelp : public FrameFixture {
protected:
    void PutFile(const QString& name) {
        QFile f(QDir(m_programDir).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("help");
    }
};

TEST_F(FrameHelp, CompiledHelpBesideTheProgramByLanguage) {
    struct Case {
        const char* value;
        const char* file;
    };
    for (const Case& c : {Case{"0", "help_opm_c.chm"}, Case{"2", "help_opm_c.chm"},
                          Case{"1", "help_opm_e.chm"}, Case{"3", "help_opm_e.chm"}}) {
        SCOPED_TRACE(c.value);
        CMainFrame& frame = Make(c.value);
        PutFile("help_opm_c.chm");
        PutFile("help_opm_e.chm");
        m_opened.clear();
        frame.OnCommand(ID_HELP_CONTENTS);
        ASSERT_EQ(m_opened.size(), 1u);
        EXPECT_EQ(m_opened[0], QUrl::fromLocalFile(QDir(m_programDir).filePath(c.file)));
        EXPECT_EQ(frame.HelpWindow(), nullptr);
        EXPECT_TRUE(m_boxes.empty());
    }
}

TEST_F(FrameHelp, WithoutTheCompiledHelpTheBuiltInHelpOfTheLanguageShows) {
    struct Case {
        const char* value;
        const char* title;
    };
    for (const Case& c : {Case{"1", "Optical Power Meter Management Software - Help"},
                          Case{"2", "光功率计管理软件 - 帮助"}}) {
        SCOPED_TRACE(c.value);
        CMainFrame& frame = Make(c.value);
        frame.OnHelp();
        EXPECT_TRUE(m_opened.empty());
        QWidget* help = frame.HelpWindow();
        ASSERT_NE(help, nullptr);
        EXPECT_TRUE(help->isVisible());
        EXPECT_EQ(help->windowTitle(), QString::fromUtf8(c.title));
        auto* browser = help->findChild<QTextBrowser*>();
        ASSERT_NE(browser, nullptr);
        EXPECT_GT(browser->document()->characterCount(), 500);
        // A second Help shows the same window again.
        help->hide();
        frame.OnHelp();
        EXPECT_EQ(frame.HelpWindow(), help);
        EXPECT_TRUE(help->isVisible());
    }
}

TEST_F(FrameHelp, TheHtmlHelpBesideTheProgramComesBeforeTheBuiltInCopy) {
    struct Case {
        const char* value;
        const char* file;
    };
    for (const Case& c : {Case{"1", "help_opm_e.html"}, Case{"0", "help_opm_c.html"}}) {
        SCOPED_TRACE(c.value);
        CMainFrame& frame = Make(c.value);
        QFile page(QDir(m_programDir).filePath(c.file));
        ASSERT_TRUE(page.open(QIODevice::WriteOnly));
        page.write("<html><head><title>Beside</title></head><body>beside</body></html>");
        page.close();
        frame.OnHelp();
        EXPECT_TRUE(m_opened.empty());
        QWidget* help = frame.HelpWindow();
        ASSERT_NE(help, nullptr);
        EXPECT_EQ(help->windowTitle(), QStringLiteral("Beside"));
        auto* browser = help->findChild<QTextBrowser*>();
        ASSERT_NE(browser, nullptr);
        EXPECT_EQ(browser->source(), QUrl::fromLocalFile(page.fileName()));
    }
}

TEST_F(FrameHelp, ACompiledHelpTheDesktopCannotOpenFallsBackToTheBuiltInHelp) {
    CMainFrame& frame = Make("1");
    PutFile("help_opm_e.chm");
    m_openSucceeds = false;
    frame.OnHelp();
    EXPECT_EQ(m_opened.size(), 1u);
    ASSERT_NE(frame.HelpWindow(), nullptr);
    EXPECT_TRUE(frame.HelpWindow()->isVisible());
}

TEST_F(FrameHelp, WithoutLanguageTheProgramsDirectoryOpens) {
    CMainFrame& frame = Make("none");
    PutFile("help_opm_c.chm");
    frame.OnHelp();
    ASSERT_EQ(m_opened.size(), 1u);
    EXPECT_EQ(m_opened[0], QUrl::fromLocalFile(m_programDir));
    EXPECT_EQ(frame.HelpWindow(), nullptr);
}

} // namespace
