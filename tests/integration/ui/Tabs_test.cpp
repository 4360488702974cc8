// Every way the program changes the tab strip, from every tab the user can be on: afterwards
// the highlighted tab and the page shown agree, and a click on any tab shows its page.
#include "ProgramFixture.h"

#include <QTest>
#include <ostream>

namespace e2e {
namespace {

enum class Start { FirstTab, RealTimeTable, RealTimeGraphic, HistoryFile, SystemParams, Download };
enum class Action { OpenRealTime, OpenHistory, OpenSystemParams, ReadHistory };

struct TabCase {
    Start start;
    Action action;
};

const char* Name(Start s) {
    switch (s) {
    case Start::FirstTab:
        return "FirstTab";
    case Start::RealTimeTable:
        return "RealTimeTable";
    case Start::RealTimeGraphic:
        return "RealTimeGraphic";
    case Start::HistoryFile:
        return "HistoryFile";
    case Start::SystemParams:
        return "SystemParams";
    case Start::Download:
        return "Download";
    }
    return "?";
}

const char* Name(Action a) {
    switch (a) {
    case Action::OpenRealTime:
        return "OpenRealTime";
    case Action::OpenHistory:
        return "OpenHistory";
    case Action::OpenSystemParams:
        return "OpenSystemParams";
    case Action::ReadHistory:
        return "ReadHistory";
    }
    return "?";
}

void PrintTo(const TabCase& c, std::ostream* os) {
    *os << Name(c.start) << "_then_" << Name(c.action);
}

class TabSequences : public ProgramFixture, public ::testing::WithParamInterface<TabCase> {
protected:
    static QString Fixture(const char* name) {
        return QStringLiteral(PM_TEST_SOURCE_DIR "/data/fixtures/") + QLatin1String(name);
    }
    void Open(const char* fixture) {
        m_fileAnswers.push_back(FileDialogResult{true, Fixture(fixture), 0});
        m_frame->OnOpen();
        Drain();
    }
    void ClickTab(int index) {
        QTest::mouseClick(TabBar(), Qt::LeftButton, Qt::NoModifier,
                          TabBar()->tabRect(index).center());
        Drain();
    }
    QTabBar* TabBar() const { return Tabs(); }
    QString Title(const QByteArray& gbk) const { return gbk::ToUnicode(gbk); }

    void Do(Action action) {
        switch (action) {
        case Action::OpenRealTime:
            Open("realtime_3.ref");
            break;
        case Action::OpenHistory:
            Open("history_3.hif");
            break;
        case Action::OpenSystemParams:
            Open("sysparam_2.syf");
            break;
        case Action::ReadHistory:
            if (!g_bConnected) {
                ASSERT_TRUE(Connect());
            }
            ASSERT_TRUE(Download());
            break;
        }
    }

    void Reach(Start start) {
        switch (start) {
        case Start::FirstTab:
            break;
        case Start::RealTimeTable:
            Do(Action::OpenRealTime);
            break;
        case Start::RealTimeGraphic:
            Do(Action::OpenRealTime);
            ClickTab(1);
            break;
        case Start::HistoryFile:
            Do(Action::OpenHistory);
            break;
        case Start::SystemParams:
            Do(Action::OpenSystemParams);
            break;
        case Start::Download:
            Do(Action::ReadHistory);
            break;
        }
    }

    // The page of the highlighted tab is the one shown (tab 0: the table, tab 1: the chart).
    void ExpectTabAndPageAgree(const char* when) {
        SCOPED_TRACE(when);
        const int current = TabBar()->currentIndex();
        ASSERT_GE(current, 0);
        EXPECT_EQ(g_pPage1->isVisible(), current == 0);
        EXPECT_EQ(g_pPage2->isVisible(), current == 1);
    }
};

TEST_P(TabSequences, HighlightedTabAndShownPageAgreeAndEveryTabCanBeReached) {
    const TabCase c = GetParam();
    Reach(c.start);
    ExpectTabAndPageAgree("at the start");

    Do(c.action);
    std::vector<QString> titles;
    switch (c.action) {
    case Action::OpenRealTime:
        titles = {Title(Texts().m_strTabRealTime), Title(Texts().m_strTabGraphic)};
        break;
    case Action::OpenHistory:
    case Action::ReadHistory:
        titles = {Title(Texts().m_strTabHistory)};
        break;
    case Action::OpenSystemParams:
        titles = {Title(Texts().m_strTabSysPara)};
        break;
    }
    EXPECT_EQ(TabTitles(), titles);
    // What was opened or read is shown: its records, under the first tab.
    EXPECT_EQ(TabBar()->currentIndex(), 0);
    EXPECT_TRUE(g_pPage1->isVisible());
    ExpectTabAndPageAgree("after the action");

    // A click on each tab, the highlighted one included, shows that tab's page.
    for (int index = TabBar()->count() - 1; index >= 0; --index) {
        ClickTab(index);
        EXPECT_EQ(TabBar()->currentIndex(), index);
        ExpectTabAndPageAgree("after a click");
    }
    ClickTab(0);
    ExpectTabAndPageAgree("after a click on the highlighted tab");
}

std::vector<TabCase> AllSequences() {
    std::vector<TabCase> cases;
    for (Start s : {Start::FirstTab, Start::RealTimeTable, Start::RealTimeGraphic,
                    Start::HistoryFile, Start::SystemParams, Start::Download})
        for (Action a : {Action::OpenRealTime, Action::OpenHistory, Action::OpenSystemParams,
                         Action::ReadHistory})
            cases.push_back({s, a});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Sequences, TabSequences, ::testing::ValuesIn(AllSequences()),
                         [](const ::testing::TestParamInfo<TabCase>& info) {
                             return std::string(Name(info.param.start)) + "_then_" +
                                    Name(info.param.action);
                         });

} // namespace
} // namespace e2e
