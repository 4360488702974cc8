// Syncs cut, crashed and stalled half-way, and many clients at once: afterwards the server holds
// exactly the union, without duplicates or gaps.
#include "TcpProxy.h"
#include "TeamSyncSupport.h"

#include <QThread>
#include <atomic>
#include <chrono>
#include <thread>

using namespace teamtest;
using teamsync::SyncFailure;
using teamsync::SyncOutcome;
using teamsync::SyncReport;

namespace {

// Waits (bounded) until the server holds at least n sightings.
bool WaitForSightings(pgtest::CPgCluster& pg, qint64 n) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < until) {
        if (pg.Scalar(QStringLiteral("SELECT count(*) FROM pm3200.sightings")).toLongLong() >= n)
            return true;
        QThread::msleep(5);
    }
    return false;
}

TEST_F(TeamServerTest, AConnectionCutMidPushIsRetriedToExactlyTheUnion) {
    AddTechnician(QStringLiteral("alice"));
    AddTechnician(QStringLiteral("bob"));
    Laptop a, b;
    a.Download(0, 3000);
    b.Download(2000, 2000);
    pgtest::CTcpProxy proxy(m_pg.Port());
    const auto viaProxy = m_pg.Technician(QStringLiteral("alice"), proxy.Port());
    // The first push is about 150 kB: cut inside the second one.
    proxy.CutAfterClientBytes(250000);
    SyncOutcome o = a.Sync(viaProxy);
    EXPECT_EQ(o.Kind(), SyncFailure::Unreachable) << o.Detail().toStdString();
    EXPECT_TRUE(proxy.HasCut());
    const qint64 partly = ServerCount("sightings");
    EXPECT_GT(partly, 0);
    EXPECT_LT(partly, 3000);
    // Offline now: the next try fails at once, and loses nothing.
    o = a.Sync(viaProxy);
    EXPECT_EQ(o.Kind(), SyncFailure::Unreachable);
    proxy.Heal();
    ASSERT_TRUE(a.Sync(viaProxy));
    ASSERT_TRUE(b.Sync(m_pg.Technician(QStringLiteral("bob"))));
    ASSERT_TRUE(a.Sync(viaProxy));
    EXPECT_EQ(ServerCount("records"), 4000);
    EXPECT_EQ(ServerCount("sightings"), 5000);
    EXPECT_EQ(a.Count(), 4000);
    EXPECT_EQ(b.Count(), 4000);
    ExpectGapFree();
}

TEST_F(TeamServerTest, AServerStoppedImmediatelyMidSyncAndRestartedEndsWithTheUnion) {
    AddTechnician(QStringLiteral("alice"));
    const auto alice = m_pg.Technician(QStringLiteral("alice"));
    SyncOutcome during;
    std::thread sync([&] {
        Laptop a;
        a.Download(0, 10000);
        teamsync::SyncLimits limits;
        limits.pushBatch = 250;
        during = a.Sync(alice, nullptr, limits);
        // What the crash left, then the retry once the server is back.
        for (int attempt = 0; attempt < 500 && !a.Sync(alice, nullptr, limits); ++attempt)
            QThread::msleep(20);
        EXPECT_EQ(a.Count(), 10000);
    });
    const bool started = WaitForSightings(m_pg, 1);
    EXPECT_TRUE(started);
    EXPECT_TRUE(started && m_pg.StopImmediately());
    QThread::msleep(200);
    EXPECT_TRUE(!started || m_pg.Restart());
    sync.join();
    EXPECT_FALSE(during) << "the crash did not land in the sync";
    EXPECT_EQ(ServerCount("records"), 10000);
    EXPECT_EQ(ServerCount("sightings"), 10000);
    ExpectGapFree();
}

TEST_F(TeamServerTest, AStalledConnectionTimesOutAndTheRetryCompletesIt) {
    AddTechnician(QStringLiteral("alice"));
    pgtest::CTcpProxy proxy(m_pg.Port());
    auto viaProxy = m_pg.Technician(QStringLiteral("alice"), proxy.Port());
    viaProxy.timeoutSeconds = 2;
    Laptop a;
    a.Download(0, 4000);
    SyncOutcome during;
    std::atomic<bool> done{false};
    std::thread staller([&] {
        if (WaitForSightings(m_pg, 1))
            proxy.Stall();
    });
    teamsync::SyncLimits limits;
    limits.pushBatch = 200;
    const auto started = std::chrono::steady_clock::now();
    during = a.Sync(viaProxy, nullptr, limits);
    const auto took = std::chrono::steady_clock::now() - started;
    done = true;
    staller.join();
    EXPECT_EQ(during.Kind(), SyncFailure::Unreachable) << during.Detail().toStdString();
    EXPECT_LT(took, std::chrono::seconds(15));
    proxy.Heal();
    SyncOutcome o;
    for (int attempt = 0; attempt < 20 && !(o = a.Sync(viaProxy, nullptr, limits)); ++attempt)
        QThread::msleep(100);
    ASSERT_TRUE(o) << o.Detail().toStdString();
    EXPECT_EQ(ServerCount("records"), 4000);
    EXPECT_EQ(ServerCount("sightings"), 4000);
    ExpectGapFree();
}

TEST_F(TeamServerTest, TenClientsPushingTenThousandRecordsEachAtOnceAllArriveAndAllSeeThem) {
    constexpr int kClients = 10;
    constexpr int kEach = 10000;
    for (int c = 0; c < kClients; ++c)
        AddTechnician(QStringLiteral("tech%1").arg(c));
    std::atomic<int> ready{0};
    std::atomic<int> pushed{0};
    std::vector<qint64> counts(kClients, -1);
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c) {
        clients.emplace_back([&, c] {
            Laptop l;
            l.Download(c * kEach, kEach);
            const auto me = m_pg.Technician(QStringLiteral("tech%1").arg(c));
            ++ready;
            while (ready.load() < kClients)
                std::this_thread::yield();
            SyncOutcome o = l.Sync(me);
            EXPECT_TRUE(o) << o.Detail().toStdString();
            ++pushed;
            while (pushed.load() < kClients)
                QThread::msleep(10);
            o = l.Sync(me);
            EXPECT_TRUE(o) << o.Detail().toStdString();
            counts[static_cast<size_t>(c)] = l.Count();
        });
    }
    for (std::thread& t : clients)
        t.join();
    for (int c = 0; c < kClients; ++c)
        EXPECT_EQ(counts[static_cast<size_t>(c)], kClients * kEach) << "client " << c;
    EXPECT_EQ(ServerCount("records"), kClients * kEach);
    EXPECT_EQ(ServerCount("sightings"), kClients * kEach);
    ExpectGapFree();
}

} // namespace
