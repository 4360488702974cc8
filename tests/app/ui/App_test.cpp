#include "app/ui/CFrameStatusBar.h"
#include "app/ui/CMainFrame.h"
#include "app/ui/CPM3200_ProjectApp.h"
#include "app/ui/CPM3200_ProjectView.h"
#include "app/ui/DesktopIdentity.h"
#include "app/ui/ScopedLanguage.h"
#include "app/ui/StartupFile.h"
#include "common/MessageBoxSeam.h"
#include "common/ProgramState.h"
#include "data/ui/CPage1.h"
#include "library/ResultsLibrary.h"
#include "limits/LimitProfile.h"
#include "limits/ProfileChoice.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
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

TEST_F(AppTest, TheProgramsPageIsJudgedByTheProfileChosenInTheStore) {
    ScopedLanguage language("1");
    CPM3200_ProjectApp app;
    ASSERT_TRUE(app.InitInstance());
    limits::IProfileStore* store = app.ProfileStore();
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(app.MainFrame()->ProfileStore(), store);
    EXPECT_TRUE(store->SelectedProfileName().isEmpty()); // none by default

    app.View()->OnTimer(IDT_PAGE_CREATION); // the pages now, not after the view's timer
    ASSERT_NE(g_pPage1, nullptr);
    EXPECT_FALSE(g_pPage1->Verdicts().Active());
    ASSERT_TRUE(store->SelectProfile(limits::BuiltInProfiles().at(0).name).Ok());
    app.MainFrame()->ApplyLimitProfile();
    EXPECT_TRUE(g_pPage1->Verdicts().Active());
    ASSERT_NE(app.MainFrame()->FrameStatusBar().LimitsPane(), nullptr);
    EXPECT_EQ(app.MainFrame()->FrameStatusBar().LimitsPane()->text(),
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

namespace {

// `pm3200 FILE`: the file is opened as File > Open opens it, and kept in the results library;
// a file that cannot be opened gets Open's message and leaves the empty table.
TEST_F(AppTest, AFileNamedAtStartIsOpenedAsOpenDoes) {
    ScopedLanguage language("1");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile::copy(QStringLiteral(PM_TEST_SOURCE_DIR "/data/fixtures/history_3.hif"),
                dir.filePath("h.hif"));
    std::vector<MessageBoxRequest> boxes;
    const MessageBoxHandler previous = SetMessageBoxHandler([&](const MessageBoxRequest& r) {
        boxes.push_back(r);
        return MsgAnswer::Ok;
    });
    {
        CPM3200_ProjectApp app;
        ASSERT_TRUE(app.InitInstance());
        OpenAtStart(*app.MainFrame(), dir.filePath("h.hif"));
        // The pages come with the view's page creation timer, the file right after them.
        EXPECT_EQ(g_pPage1, nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(g_pPage1 != nullptr && g_pPage1->Store().RowCount() == 3, 5000);
        EXPECT_EQ(g_pPage1->Files().FilePath(), dir.filePath("h.hif"));
        EXPECT_EQ(g_pPage1->Store().RowCount(), 3);
        EXPECT_TRUE(boxes.empty());
        EXPECT_EQ(app.MainFrame()->Library().RecordCount(), 3);
    }
    {
        CPM3200_ProjectApp app;
        ASSERT_TRUE(app.InitInstance());
        QTRY_VERIFY_WITH_TIMEOUT(g_pPage1 != nullptr, 5000);
        // Once the pages exist, the file is opened at once.
        OpenAtStart(*app.MainFrame(), dir.filePath("missing.hif"));
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text.left(60), QStringLiteral("The file %1 could not be read")
                                              .arg(dir.filePath("missing.hif"))
                                              .left(60));
        EXPECT_EQ(g_pPage1->Store().RowCount(), 0);
        EXPECT_TRUE(g_pPage1->Files().FilePath().isEmpty());
    }
    SetMessageBoxHandler(previous);
}

// The desktop entry names the program's window class and carries its id, so that a dock shows
// one icon for the launcher and the running program.
TEST(DesktopIdentity, TheDesktopEntryMatchesTheWindows) {
    SetDesktopIdentity();
    EXPECT_EQ(QGuiApplication::desktopFileName(), QStringLiteral("org.pm3200.Pm3200"));
    QFile entry(QStringLiteral(PM_TEST_SOURCE_DIR "/../packaging/%1.desktop").arg(kDesktopId));
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    const QByteArray text = entry.readAll();
    EXPECT_TRUE(text.contains(QByteArray("\nStartupWMClass=") + kWindowClass + "\n"));
    // The window class is the application name Qt derives from the program's file name.
    EXPECT_EQ(QFileInfo(QStringLiteral(PM_BIN_DIR "/pm3200")).fileName(),
              QString::fromLatin1(kWindowClass));
    EXPECT_TRUE(
        text.contains("\nMimeType=application/x-pm3200-history;application/x-pm3200-realtime;"
                      "application/x-pm3200-sysparam;\n"));
    EXPECT_TRUE(text.contains("\nExec=pm3200 %f\n"));
}

} // namespace
