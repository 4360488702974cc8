/*
 * Starts the whole application under a chosen language and checks the main window, its view and
 * the limit profiles. The fixture points XDG_DATA_HOME at a fresh directory, so neither the user's
 * data nor another test's library is touched. Each test sets the language first, then creates the
 * application and calls InitInstance, and only then looks at the windows and stores. The last test
 * makes the data directory unusable, to see the profiles work without a library.
 */
#include "app/ui/CMainFrame.h"
#include "app/ui/CPM3200_ProjectApp.h"
#include "app/ui/CPM3200_ProjectView.h"
#include "app/ui/ScopedLanguage.h"
#include "common/ProgramState.h"
#include "data/ui/CPage1.h"
#include "library/ResultsLibrary.h"
#include "limits/LimitProfile.h"
#include "limits/ProfileChoice.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QTabBar>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class AppTest : public ::testing::Test {
protected:
    // Each test has a data directory, and so a results library and profiles, of its own.
    void SetUp() override {
        // This flag is global and outlives a test, so it is set again for every start.
        g_bFirstShow = true;
        ASSERT_TRUE(m_dataHome.isValid());
        m_previousDataHome = qgetenv("XDG_DATA_HOME");
        // Must be set before a test creates the application, which looks for its data directory
        // from here on.
        qputenv("XDG_DATA_HOME", m_dataHome.path().toLocal8Bit());
    }
    // A variable that was unset comes back empty, which the XDG convention treats as unset.
    void TearDown() override { qputenv("XDG_DATA_HOME", m_previousDataHome); }
    QTemporaryDir m_dataHome;
    QByteArray m_previousDataHome;
};

TEST_F(AppTest, StartUpShowsTheMainWindowMaximisedWithTheCaptionOfTheLanguage) {
    struct Case {
        const char* value;
        const char* caption;
    };
    // A null value stands for no config.ini and "x" for an unknown language; both must give the
    // composed caption.
    const Case cases[] = {
        {"0", "卡文光功率计管理软件 V1.0"},
        {"1", "Kavrin Optical Power Meter Management Software  V1.0"},
        {"2", "光功率计管理软件V1.0"},
        {"3", "Optical power meter Management software"},
        {nullptr, "Kavrin - 卡文PON光功率计管理软件 V1.0"},
        {"x", "Kavrin - 卡文PON光功率计管理软件 V1.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "no config.ini");
        // The loop starts the application several times within one test, so SetUp's assignment
        // covers only the first pass.
        g_bFirstShow = true;
        ScopedLanguage language(c.value);
        // Declared after the language, so it is destroyed first and each pass begins without the
        // previous window.
        CPM3200_ProjectApp app;
        ASSERT_TRUE(app.InitInstance());
        CMainFrame* frame = app.MainFrame();
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(g_pMainFrame, frame);
        EXPECT_EQ(frame->windowTitle(), QString::fromUtf8(c.caption));
        EXPECT_TRUE(frame->isVisible());
        // Tests the one bit, because the window state may carry other flags as well, such as the
        // active one.
        EXPECT_TRUE(frame->windowState() & Qt::WindowMaximized);
        EXPECT_EQ(app.Document().GetTitle(), QByteArray("Kavrin"));
    }
}

TEST_F(AppTest, TheViewIsTheMainWindowsContentWithItsFirstTab) {
    ScopedLanguage language("1");
    CPM3200_ProjectApp app;
    ASSERT_TRUE(app.InitInstance());
    CPM3200_ProjectView* view = app.View();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(g_pView, view);
    EXPECT_EQ(app.MainFrame()->centralWidget(), view);
    // The first show of the window gave the tab strip its one tab.
    ASSERT_EQ(view->TabBar()->count(), 1);
    EXPECT_EQ(view->TabBar()->tabText(0), QStringLiteral("Text data"));
    // The pages come with the view's timer.
    EXPECT_TRUE(view->PageTimer().isActive());
}

// Follows a profile from the store to the page: nothing is judged while none is selected; after
// SelectProfile and ApplyLimitProfile the verdicts are active and the pane names the profile.
TEST_F(AppTest, TheProgramsPageIsJudgedByTheProfileChosenInTheStore) {
    ScopedLanguage language("1");
    CPM3200_ProjectApp app;
    ASSERT_TRUE(app.InitInstance());
    limits::IProfileStore* store = app.ProfileStore();
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(app.MainFrame()->ProfileStore(), store);
    EXPECT_TRUE(store->SelectedProfileName().isEmpty()); // none by default

    app.View()->OnTimer(IDT_PAGE_CREATION); // the pages now, not after the view's timer
    // The page is reached through a global pointer, so it must exist before the checks below use
    // it.
    ASSERT_NE(g_pPage1, nullptr);
    EXPECT_FALSE(g_pPage1->Verdicts().Active());
    ASSERT_TRUE(store->SelectProfile(limits::BuiltInProfiles().at(0).name).Ok());
    app.MainFrame()->ApplyLimitProfile();
    EXPECT_TRUE(g_pPage1->Verdicts().Active());
    ASSERT_NE(app.MainFrame()->LimitsPane(), nullptr);
    // No results are loaded here, so all four counts are 0 although the profile is already in
    // force.
    EXPECT_EQ(app.MainFrame()->LimitsPane()->text(),
              "GPON class B+ ONU receive: 0 pass, 0 fail, 0 no limit, 0 no value");
}

TEST_F(AppTest, WithoutALibraryTheProfilesAreKeptForTheRunOnly) {
    // A data directory that is a file: the results library cannot be made there.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString blocker = dir.filePath(QStringLiteral("data"));
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // Replaces the directory chosen in SetUp; TearDown still restores the value from before the
    // test.
    qputenv("XDG_DATA_HOME", blocker.toLocal8Bit());
    {
        ScopedLanguage language("1");
        CPM3200_ProjectApp app;
        // Start-up must succeed even though the library stays closed.
        ASSERT_TRUE(app.InitInstance());
        EXPECT_FALSE(app.MainFrame()->Library().IsOpen());
        limits::IProfileStore* store = app.ProfileStore();
        ASSERT_NE(store, nullptr);
        // The cast gives the library's address as a profile store, so the pointers can be
        // compared: the store in use must be a different object.
        EXPECT_NE(store, static_cast<limits::IProfileStore*>(&app.MainFrame()->Library()));
        const limits::LimitProfile mine{QStringLiteral("Mine"), false, {{1490, -27, -8}}};
        EXPECT_TRUE(store->SaveUserProfile(mine).Ok());
        EXPECT_TRUE(store->SelectProfile(mine.name).Ok());
        // Finding the name again through the store shows that both the saved profile and the
        // selection were kept.
        EXPECT_EQ(limits::ChosenProfile(store)->name, mine.name);
    }
}

} // namespace
