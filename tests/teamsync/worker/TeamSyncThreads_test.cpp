// The background syncs' two threads without a cluster of their own (the ThreadSanitizer run
// holds these): a server that is not there and one that never answers.
#include "PgCluster.h"
#include "teamsync/CTeamSync.h"
#include "teamsync/ServerSettings.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A server that takes connections (the kernel's backlog) and never says a word.
class SilentServer {
public:
    SilentServer() {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&a), len) != 0 ||
            ::listen(m_fd, 16) != 0 ||
            ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            return;
        m_port = ntohs(a.sin_port);
    }
    ~SilentServer() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int Port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
};

struct Place {
    QTemporaryDir dir;
    QString library() const { return dir.filePath(QStringLiteral("library.sqlite")); }
    QString ini() const { return dir.filePath(QStringLiteral("teamserver.ini")); }
    bool Server(int port, int timeoutSeconds) const {
        teamsync::ServerSettings s;
        s.conninfo = QStringLiteral("host=127.0.0.1 port=%1 user=alice dbname=team").arg(port);
        s.tlsOff = true; // a server on this machine
        s.timeoutSeconds = timeoutSeconds;
        return teamsync::WriteServerSettings(ini(), s);
    }
};

TEST(TeamSyncThreads, ASyncAskedForDuringOneFollowsItAndAnAbsentServerIsRetriedLater) {
    Place setup;
    ASSERT_TRUE(setup.Server(pgtest::FreePort(), 30));
    teamsync::CTeamSync sync(setup.library(), setup.ini(), LANG_EN_GENERIC);
    QSignalSpy finished(&sync, &teamsync::CTeamSync::Finished);
    sync.SyncNow();
    sync.SyncNow(); // asked again while it runs: one more follows
    EXPECT_TRUE(sync.IsRunning());
    ASSERT_TRUE(finished.wait(30000));
    ASSERT_TRUE(finished.size() > 1 || finished.wait(30000));
    EXPECT_FALSE(finished.at(0).at(0).toBool());
    EXPECT_FALSE(finished.at(1).at(0).toBool());
    EXPECT_TRUE(sync.StatusText().contains(QLatin1String("not reachable")))
        << sync.StatusText().toStdString();
    EXPECT_TRUE(sync.RetryTimer().isActive());
    EXPECT_FALSE(sync.IsRunning());
}

TEST(TeamSyncThreads, TheOwnerGoesWhileItsSyncWaitsForAServerThatNeverAnswers) {
    SilentServer server;
    ASSERT_GT(server.Port(), 0);
    Place setup;
    ASSERT_TRUE(setup.Server(server.Port(), 120));
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < 3; ++i) {
        auto sync =
            std::make_unique<teamsync::CTeamSync>(setup.library(), setup.ini(), LANG_EN_GENERIC);
        sync->SyncNow();
        // The secret store answers and the worker starts its sync, which waits for the server.
        for (int j = 0; j < 20; ++j)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        EXPECT_TRUE(sync->IsRunning());
        sync.reset(); // the sync stops at its next wait instead of the 120 s deadline
    }
    EXPECT_LT(clock.elapsed(), 60000);
}

} // namespace
