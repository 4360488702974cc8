// The background syncs: one at a time on a worker thread, beside the event loop of the thread that
// asks for them.
#include "TeamSyncSupport.h"

#include "teamsync/CTeamSync.h"
#include "teamsync/ServerSettings.h"

#include <QSignalSpy>
#include <QTimer>

using namespace teamtest;

namespace {

class TeamSyncWorkerTest : public TeamServerTest {};

TEST_F(TeamSyncWorkerTest, ASyncRunsBesideTheEventLoopAndTellsHowItWent) {
    AddTechnician(QStringLiteral("alice"));
    AddTechnician(QStringLiteral("bob"));
    Laptop other;
    other.Download(100, 40);
    ASSERT_TRUE(other.Sync(m_pg.Technician(QStringLiteral("bob"))));

    QTemporaryDir dir;
    const QString libraryPath = dir.filePath(QStringLiteral("library.sqlite"));
    const QString ini = dir.filePath(QStringLiteral("teamserver.ini"));
    {
        library::CResultsLibrary lib;
        ASSERT_TRUE(lib.Open(libraryPath));
    }
    ASSERT_TRUE(teamsync::WriteServerSettings(ini, m_pg.Technician(QStringLiteral("alice"))));
    teamsync::CTeamSync sync(libraryPath, ini, LANG_EN_GENERIC);
    QSignalSpy finished(&sync, &teamsync::CTeamSync::Finished);
    QStringList ended; // the status text as each sync ended
    QObject::connect(&sync, &teamsync::CTeamSync::Finished, [&] { ended << sync.StatusText(); });
    // The window's event loop runs while the sync does.
    int ticks = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
    tick.start(1);
    sync.SyncNow();
    sync.SyncNow(); // asked again while it runs: one more follows
    EXPECT_TRUE(sync.IsRunning());
    EXPECT_EQ(sync.StatusText(), QStringLiteral("Team server: syncing..."));
    ASSERT_TRUE(finished.wait(30000));
    EXPECT_TRUE(finished.at(0).at(0).toBool()) << sync.StatusText().toStdString();
    EXPECT_GT(ticks, 0);
    EXPECT_TRUE(ended.value(0).contains(QLatin1String("40 received")))
        << ended.value(0).toStdString();
    ASSERT_TRUE(finished.size() > 1 || finished.wait(30000));
    EXPECT_TRUE(ended.value(1).contains(QLatin1String(" 0 received")))
        << ended.value(1).toStdString();

    library::CResultsLibrary lib;
    ASSERT_TRUE(lib.Open(libraryPath));
    EXPECT_EQ(lib.RecordCount(), 40);

    // A server that does not answer: the status says so and a retry is due.
    teamsync::ServerSettings away = m_pg.Technician(QStringLiteral("alice"), pgtest::FreePort());
    ASSERT_TRUE(teamsync::WriteServerSettings(ini, away));
    sync.SyncNow();
    ASSERT_TRUE(finished.wait(30000));
    EXPECT_FALSE(finished.last().at(0).toBool());
    EXPECT_TRUE(ended.last().contains(QLatin1String("not reachable")))
        << ended.last().toStdString();
    EXPECT_TRUE(sync.RetryTimer().isActive());
}

} // namespace
