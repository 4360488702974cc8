// The window's side of the team server: the settings dialog and the background syncs.
#include "../TeamSyncSupport.h"

#include "app/ui/CFrameStatusBar.h"
#include "app/ui/CMainFrame.h"
#include "common/MessageBoxSeam.h"
#include "common/UiLanguage.h"
#include "library/ResultsLibrary.h"
#include "session/CMeterSession.h"
#include "teamsync/CTeamSync.h"
#include "teamsync/SyncTexts.h"
#include "teamsync/ui/CTeamServerDialog.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTimer>

using namespace teamtest;

namespace {

TEST(TeamServerDialog, SavesTheServerWithoutThePasswordAndRefusesTlsOffForAnotherMachine) {
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("teamserver.ini"));
    {
        teamsync::CTeamServerDialog d(ini, LANG_EN_GENERIC);
        EXPECT_TRUE(d.TlsBox()->isChecked()); // TLS on by default
        d.HostEdit()->setText(QStringLiteral("db.example.org"));
        d.PortEdit()->setValue(6543);
        d.DatabaseEdit()->setText(QStringLiteral("results"));
        d.LoginEdit()->setText(QStringLiteral("o'neil"));
        d.CaFileEdit()->setText(QStringLiteral("/etc/ssl/team-ca.crt"));
        d.PasswordEdit()->setText(QStringLiteral("pa55word"));
        d.accept();
        EXPECT_EQ(d.result(), QDialog::Accepted);
    }
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray saved = f.readAll();
    EXPECT_FALSE(saved.contains("pa55word"));
    const teamsync::ServerSettings s = teamsync::ReadServerSettings(ini);
    const teamsync::ServerFields fields = teamsync::FieldsOf(s);
    EXPECT_EQ(fields.host, QStringLiteral("db.example.org"));
    EXPECT_EQ(fields.port, 6543);
    EXPECT_EQ(fields.login, QStringLiteral("o'neil"));
    EXPECT_FALSE(s.tlsOff);
    EXPECT_EQ(s.caFile, QStringLiteral("/etc/ssl/team-ca.crt"));

    // The same server without TLS: refused, the file keeps TLS on.
    teamsync::CTeamServerDialog d(ini, LANG_CN_GENERIC);
    EXPECT_EQ(d.HostEdit()->text(), QStringLiteral("db.example.org"));
    d.TlsBox()->setChecked(false);
    d.accept();
    EXPECT_NE(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.ErrorLabel()->text(), QStringLiteral("只有本机上的服务器才能关闭 TLS。"));
    EXPECT_FALSE(teamsync::ReadServerSettings(ini).tlsOff);
}

class TeamSyncWindowTest : public TeamServerTest {};

// The window syncs once the session has ended a download (and written it to the library), and
// its status bar tells how the sync went.
TEST_F(TeamSyncWindowTest, TheWindowSyncsWhenTheSessionEndsADownload) {
    AddTechnician(QStringLiteral("alice"));
    AddTechnician(QStringLiteral("bob"));
    Laptop other;
    other.Download(100, 7);
    ASSERT_TRUE(other.Sync(m_pg.Technician(QStringLiteral("bob"))));

    QTemporaryDir dir;
    const QString libraryPath = dir.filePath(QStringLiteral("library.sqlite"));
    ASSERT_TRUE(teamsync::WriteServerSettings(dir.filePath(QStringLiteral("teamserver.ini")),
                                              m_pg.Technician(QStringLiteral("alice"))));
    {
        QFile config(dir.filePath(QStringLiteral("config.ini")));
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        config.write("[config]\r\nlanguage=3\r\n"); // English
    }
    SetConfigFilePathOverride(dir.filePath(QStringLiteral("config.ini")));
    CMainFrame::Services services = CMainFrame::DefaultServices();
    services.libraryPath = [libraryPath] { return libraryPath; };
    services.closePort = [] {};
    services.quit = [] {};
    {
        CMainFrame frame(nullptr, services);
        EXPECT_EQ(frame.FrameStatusBar().TeamPane(), nullptr); // no sync yet
        QSignalSpy finished(frame.TeamSync(), &teamsync::CTeamSync::Finished);
        Q_EMIT frame.Session().HistoryDone();
        QLabel* pane = frame.FrameStatusBar().TeamPane();
        ASSERT_NE(pane, nullptr);
        EXPECT_EQ(pane->text(), QStringLiteral("Team server: syncing..."));
        ASSERT_TRUE(finished.wait(30000));
        EXPECT_TRUE(finished.at(0).at(0).toBool()) << pane->text().toStdString();
        EXPECT_TRUE(pane->text().contains(QLatin1String("7 received")))
            << pane->text().toStdString();
        EXPECT_EQ(frame.Library().RecordCount(), 7);
    }
    SetConfigFilePathOverride(QString());
}

// A demo's library is in memory: the window makes no sync of it, and Sync says why.
TEST(TeamSyncWindow, ADemoLibraryInMemoryNeverSyncs) {
    QTemporaryDir dir;
    {
        QFile config(dir.filePath(QStringLiteral("config.ini")));
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        config.write("[config]\r\nlanguage=3\r\n"); // English
    }
    SetConfigFilePathOverride(dir.filePath(QStringLiteral("config.ini")));
    std::vector<MessageBoxRequest> boxes;
    const MessageBoxHandler previous = SetMessageBoxHandler([&](const MessageBoxRequest& r) {
        boxes.push_back(r);
        return MsgAnswer::Ok;
    });
    CMainFrame::Services services = CMainFrame::DefaultServices();
    services.libraryPath = [] { return QString::fromLatin1(library::CResultsLibrary::kInMemory); };
    services.closePort = [] {};
    services.quit = [] {};
    {
        CMainFrame frame(nullptr, services);
        EXPECT_EQ(frame.TeamSync(), nullptr);
        Q_EMIT frame.Session().HistoryDone(); // nothing to sync, nothing shown
        EXPECT_EQ(frame.FrameStatusBar().TeamPane(), nullptr);
        frame.OnTeamSync();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, teamsync::LoadSyncTexts(LANG_EN_GENERIC).demoNoSync);
    }
    SetMessageBoxHandler(previous);
    SetConfigFilePathOverride(QString());
}

} // namespace
